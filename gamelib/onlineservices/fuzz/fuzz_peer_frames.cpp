// Peer message framing: frames taken from arbitrary input until it stops.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamelib/onlineservices/presence/PresencePeer.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <vector>

namespace {

// Frames from the framing's own writer, one and two in a row.
void WriteSeeds(const char* dir) {
  const std::string one = OnlineSvc::PrsPeerMakeFrame(1, "", "hello");
  const std::string two = one + OnlineSvc::PrsPeerMakeFrame(2, "\\key\\value", "file.dat");
  fuzzseeds::Write(dir, "one", std::vector<uint8_t>(one.begin(), one.end()));
  fuzzseeds::Write(dir, "two", std::vector<uint8_t>(two.begin(), two.end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  OnlineSvc::PrsPeerFrame frame;
  while (OnlineSvc::PrsPeerTakeFrame(&input, &frame) == OnlineSvc::kPrsFrameOk) {
    (void)OnlineSvc::PrsTransferNameAcceptable(frame.payload);
  }
  return 0;
}
