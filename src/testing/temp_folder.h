// A fresh, empty folder for one test directly in the system's temporary folder, named after the
// test and the process so that tests running side by side never share one; removed at the end.
// Its path has no symbolic link in it, even when TMPDIR is reached through one.
#ifndef ZELVO_TESTING_TEMP_FOLDER_H_
#define ZELVO_TESTING_TEMP_FOLDER_H_

#include <filesystem>
#include <set>
#include <string>

namespace zelvo::testing {

class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Empties the folder.
  void Reset();
  // The names of the entries in the folder.
  std::set<std::string> Names() const;
  // The bytes of a file in the folder.
  std::string Contents(const std::string& name) const;
  // Whether the folder's file system makes unnamed files (some network and older overlay file
  // systems do not, and there a file being written has a name).
  bool AllowsUnnamedFiles() const;

 private:
  std::filesystem::path path_;
};

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_TEMP_FOLDER_H_
