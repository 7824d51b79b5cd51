// Files that appear whole or not at all. The content is written to a file without a name where
// the system offers one (Linux), else to a temporary file beside the final name; once written,
// synced to the disk and closed without error, the file is given a temporary name and renamed
// over the final one, and the folder is synced. So a full disk, a failed write, an interrupt or a
// power cut never leaves a partial file under the final name, and an existing file of that name
// is replaced only by a complete new one. A process killed outright leaves at most the files it
// was giving names to at that instant, each complete, under a temporary name.
//
// Several files may be pending at once, each written by its own thread, up to kMaxPendingFiles
// (core/pending_files.h); an interrupt's handler removes them with RemovePendingFiles.
#ifndef ZELVO_CORE_OUTPUT_FILE_H_
#define ZELVO_CORE_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

#include "core/pending_files.h"

namespace zelvo {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  // Creates the file that will become `path` (a name in the file system's encoding). On failure
  // returns false and sets *error to the reason; nothing is left behind.
  bool Open(const std::string& path, std::string* error);

  // The stream that writes the file. It remembers the first write or seek that failed, and why,
  // for Commit to report. REQUIRES: Open succeeded.
  FILE* Stream() { return stream_; }

  // Has the system start writing what the stream holds so far to the disk, without waiting for
  // it, so that Commit's sync has less left to wait for: for a large file, after each large part.
  // A hint, which does nothing where the system takes none; its failures are no failure to write.
  // REQUIRES: Open succeeded.
  void StartWriteback();

  // Syncs and closes the file and renames it to the final name. Fails, removing the temporary
  // file and setting *error, when a write, a seek, the sync or the close failed, now or earlier,
  // or the rename is refused.
  bool Commit(std::string* error);

  // Closes and removes the file; the final name is left as it was.
  void Abandon();

  // The name the file has while it is written: empty for a file without a name.
  const std::string& TemporaryPath() const { return temporary_; }

  // What the stream writes to; public for the stream's functions only.
  struct Channel {
    int fd = -1;
    int error = 0;  // errno of the first write or seek that failed
  };

 private:
  bool OpenStream(std::string* error);
  template <typename Make>
  bool CreateNamed(Make create, std::string* error);
  bool LinkUnnamed(std::string* error);
  bool Fail(int error, std::string* reason);

  std::string path_;
  std::string folder_;
  std::string temporary_;  // set before the file is created, so that clean-up always knows it
  PendingSlot slot_;
  Channel channel_;
  FILE* stream_ = nullptr;
};

// For tests: whether files are first written without a name where the system allows it (the
// default, true) or always under a temporary name.
void UseUnnamedOutputFiles(bool use);

}  // namespace zelvo

#endif  // ZELVO_CORE_OUTPUT_FILE_H_
