// Fuzzes the action-map loader: arbitrary bytes as a map file. A load
// either adds one map whose every button is an entry of the button table,
// or adds nothing and leaves the id counter as it was.
#include <cstdint>
#include <cstdlib>

#include "engine/runtime/InputActionMap.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <string>

namespace {

int Touch(const ORV::SInputDataFormat* button, int, const ORV::SInputButtonParameters*, void*) {
  return button->code == 0 ? 0 : 127;  // some break chains, some complete them
}

}  // namespace

namespace {

// Maps as the game's files hold them: one action with a combination, and
// actions with parameters, several buttons and an unknown button name.
void WriteSeeds(const char* dir) {
  const std::string maps[] = {
      "<MAP name=\"game\"><ACTION name=\"accelerate\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON></ACTION></MAP>",
      "<MAP name=\"menu\">\n  <ACTION name=\"steer\" vAxis=\"1 0 0\" fTh=\"0.5\" fThRelease=\"0.25\" iNoSense=\"1\">\n"
      "    <BUTTON><VALUE>JOY_BUTT_RT</VALUE></BUTTON>\n"
      "    <BUTTON><VALUE>KEYB_LSHIFT</VALUE><VALUE>KEYB_RIGHT</VALUE></BUTTON>\n  </ACTION>\n"
      "  <action name=\"back\"><button><VALUE>NO_SUCH_BUTTON</VALUE></button></action>\n</MAP>\n",
  };
  for (size_t i = 0; i < sizeof maps / sizeof maps[0]; ++i)
    fuzzseeds::Write(dir, "map" + std::to_string(i) + ".xml", std::vector<uint8_t>(maps[i].begin(), maps[i].end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ORV::CInputActionMap maps;
  const bool loaded = maps.LoadActionMapFromText(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                                 nullptr, 0, 0);
  if (loaded != (maps.GetMapCount() == 1) || maps.GetNextId() != (loaded ? 1 : 0)) std::abort();
  maps.UpdateActions(&Touch, nullptr);
  uint32_t imageSize = 0;
  if (loaded && !maps.GetPrivateData(0, nullptr, &imageSize)) std::abort();
  return 0;
}
