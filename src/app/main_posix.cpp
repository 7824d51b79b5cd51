// The entry point on POSIX systems: arguments arrive as bytes and become wide text, whatever the
// locale; a closed standard output must not end the run, a file-size limit fails a file rather
// than the process, and an interrupt must not leave a temporary file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "app/zelvo_main.h"
#include "core/interrupts.h"
#include "core/pending_files.h"
#include "core/utf8.h"

namespace {

// The signals that end a run early and whose end must not leave a temporary file. The threads
// the program starts keep them blocked, so they are handled on this one.
sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : zelvo::InterruptSignals()) sigaddset(&set, signal_number);
  return set;
}

// Removes the files being written, then ends the process by the same signal, so that the caller
// sees how it ended. A process that is the first of its PID namespace (a container's main
// process) is not ended by a signal it takes the default action for; it exits with the status a
// shell gives to a process ended by that signal.
extern "C" void OnInterrupt(int signal_number) {
  // Interrupts are blocked on this thread while the handler runs; one arriving on another thread
  // waits here for this one to end the process.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) pause();
  }
  zelvo::RemovePendingFiles();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void InstallInterruptHandlers() {
  for (int signal_number : zelvo::InterruptSignals()) {
    // A signal ignored at the start (nohup, a shell's background job) stays ignored; the handler
    // is never installed for it, not even for a moment.
    struct sigaction current = {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_mask = InterruptSet();
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Standard input, output and error must be open: a file that the program opens would otherwise
  // take the number of a closed one, and console text meant for it would land in a map. Output
  // and error are opened for reading, so that writing to them fails as it does to a closed one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDONLY);
  }
#if defined(__GLIBC__)
  // The image library copies every picture it saves into a buffer of its own, a few megabytes
  // from malloc. Serve such buffers from the heap, and keep the heap when they are freed, so
  // that each save after the first reuses memory already touched instead of mapping fresh pages.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  // Each thread that allocates gets an arena of its own, for which the C library reserves 128 MiB
  // of address space at once. Under a limit on address space or data (ulimit -v, -d) that
  // reservation alone can fail, and with it every file a save thread makes, although one thread
  // writes them in far less. Under such a limit every thread shares the one main arena, so that
  // more threads never fail a file that one thread writes.
  rlimit address = {}, data = {};
  if ((getrlimit(RLIMIT_AS, &address) == 0 && address.rlim_cur != RLIM_INFINITY) ||
      (getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY)) {
    mallopt(M_ARENA_MAX, 1);
  }
#endif
  // A closed pipe shows up as a failed write, which the console handles by dropping its text.
  signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit then fails with EFBIG, reported like a full disk, instead
  // of ending the process.
  signal(SIGXFSZ, SIG_IGN);
  InstallInterruptHandlers();

  std::vector<std::wstring> arguments;
  std::vector<const wchar_t*> pointers;
  try {
    arguments.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(zelvo::DecodeUtf8(argv[i]));
    pointers.reserve(arguments.size() + 1);
  } catch (const std::bad_alloc&) {
    std::vector<std::wstring>().swap(arguments);
    return zelvo::ReportNoMemoryForArguments();
  }
  for (const std::wstring& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return zelvo::ZelvoMain(argc, pointers.data());
}
