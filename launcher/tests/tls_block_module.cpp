// A loaded module with a small dynamic TLS block: each thread that touches
// it gets its own block from the C library's heap.
extern "C" __attribute__((visibility("default"))) char* TlsBlockTouch() {
  static thread_local char block[40];
  block[0] = 1;
  return block;
}
