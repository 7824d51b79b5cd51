// End-to-end tests of the faults the process meets from its surroundings: limits, signals, being
// the first process of a container, killed runs, lost output. They run the real binary, some of
// them through unshare (util-linux) or strace, and are skipped with the reason where those cannot
// be used.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/png_reader.h"
#include "testing/run_binary.h"

namespace zelvo {
namespace {

using testing::Launch;
using testing::Result;
using testing::Tiny;

class MainPosixTest : public testing::BinaryTest {
 protected:
  // No temporary file, and every file under a final name a complete picture.
  void ExpectOnlyCompleteMaps(const std::string& context) {
    for (const std::string& name : Files()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << context << ": " << name;
      EXPECT_TRUE(testing::ReadPng((folder_.Path() / name).string()).ok) << context << ": " << name;
    }
  }
};

// Under a cross build's emulator, the process that takes the signals, makes the system calls and
// owns the address space is the emulator: what those tests look at is its behaviour, not ours.
#if defined(ZELVO_EMULATOR)
constexpr bool kUnderEmulator = true;
#else
constexpr bool kUnderEmulator = false;
#endif
constexpr const char* kEmulatorSkip =
    "under the emulator, the signals, calls and memory seen are its own";

bool CommandWorks(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The process that `pid` started (unshare --fork runs the binary as its child).
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// For a child that runs the binary under strace or without /proc: the leak checker of a sanitizer
// build needs both, and is turned off there.
void WithoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string all = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
  setenv("ASAN_OPTIONS", all.c_str(), 1);
}

// The lines strace wrote, without the "[pid N] " that marks lines of other threads.
std::vector<std::string> TraceLines(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[pid ", 0) == 0) line.erase(0, line.find(']') + 2);
    lines.push_back(line);
  }
  return lines;
}

// A file-size limit (ulimit -f) with the signal it raises left at its default: each file too
// large fails as on a full disk, and the run goes on to the next.
TEST_F(MainPosixTest, FileSizeLimit) {
  const std::string render = "zelvo: could not write \"Seed=5 Roughness=0.55 Render.png\": ";
  const std::string grey = "zelvo: could not write \"Seed=5 Roughness=0.55 Heightmap.png\": ";
  const std::string render6 = "zelvo: could not write \"Seed=6 Roughness=0.55 Render.png\": ";
  const std::string grey6 = "zelvo: could not write \"Seed=6 Roughness=0.55 Heightmap.png\": ";
  static const struct {
    std::vector<std::string> arguments;
    std::string err;
    int status;
    size_t files;
  } cases[] = {
      {{"/seed=5"}, render + "File too large\n" + grey + "File too large\n", 1, 0},
      {{"/seed=5", "/multiple=2"},
       render + "File too large\n" + grey + "File too large\n" + render6 + "File too large\n" +
           grey6 + "File too large\n",
       1,
       0},
      {Tiny({"/seed=5"}), "", 0, 2},  // small enough
      // Every kind of file on four threads: one line each, the system's reason, and nothing
      // from the libraries.
      {{"/seed=5", "/heightmap", "/raw", "/float", "/threads=4"},
       grey + "File too large\n" +
           "zelvo: could not write \"Seed=5 Roughness=0.55 Heightmap.raw\": File too large\n" +
           "zelvo: could not write \"Seed=5 Roughness=0.55 Heights.tif\": File too large\n",
       1,
       0},
  };
  for (const auto& c : cases) {
    folder_.Reset();
    Launch launch(c.arguments);
    launch.inChild = [] {
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
    const Result r = Run(launch);
    const std::string context = c.arguments[0] + " " + c.arguments.back();
    EXPECT_EQ(r.signal, 0) << context;
    EXPECT_EQ(r.err, c.err) << context;
    EXPECT_EQ(r.status, c.status) << context;
    EXPECT_EQ(Files().size(), c.files) << context;
    ExpectOnlyCompleteMaps(context);
  }
}

// Saves running side by side share the process's memory and descriptors: a file that fails
// for want of them while others are written is tried again alone, so four threads write every
// file that one thread writes, the same bytes.
TEST_F(MainPosixTest, MoreThreadsFailNoFileThatOneThreadWrites) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Their runtimes open files of their own (/proc/self/maps) and find no descriptor left.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  std::map<std::string, std::string> written[2];
  for (int i = 0; i < 2; ++i) {
    folder_.Reset();
    const std::string threads = i == 0 ? "/threads=1" : "/threads=4";
    Launch launch({"/seed=3", "/sectionsize=64", "/width=4", "/height=4", "/multiple=4", threads});
    launch.inChild = [] {
      rlimit limit{5, 5};  // standard input, output and error, and two more
      setrlimit(RLIMIT_NOFILE, &limit);
    };
    const Result r = Run(launch);
    EXPECT_EQ(r.err, "") << threads;
    EXPECT_EQ(r.status, 0) << threads;
    written[i] = Snapshot();
  }
  EXPECT_EQ(written[0].size(), 8u);
  EXPECT_TRUE(written[0] == written[1]);
}

// A run ended by a signal in the middle of a save, as an ordinary process and as the first
// process of a PID namespace (a container's main process, which the kernel does not end by a
// signal it takes the default action for). The run ends; an interrupt is seen as that signal, or
// as the status a shell gives it; no temporary file is left, even by a signal that cannot be
// handled; a map under its final name is complete.
TEST_F(MainPosixTest, SignalsEndTheRunAndLeaveNothing) {
  if (kUnderEmulator) GTEST_SKIP() << kEmulatorSkip;
  const bool can_unshare = CommandWorks("unshare --pid --fork --mount-proc true");
  static const struct {
    int signal;
    bool handled;
    bool first_process;
  } cases[] = {
      {SIGINT, true, false},  {SIGTERM, true, false},  {SIGHUP, true, false},
      {SIGQUIT, true, false}, {SIGKILL, false, false}, {SIGXCPU, false, false},
      {SIGINT, true, true},   {SIGTERM, true, true},   {SIGHUP, true, true},
      {SIGQUIT, true, true},
  };
  for (const auto& c : cases) {
    const std::string context =
        "signal " + std::to_string(c.signal) + (c.first_process ? " as the first process" : "");
    if (c.first_process && !can_unshare) continue;
    // A signal that cannot be handled leaves nothing only where files are written unnamed.
    if (!c.handled && !folder_.AllowsUnnamedFiles()) continue;
    folder_.Reset();
    Launch launch({"/seed=37", "/multiple=3"});
    if (c.first_process) launch.wrapper = {"unshare", "--pid", "--fork", "--mount-proc"};
    launch.inChild = [] {
      rlimit none{0, 0};  // SIGQUIT and SIGXCPU would dump core
      setrlimit(RLIMIT_CORE, &none);
    };
    bool sent = false;
    launch.onOutput = [&](const std::string& out, pid_t pid) {
      if (!sent && out.find("Compressing...") != std::string::npos) {
        kill(c.first_process ? ChildOf(pid) : pid, c.signal);
        sent = true;
      }
      return true;
    };
    const Result r = Run(launch);
    EXPECT_TRUE(sent) << context;
    if (c.handled && c.first_process) {
      EXPECT_EQ(r.status, 128 + c.signal) << context;
    } else {
      EXPECT_EQ(r.signal, c.signal) << context;
    }
    EXPECT_EQ(r.err, "") << context;
    EXPECT_LT(Files().size(), 6u) << context;
    ExpectOnlyCompleteMaps(context);
  }
  if (!can_unshare) GTEST_SKIP() << "unshare --pid --fork is not permitted here: PID 1 untested";
}

// Without /proc (a bare container), an unnamed file can be given a name only by a process with
// the capability to link any descriptor: as another user, the maps are written all the same.
TEST_F(MainPosixTest, WithoutProc) {
  if (!CommandWorks("unshare --mount sh -c 'umount -l /proc && setpriv --reuid=65534 true'")) {
    GTEST_SKIP() << "unshare --mount or setpriv is not permitted here";
  }
  // A build inside a folder closed to others (say /root) cannot be run as another user.
  if (!CommandWorks("setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" +
                    std::string(ZELVO_BINARY) + "'")) {
    GTEST_SKIP() << "the binary is in a folder other users cannot enter";
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need /proc";
#endif
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::all);
  Launch launch(Tiny({"/seed=1"}));
  launch.wrapper = {"unshare", "--mount", "sh", "-c",
                    "umount -l /proc && test ! -e /proc/self && exec setpriv --reuid=65534 "
                    "--regid=65534 --clear-groups \"$0\" \"$@\""};
  const Result r = Run(launch);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Files().size(), 2u);
  ExpectOnlyCompleteMaps("without /proc");
}

// The file is on the disk before the rename puts it in place, and the rename is on the disk
// after the folder is synced: what a power cut finds under the final name is the old file or
// the complete new one.
TEST_F(MainPosixTest, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
  if (!CommandWorks("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
  // One file at a time, so that the steps of the two files do not interleave in the trace.
  Launch launch(Tiny({"/seed=1", "/threads=1"}));
  launch.wrapper = {"strace", "-f", "-qq", "-y", "-e"};
  launch.wrapper.push_back("trace=fsync,fdatasync,rename,renameat,renameat2");
  launch.inChild = WithoutLeakCheck;
  const Result r = Run(launch);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string folder = folder_.Path().string();
  folder.insert(0, 1, '<').append(">)");
  std::vector<std::string> steps;
  for (const std::string& line : TraceLines(r.err)) {
    if (line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0) {
      steps.push_back(line.find(folder) != std::string::npos ? "sync folder" : "sync file");
    } else if (line.rfind("rename", 0) == 0) {
      const size_t end = line.rfind('"');
      const size_t start = line.rfind('"', end - 1);
      steps.push_back("rename to " + line.substr(start + 1, end - start - 1));
    }
  }
  EXPECT_EQ(steps,
            (std::vector<std::string>{
                "sync file", "rename to Seed=1 Roughness=0.55 Render.png", "sync folder",
                "sync file", "rename to Seed=1 Roughness=0.55 Heightmap.png", "sync folder"}))
      << r.err;
}

// A signal ignored at the start (nohup, a background job of a shell without job control) is
// never given a handler, not even for a moment, so that it cannot end the run. A signal not
// ignored gets one.
TEST_F(MainPosixTest, IgnoredSignalsStayIgnored) {
  if (kUnderEmulator) GTEST_SKIP() << kEmulatorSkip;
  if (!CommandWorks("strace -o /dev/null true")) GTEST_SKIP() << "strace cannot trace here";
  for (bool ignored : {true, false}) {
    Launch launch(Tiny({"/seed=1", "/colour"}));
    launch.wrapper = {"strace", "-f", "-qq", "-e", "trace=rt_sigaction"};
    launch.inChild = [ignored] {
      WithoutLeakCheck();
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, ignored ? SIG_IGN : SIG_DFL);
    };
    const Result r = Run(launch);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"}) {
      bool handler = false;
      for (const std::string& line : TraceLines(r.err)) {
        handler |= line.rfind(std::string("rt_sigaction(") + name + ", {sa_handler=0x", 0) == 0;
      }
      EXPECT_EQ(handler, !ignored) << name << (ignored ? " ignored" : "") << "\n" << r.err;
    }
  }
}

// The usage text, the help and the version are what was asked for: if they cannot be written,
// that is a failure, said on standard error.
TEST_F(MainPosixTest, AskedForTextThatCannotBeWritten) {
  static const struct {
    const char* argument;
    bool full;  // else closed
    const char* err;
  } cases[] = {
      {"/?", true, "zelvo: could not write the usage text: No space left on device\n"},
      {"/?", false, "zelvo: could not write the usage text: Bad file descriptor\n"},
      {"--help", true, "zelvo: could not write the help: No space left on device\n"},
      {"--version", false, "zelvo: could not write the version: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    Launch launch({c.argument});
    launch.stdoutToDevFull = c.full;
    launch.stdoutClosed = !c.full;
    const Result r = Run(launch);
    EXPECT_EQ(r.err, c.err) << c.argument;
    EXPECT_EQ(r.status, 1) << c.argument << c.err;
  }
}

// More save threads never fail a file that one thread writes, under a limit on address space too
// (each thread's own memory arena would reserve 128 MiB of it). The limit is found first: the
// least address space in which one thread writes the map's files; four threads then write the
// same files at that limit and at a few above it.
TEST_F(MainPosixTest, MoreThreadsWriteWhatOneWritesUnderAnAddressSpaceLimit) {
  if (kUnderEmulator) GTEST_SKIP() << kEmulatorSkip;
  const auto run_with_limit = [&](rlim_t bytes, const char* threads) {
    for (const std::string& name : Files()) std::filesystem::remove(folder_.Path() / name);
    Launch launch({"/seed=21", "/sectionsize=16", "/quiet", threads});
    launch.inChild = [bytes] {
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    };
    return Run(launch);
  };
  rlim_t low = 1 << 20, high = rlim_t{256} << 20;
  if (run_with_limit(high, "/threads=1").status != 0) {
    GTEST_SKIP() << "the binary does not write a map in 256 MiB of address space (a sanitizer "
                    "build)";
  }
  while (high - low > (256 << 10)) {
    const rlim_t middle = (low + high) / 2;
    (run_with_limit(middle, "/threads=1").status == 0 ? high : low) = middle;
  }
  ASSERT_EQ(run_with_limit(high, "/threads=1").status, 0);
  const std::map<std::string, std::string> one = Snapshot();
  ASSERT_EQ(one.size(), 2u);
  for (const rlim_t limit : {high, high + (rlim_t{1} << 20), high + (rlim_t{16} << 20),
                             rlim_t{120} << 20, rlim_t{160} << 20}) {
    const Result r = run_with_limit(limit, "/threads=4");
    EXPECT_EQ(r.status, 0) << limit << " bytes: " << r.err;
    EXPECT_EQ(r.err, "") << limit << " bytes";
    EXPECT_TRUE(Snapshot() == one) << limit << " bytes";
  }
}

// Arguments too large for the memory the process may have are reported like any other lack of
// memory. The limit is found first: the least address space in which the binary shows the usage
// text, then a little more, too little for wide copies of 1.8 MB of arguments.
TEST_F(MainPosixTest, NoMemoryForTheArguments) {
  if (kUnderEmulator) GTEST_SKIP() << kEmulatorSkip;
  const auto run_with_limit = [&](rlim_t bytes, std::vector<std::string> arguments) {
    Launch launch(std::move(arguments));
    launch.inChild = [bytes] {
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    };
    return Run(launch);
  };
  rlim_t low = 1 << 20, high = rlim_t{256} << 20;
  if (run_with_limit(high, {"/?"}).status != 0) {
    GTEST_SKIP() << "the binary does not start in 256 MiB of address space (a sanitizer build)";
  }
  while (high - low > (1 << 20)) {
    const rlim_t middle = (low + high) / 2;
    (run_with_limit(middle, {"/?"}).status == 0 ? high : low) = middle;
  }
  static const struct { const char* last; } cases[] = {{"/?"}, {"/width=0"}, {"/seed=1"}};
  for (const auto& c : cases) {
    std::vector<std::string> arguments(18, std::string(100000, 'x'));
    arguments.push_back(c.last);
    const Result r = run_with_limit(high + (rlim_t{4} << 20), arguments);
    EXPECT_EQ(r.err, "zelvo: not enough memory to read the arguments\n") << c.last;
    EXPECT_EQ(r.status, 1) << c.last;
    EXPECT_EQ(r.out, "") << c.last;
  }
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace zelvo
