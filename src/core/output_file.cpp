#include "core/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace zelvo {

namespace {

// The pending temporary files, for a signal handler that must remove them before the process
// ends. A slot is reserved by a file when it opens, holds its name once a file of that name has
// been created by this process (never before: a name that exists already may be another's file),
// and is handed back when the file is renamed or removed. The handler reads only slots whose name
// is complete: the name is written first and the state published after it with release order.
enum SlotState : int {
  kFree,       // unused
  kReserved,   // owned by an open file that has no name yet
  kPublished,  // holds the name of a file this process created
  kTaken,      // the handler is removing its file; never reused
};

constexpr int kSlots = 64;
constexpr size_t kNameCapacity = 4096;

struct Slot {
  std::atomic<int> state{kFree};
  char name[kNameCapacity];
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

Slot g_slots[kSlots];

// Creations under way, and whether the handler has begun removing: a creation either sees that
// the removal has begun and does not create, or is counted, and the handler waits for it to
// publish its name before it removes the pending files.
std::atomic<int> g_creating{0};
std::atomic<bool> g_removing{false};

std::atomic<bool> g_use_unnamed{true};

int Reserve() {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kReserved)) return i;
  }
  return -1;
}

// REQUIRES: name.size() < kNameCapacity, called inside a Creating scope.
void Publish(int slot, const std::string& name) {
  std::memcpy(g_slots[slot].name, name.c_str(), name.size() + 1);
  g_slots[slot].state.store(kPublished, std::memory_order_release);
}

// Gives the slot back, unless the handler has taken it, in which case it stays taken.
void Release(int slot) {
  int expected = kPublished;
  if (g_slots[slot].state.compare_exchange_strong(expected, kFree)) return;
  if (expected == kReserved) g_slots[slot].state.store(kFree);
}

// A scope that creates a file and publishes its name. Signals are blocked on this thread inside
// it, so the handler never runs between the creation and the publication on the creating thread,
// and the handler on another thread waits for it.
class Creating {
 public:
  Creating() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
    g_creating.fetch_add(1);
    if (g_removing.load()) {
      // The process is ending by a signal, handled on another thread: nothing may be created
      // any more, and a failure reported now would only be noise before the end. Wait for it.
      g_creating.fetch_sub(1);
      for (;;) pause();
    }
  }
  ~Creating() {
    g_creating.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  Creating(const Creating&) = delete;
  Creating& operator=(const Creating&) = delete;

 private:
  sigset_t saved_;
};

std::string Reason(int error) { return std::strerror(error); }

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
  char suffix[24];
  std::snprintf(suffix, sizeof(suffix), ".%016" PRIx64 ".tmp", x);
  return path + "." + std::to_string(getpid()) + suffix;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder of `path` survive a power cut. The file is in place already, so a
// folder that cannot be synced is not a failure to write it.
void SyncFolder(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

constexpr int kNameAttempts = 100;

}  // namespace

void RemovePendingOutputFiles() {
  g_removing.store(true);
  // A creation takes microseconds; a second is for a thread that is not being scheduled.
  for (int waited = 0; g_creating.load() != 0 && waited < 1000; ++waited) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  for (Slot& slot : g_slots) {
    int expected = kPublished;
    if (slot.state.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) {
      unlink(slot.name);
    }
  }
}

void UseUnnamedOutputFiles(bool use) { g_use_unnamed.store(use); }

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& path, std::string* error) {
  Abandon();
  path_ = path;
  slot_ = Reserve();
  if (slot_ < 0) {
    *error = Reason(EMFILE);
    return false;
  }
#if defined(O_TMPFILE)
  // An unnamed file is given its name through /proc (or, without it, by a process with the
  // capability to link any descriptor): without /proc it might never get one, so it is not used.
  static const bool can_link = access("/proc/self/fd", X_OK) == 0;
  if (can_link && g_use_unnamed.load()) {
    // A file system that takes no unnamed files refuses them (EOPNOTSUPP, or EISDIR on an old
    // kernel); the named file is tried on any refusal, which also names the reason for a folder
    // that is missing or cannot be written.
    const int fd = open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      stream_ = fdopen(fd, "wb");
      if (stream_ != nullptr) return true;
      close(fd);
    }
  }
#endif
  if (OpenNamed(error)) return true;
  Abandon();
  return false;
}

bool OutputFile::OpenNamed(std::string* error) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = TemporaryName(path_);
    if (name.size() >= kNameCapacity) {
      *error = Reason(ENAMETOOLONG);
      return false;
    }
    int fd = -1;
    int open_error = 0;
    {
      const Creating creating;
      fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      open_error = errno;
      if (fd >= 0) Publish(slot_, name);
    }
    if (fd < 0) {
      if (open_error == EEXIST) continue;
      *error = Reason(open_error);
      return false;
    }
    temporary_ = name;
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
      *error = Reason(errno);
      close(fd);
      return false;
    }
    return true;
  }
  *error = Reason(EEXIST);
  return false;
}

bool OutputFile::LinkUnnamed(std::string* error) {
#if defined(O_TMPFILE)
  const int fd = fileno(stream_);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = TemporaryName(path_);
    if (name.size() >= kNameCapacity) {
      *error = Reason(ENAMETOOLONG);
      return false;
    }
    bool linked = false;
    int link_error = 0;
    {
      const Creating creating;
      linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
      link_error = errno;
      // Without /proc the descriptor itself can be linked, by a process allowed to.
      if (!linked && link_error == ENOENT) {
        linked = linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
        if (!linked) link_error = errno;
      }
      if (linked) Publish(slot_, name);
    }
    if (linked) {
      temporary_ = name;
      return true;
    }
    if (link_error != EEXIST) {
      *error = Reason(link_error);
      return false;
    }
  }
  *error = Reason(EEXIST);
#else
  *error = Reason(EINVAL);
#endif
  return false;
}

bool OutputFile::Commit(std::string* error) {
  // A write that failed earlier leaves the stream's error flag set; flushing writes the rest.
  errno = 0;
  const bool written = !std::ferror(stream_) && std::fflush(stream_) == 0;
  if (!written) {
    *error = Reason(errno != 0 ? errno : EIO);
    Abandon();
    return false;
  }
  // The content reaches the disk before any name points at it: otherwise a power cut soon after
  // the rename could leave an empty or short file in place of a complete old one. A file that
  // cannot be synced at all (EINVAL) has nothing to wait for.
  if (fsync(fileno(stream_)) != 0 && errno != EINVAL) {
    *error = Reason(errno);
    Abandon();
    return false;
  }
  if (temporary_.empty() && !LinkUnnamed(error)) {
    Abandon();
    return false;
  }
  errno = 0;
  const bool closed = std::fclose(stream_) == 0;
  const int close_error = errno != 0 ? errno : EIO;
  stream_ = nullptr;
  if (!closed) {
    *error = Reason(close_error);
    Abandon();
    return false;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    *error = Reason(errno);
    Abandon();
    return false;
  }
  SyncFolder(path_);
  Release(slot_);
  slot_ = -1;
  temporary_.clear();
  return true;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (slot_ >= 0) {
    Release(slot_);
    slot_ = -1;
  }
}

}  // namespace zelvo
