// The sanitizer build's defaults, linked into every program it makes (the
// top CMakeLists.txt adds this object to each executable).
//
// The allocator keeps the memory of freed blocks mapped. By default it
// hands the free pages of each size class back to the system every five
// seconds; the blocks that leave the quarantine are then reused, and a
// program that allocates every frame (the game, its drawing driver)
// faults them in again as fresh zeroed pages: page faults and the
// processor-wide TLB flushes of the release cost the test runs about a
// tenth of their time. The checks are the same either way; a process keeps
// its peak heap (the quarantine bounds what freed blocks hold). The
// default is weak: a program that defines its own (a test that needs
// another quarantine) replaces it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used, weak)) const char* __asan_default_options() {
  return "allocator_release_to_os_interval_ms=-1";
}
#endif

// The leak check at exit. Its runtime (GCC 12) records each thread's
// dynamic TLS blocks by guessing their bounds from the two words in front
// of the block, a header older C libraries wrote. Blocks are plain heap
// blocks today, and one that starts 16 bytes into a page hands it the
// heap's own block header as bounds: the check then reads that made-up
// range and its tracer crashes ("Tracer caught signal 11") after the
// program has ended cleanly. Where a block lands is chance, so the crash
// came now and then, most often with two copies of the game on a busy
// machine; any program with threads and loaded modules can meet it.
// Without the guess the check still follows what those blocks hold: it
// takes every heap block the dynamic loader allocated, the TLS blocks
// among them, as reachable.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif
