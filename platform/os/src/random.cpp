// pl/random.h over getrandom(2).
#include "pl/random.h"

#include <errno.h>
#include <sys/random.h>

#include <cstring>

namespace pl {

// Asks again for the rest, since getrandom may give fewer bytes than requested or be interrupted
// by a signal.
bool RandomBytes(void* buffer, size_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = getrandom(p + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // On failure nothing partly random is left behind: the whole buffer is zeroed.
      std::memset(buffer, 0, length);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

uint32_t RandomU32() {
  uint32_t v = 0;
  return RandomBytes(&v, sizeof(v)) ? v : 0;
}

}  // namespace pl
