// Runs the real zelvo binary for the end-to-end tests: in a given folder, with given arguments,
// collecting both output streams, the exit status or the ending signal.
#ifndef ZELVO_TESTING_RUN_BINARY_H_
#define ZELVO_TESTING_RUN_BINARY_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace zelvo::testing {

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
};

// Where the binary's standard output and standard error go besides the usual pipes.
enum class Terminal {
  kNone,
  kBothStreams,    // both on one pseudo-terminal, what it shows read into Result::out
  kStandardError,  // standard error alone on one, read into Result::err
};

struct Launch {
  explicit Launch(std::vector<std::string> args) : arguments(std::move(args)) {}
  std::vector<std::string> arguments;
  // Runs after fork, in the folder, with the streams in place, before exec (limits, signals,
  // another standard error).
  std::function<void()> inChild;
  // Sees standard output as it grows; returns false to close the reading end early.
  std::function<bool(const std::string& out, pid_t pid)> onOutput;
  // A command that runs the binary (unshare, strace): its words come before the binary's path.
  std::vector<std::string> wrapper;
  bool stdoutToDevFull = false;
  bool stdoutClosed = false;
  Terminal terminal = Terminal::kNone;
};

// In a child process: replaces it with the binary run with `arguments`, through the `wrapper`
// command if any (and the emulator of a cross build). Exits with 127 if that fails.
[[noreturn]] void ExecBinary(const std::vector<std::string>& wrapper,
                             const std::vector<std::string>& arguments);

// Runs the binary inside `folder` and waits for it to end, collecting what it writes until the
// streams close (for a pseudo-terminal, until no process holds it any more).
Result RunBinary(const std::filesystem::path& folder, const Launch& launch);

// Whether a program of that name is on the PATH, for tests that compare with another tool
// (gdaldem, gdal_translate) and skip where it is not installed.
bool ProgramInstalled(const std::string& name);

// A map of 9 x 5 points, quick to make: `more` with the size options appended.
std::vector<std::string> Tiny(std::vector<std::string> more);

// A fixture that runs the binary in a fresh temporary folder of its own.
class BinaryTest : public ::testing::Test {
 protected:
  Result Run(std::vector<std::string> arguments) {
    return RunBinary(folder_.Path(), Launch(std::move(arguments)));
  }
  Result Run(const Launch& launch) { return RunBinary(folder_.Path(), launch); }
  std::set<std::string> Files() const { return folder_.Names(); }
  std::string Bytes(const std::string& name) const { return folder_.Contents(name); }
  // Every file in the folder with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : Files()) files[name] = Bytes(name);
    return files;
  }

  TempFolder folder_;
};

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_RUN_BINARY_H_
