#include "testing/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zelvo::testing {

namespace {

// The folder's name for a test of that suite in this process. A parameterized test's names hold
// '/' ("Prefix/Suite", "Case/0"): it stays one folder's name, not a path of nested ones.
std::string TempFolderName(const std::string& suite, const std::string& test) {
  std::string name = "zelvo-" + std::to_string(getpid()) + "-" + suite + "-" + test;
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return name;
}

}  // namespace

TempFolder::TempFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The system's temporary folder with every symbolic link resolved, so that the path compares
  // equal with the ones the kernel reports (/proc/<pid>/fd, strace) when TMPDIR is a link.
  path_ = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
          TempFolderName(test->test_suite_name(), test->name());
  Reset();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Reset() {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directory(path_);
}

std::set<std::string> TempFolder::Names() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string TempFolder::Contents(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempFolder::AllowsUnnamedFiles() const {
#if defined(O_TMPFILE)
  const int fd = open(path_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
#else
  return false;
#endif
}

}  // namespace zelvo::testing
