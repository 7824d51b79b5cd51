#include "core/output_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>

#include "core/error_text.h"

namespace zelvo {

namespace {

std::atomic<bool> g_use_unnamed{true};

// A temporary name beside `path` that no earlier run can have left: the process id for the
// reader, then 64 bits mixed from the clock and a counter (the process id repeats in containers).
std::string TemporaryName(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  x ^= (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15u;
  // The finishing steps of splitmix64: every input bit reaches every output bit.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  char suffix[48];
  std::snprintf(suffix, sizeof(suffix), ".%ld.%016" PRIx64 ".tmp", static_cast<long>(getpid()), x);
  return path + suffix;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in `folder` survive a power cut. The file is in place already, so a folder that
// cannot be synced is not a failure to write it.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

constexpr int kNameAttempts = 100;

// The stream's functions. The first failure's errno is kept: the stream itself keeps only a flag.
OutputFile::Channel& ChannelOf(void* cookie) { return *static_cast<OutputFile::Channel*>(cookie); }

void Remember(OutputFile::Channel& channel, int error) {
  if (channel.error == 0) channel.error = error != 0 ? error : EIO;
}

ssize_t ChannelWrite(void* cookie, const char* data, size_t size) {
  OutputFile::Channel& channel = ChannelOf(cookie);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(channel.fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Remember(channel, n < 0 ? errno : ENOSPC);
      return 0;  // the stream's sign of a failed write
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

int ChannelSeek(void* cookie, off64_t* offset, int whence) {
  OutputFile::Channel& channel = ChannelOf(cookie);
  const off_t at = lseek(channel.fd, *offset, whence);
  if (at < 0) {
    Remember(channel, errno);
    return -1;
  }
  *offset = at;
  return 0;
}

int ChannelClose(void* cookie) {
  OutputFile::Channel& channel = ChannelOf(cookie);
  const int fd = channel.fd;
  channel.fd = -1;
  if (close(fd) == 0) return 0;
  Remember(channel, errno);
  return -1;
}

}  // namespace

void UseUnnamedOutputFiles(bool use) { g_use_unnamed.store(use); }

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(int error, std::string* reason) {
  Abandon();  // first, in case the text cannot be had
  *reason = ErrorText(error);
  return false;
}

bool OutputFile::OpenStream(std::string* error) {
  stream_ = fopencookie(&channel_, "wb", {nullptr, ChannelWrite, ChannelSeek, ChannelClose});
  return stream_ != nullptr || Fail(ENOMEM, error);
}

// The one loop that gives the file a temporary name beside the final one: create(name) makes a
// file of that name and fails with EEXIST where one exists already, when another name is tried.
template <typename Make>
bool OutputFile::CreateNamed(Make create, std::string* error) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_ = TemporaryName(path_);
    if (temporary_.size() >= kMaxPendingName) {
      temporary_.clear();
      return Fail(ENAMETOOLONG, error);
    }
    if (slot_.Create(temporary_.c_str(), create)) return true;
    const int create_error = errno;
    temporary_.clear();  // not ours
    if (create_error != EEXIST) return Fail(create_error, error);
  }
  return Fail(EEXIST, error);
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Abandon();
  path_ = path;
  folder_ = FolderOf(path);
  if (!slot_.Take()) return Fail(EMFILE, error);
#if defined(O_TMPFILE)
  // An unnamed file is given its name through /proc (or, without it, by a process with the
  // capability to link any descriptor): without /proc it might never get one, so it is not used.
  static const bool can_link = access("/proc/self/fd", X_OK) == 0;
  if (can_link && g_use_unnamed.load()) {
    // A file system that takes no unnamed files refuses them (EOPNOTSUPP, or EISDIR on an old
    // kernel); the named file is tried on any refusal, which also names the reason for a folder
    // that is missing or cannot be written.
    channel_.fd = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (channel_.fd >= 0) return OpenStream(error);
  }
#endif
  const bool created = CreateNamed(
      [this](const char* name) {
        channel_.fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return channel_.fd >= 0;
      },
      error);
  return created && OpenStream(error);
}

bool OutputFile::LinkUnnamed(std::string* error) {
#if defined(O_TMPFILE)
  char self[40];
  std::snprintf(self, sizeof(self), "/proc/self/fd/%d", channel_.fd);
  const int fd = channel_.fd;
  return CreateNamed(
      [&](const char* name) {
        if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
        // Without /proc the descriptor itself can be linked, by a process allowed to.
        if (errno != ENOENT) return false;
        return linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;
      },
      error);
#else
  return Fail(EINVAL, error);
#endif
}

void OutputFile::StartWriteback() {
  if (std::fflush(stream_) != 0) return;                  // the failure is kept for Commit
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)  // Linux only; not in the page's library
  sync_file_range(channel_.fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // 0, 0: the whole file
#endif
}

bool OutputFile::Commit(std::string* error) {
  // A write or seek that failed, earlier or while the rest is flushed, was kept with its reason.
  if (std::fflush(stream_) != 0 || std::ferror(stream_) || channel_.error != 0) {
    return Fail(channel_.error != 0 ? channel_.error : EIO, error);
  }
  // The content reaches the disk before any name points at it: otherwise a power cut soon after
  // the rename could leave an empty or short file in place of a complete old one. A file that
  // cannot be synced at all (EINVAL) has nothing to wait for.
  if (fsync(channel_.fd) != 0 && errno != EINVAL) return Fail(errno, error);
  if (temporary_.empty() && !LinkUnnamed(error)) return false;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!closed) return Fail(channel_.error != 0 ? channel_.error : EIO, error);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail(errno, error);
  temporary_.clear();
  slot_.Free();
  SyncFolder(folder_);
  return true;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);  // closes the descriptor too
    stream_ = nullptr;
  } else if (channel_.fd >= 0) {
    close(channel_.fd);
  }
  channel_ = Channel{};
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
  slot_.Free();
}

}  // namespace zelvo
