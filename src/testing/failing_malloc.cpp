// A library preloaded into the zelvo binary by the fault-injection test: it makes one allocation
// fail, or every one from some point on, the way a process out of memory sees them. It counts
// the allocations the program makes from the start of main (those of the dynamic loader and of
// the libraries' start-up are not the program's), in every thread, and reads in ZELVO_FAIL_MALLOC
//   N    the N-th allocation fails (from 1), and no other
//   N+   the N-th and every later one fail
// and, when ZELVO_MALLOC_COUNT names a file, writes the number of allocations made into it when
// the process exits normally. Failed allocations return null with errno ENOMEM, as malloc does.
// With ZELVO_MALLOC_TRAP set, a failing allocation first raises SIGTRAP, which stops a debugger
// where the allocation is made: to find out what a problem run's failed allocation was.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_count{0};
uint64_t g_fail_at = 0;  // 0: none
bool g_fail_after = false;
bool g_trap = false;
const char* g_count_file = nullptr;

// Whether this allocation, the next one counted, fails.
bool Fails() {
  if (!g_counting.load(std::memory_order_relaxed)) return false;
  const uint64_t n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (g_fail_at == 0) return false;
  if (n == g_fail_at || (g_fail_after && n > g_fail_at)) {
    if (g_trap) raise(SIGTRAP);
    errno = ENOMEM;
    return true;
  }
  return false;
}

void WriteCount() {
  g_counting.store(false);
  if (g_count_file == nullptr) return;
  const int fd = open(g_count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[32];
  const int length =
      snprintf(text, sizeof(text), "%llu\n", static_cast<unsigned long long>(g_count.load()));
  if (length > 0) (void)!write(fd, text, static_cast<size_t>(length));
  close(fd);
}

using Main = int (*)(int, char**, char**);
Main g_main = nullptr;

int CountingMain(int argc, char** argv, char** envp) {
  const char* plan = getenv("ZELVO_FAIL_MALLOC");
  if (plan != nullptr) {
    g_fail_at = strtoull(plan, nullptr, 10);
    g_fail_after = strchr(plan, '+') != nullptr;
  }
  g_count_file = getenv("ZELVO_MALLOC_COUNT");
  g_trap = getenv("ZELVO_MALLOC_TRAP") != nullptr;
  atexit(WriteCount);  // before counting: it may allocate
  g_counting.store(true);
  return g_main(argc, argv, envp);
}

}  // namespace

extern "C" {

// The C library calls main through here: main is wrapped so that counting starts with it.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void* stack_end) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  g_main = main;
  return start(CountingMain, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(size_t size) { return Fails() ? nullptr : __libc_malloc(size); }

void* calloc(size_t count, size_t size) { return Fails() ? nullptr : __libc_calloc(count, size); }

void* realloc(void* block, size_t size) { return Fails() ? nullptr : __libc_realloc(block, size); }

void* reallocarray(void* block, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, count * size);
}

void* memalign(size_t alignment, size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  if (Fails()) return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *block = p;
  return 0;
}

void* valloc(size_t size) { return memalign(static_cast<size_t>(getpagesize()), size); }

void* pvalloc(size_t size) {
  const size_t page = static_cast<size_t>(getpagesize());
  return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
