#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

// Sets TMPDIR for the life of the object, then puts back what was there.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const fs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// The names of a parameterized test hold '/': the folder is still one entry of the temporary
// folder, and nothing of it is left once it is gone.
class TempFolderNameTest : public ::testing::TestWithParam<int> {};

TEST_P(TempFolderNameTest, OneFolderLeftNowhere) {
  const fs::path temporary = fs::canonical(fs::temp_directory_path());
  fs::path path;
  {
    const TempFolder folder;
    path = folder.Path();
    EXPECT_EQ(path.parent_path(), temporary) << path;
    EXPECT_TRUE(fs::is_directory(path)) << path;
    EXPECT_TRUE(folder.Names().empty()) << path;
  }
  EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& entry : fs::directory_iterator(temporary)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind("zelvo-" + std::to_string(getpid()) + "-Named", 0), 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Named, TempFolderNameTest, ::testing::Values(1, 2));

// With TMPDIR reached through a symbolic link, the folder's path is the one the kernel reports
// for it (in /proc/<pid>/fd, in a trace): no link in it.
TEST(TempFolderTest, PathHasNoSymbolicLink) {
  const TempFolder outer;
  fs::create_directory(outer / "real");
  fs::create_directory_symlink(outer / "real", outer / "link");
  fs::path path;
  {
    const ScopedTmpdir tmpdir(outer / "link");
    const TempFolder folder;
    path = folder.Path();
    EXPECT_EQ(path.parent_path(), outer / "real");
    EXPECT_EQ(fs::canonical(path), path);
    EXPECT_TRUE(fs::is_directory(outer / "real" / path.filename()));
  }
  EXPECT_TRUE(fs::is_empty(outer / "real"));
}

}  // namespace
}  // namespace zelvo::testing
