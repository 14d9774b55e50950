// Server bytes into the presence client: framing, the login exchange and
// every server message parser.
#include <cstddef>
#include <cstdint>

#include "gamelib/onlineservices/presence/PresenceConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OnlineSvc::prsFuzzServerBytes(reinterpret_cast<const char*>(data), size);
  return 0;
}
