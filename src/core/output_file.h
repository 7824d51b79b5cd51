// Files that appear whole or not at all. The content is written to a file without a name where
// the system offers one (Linux), else to a temporary file beside the final name; once written,
// synced to the disk and closed without error, the file is given a temporary name and renamed
// over the final one, and the folder is synced. So a full disk, a failed write, an interrupt, a
// killed process or a power cut never leaves a partial file under the final name, an existing
// file of that name is replaced only by a complete new one, and a killed process leaves no
// temporary file where the unnamed file could be used.
//
// Several files may be pending at once, each written by its own thread.
#ifndef ZELVO_CORE_OUTPUT_FILE_H_
#define ZELVO_CORE_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

namespace zelvo {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  // Creates the file that will become `path` (a name in the file system's encoding). On failure
  // returns false and sets *error to the reason.
  bool Open(const std::string& path, std::string* error);

  // The stream that writes the file. REQUIRES: Open succeeded.
  FILE* Stream() { return stream_; }

  // Syncs and closes the file and renames it to the final name. Fails, removing the temporary
  // file and setting *error, when a write, the sync or the close failed or the rename is refused.
  bool Commit(std::string* error);

  // Closes and removes the file; the final name is left as it was.
  void Abandon();

  // The name the file has while it is written: empty for a file without a name.
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  bool OpenNamed(std::string* error);
  bool LinkUnnamed(std::string* error);

  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  int slot_ = -1;  // this file's entry among the pending ones
};

// Removes every temporary file that has a name and is pending, and keeps new ones from being
// created: for a signal handler about to end the process. Async-signal-safe.
void RemovePendingOutputFiles();

// For tests: whether files are first written without a name where the system allows it (the
// default, true) or always under a temporary name.
void UseUnnamedOutputFiles(bool use);

}  // namespace zelvo

#endif  // ZELVO_CORE_OUTPUT_FILE_H_
