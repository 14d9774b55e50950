// Peer message framing: frames taken from arbitrary input until it stops.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamelib/onlineservices/presence/PresencePeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  OnlineSvc::PrsPeerFrame frame;
  while (OnlineSvc::PrsPeerTakeFrame(&input, &frame) == OnlineSvc::kPrsFrameOk) {
    (void)OnlineSvc::PrsTransferNameAcceptable(frame.payload);
  }
  return 0;
}
