// The main of the Google Benchmark programs: the stages' progress goes nowhere, so that no dots
// are printed between the results.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include "core/console.h"

int main(int argc, char** argv) {
  zelvo::ConsoleUseDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
