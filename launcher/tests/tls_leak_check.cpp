// The sanitizer build's leak check with a thread whose dynamic TLS block
// starts 16 bytes into a page, the place where the runtime's guess at the
// block's bounds reads the heap's own header (see
// platform/sanitizer/src/sanitizer_defaults.cpp): with the defaults every
// program of the build links the check runs through and the program ends
// with 0; without them its tracer crashes.
//   launcher_tls_leak_check MODULE
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

// Freed blocks go back to the heap at once, so that the next block of
// their size is the one just freed.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

using TouchFn = char* (*)();

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_placed = false;
bool g_checked = false;
uintptr_t g_block = 0;

bool WaitFor(const bool& flag) {
  std::unique_lock<std::mutex> lock(g_mutex);
  return g_changed.wait_for(lock, std::chrono::seconds(10), [&] { return flag; });
}

void Set(bool& flag) {
  std::lock_guard<std::mutex> lock(g_mutex);
  flag = true;
  g_changed.notify_all();
}

void PlaceBlock(TouchFn touch) {
  // Heap blocks of the TLS block's size until one starts 16 bytes into a
  // page; that one is freed last, so the TLS block takes its place.
  std::vector<void*> kept;
  void* at16 = nullptr;
  while (kept.size() < 100000) {
    void* p = std::malloc(40);
    if ((reinterpret_cast<uintptr_t>(p) & 4095) == 16) {
      at16 = p;
      break;
    }
    kept.push_back(p);
  }
  if (at16) std::free(at16);
  g_block = reinterpret_cast<uintptr_t>(touch());
  Set(g_placed);
  WaitFor(g_checked);
  for (void* p : kept) std::free(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: launcher_tls_leak_check MODULE\n");
    return 2;
  }
  void* module = dlopen(argv[1], RTLD_NOW);
  auto touch = module ? reinterpret_cast<TouchFn>(dlsym(module, "TlsBlockTouch")) : nullptr;
  if (!touch) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  std::thread thread(PlaceBlock, touch);
  if (!WaitFor(g_placed)) {
    std::fprintf(stderr, "the thread never placed its TLS block\n");
    std::abort();
  }
  if ((g_block & 4095) != 16) {
    std::fprintf(stderr, "the TLS block landed %u bytes into its page, not 16: the heap hands blocks out "
                 "otherwise than this check expects\n", static_cast<unsigned>(g_block & 4095));
    Set(g_checked);
    thread.join();
    return 1;
  }
  const int leaks = __lsan_do_recoverable_leak_check();
  Set(g_checked);
  thread.join();
  std::printf("leak check with a TLS block 16 bytes into its page: %s\n", leaks ? "leaks" : "clean");
  return leaks ? 1 : 0;
}
