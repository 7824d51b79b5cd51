#include "core/folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/output_file.h"

namespace zelvo {

namespace {

// An existing entry: a folder that this process may add files to.
bool UsableFolder(const std::string& path, const struct stat& entry, std::string* error) {
  if (!S_ISDIR(entry.st_mode)) {
    *error = "it is not a folder";
    return false;
  }
  if (access(path.c_str(), W_OK | X_OK) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // A folder that grants every right and still takes no file (/proc, a read-only mount for root)
  // is found by making one, as the run would, and abandoning it at once: it is never named, or
  // it is removed like any temporary file, also when a signal ends the process meanwhile.
  OutputFile probe;
  std::string reason;
  if (!probe.Open(path + "/zelvo-probe", &reason)) {
    *error = "files cannot be made in it: " + reason;
    return false;
  }
  probe.Abandon();
  return true;
}

}  // namespace

bool PrepareFolder(const std::string& path, std::string* error) {
  struct stat entry;
  if (stat(path.c_str(), &entry) == 0) return UsableFolder(path, entry, error);
  if (errno != ENOENT) {
    *error = std::strerror(errno);
    return false;
  }
  if (mkdir(path.c_str(), 0777) == 0) return true;
  const int made = errno;
  // Made by another process meanwhile: as good as found.
  if (made == EEXIST && stat(path.c_str(), &entry) == 0) return UsableFolder(path, entry, error);
  // The name is taken by a symbolic link that leads nowhere: it is not made through the link.
  if (made == EEXIST && lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    *error = "it is a symbolic link to something that does not exist";
    return false;
  }
  *error = made == ENOENT ? "its parent folder does not exist" : std::strerror(made);
  return false;
}

}  // namespace zelvo
