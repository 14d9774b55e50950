// libFuzzer target: replay files from untrusted bytes, loaded into a replay
// laid out as the game's (checked against it) and into an empty one (laid
// out from the file), then played to the end. Nothing is read beyond the
// bytes given and nothing past a track's buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelib/vehicles/replay/CKD_Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t live[2][6];
  CKD_Replay shaped;
  shaped.AddTrack(6, live[0]);
  shaped.AddTrack(6, live[1]);
  for (int i = 0; i < 3; ++i) shaped.AddSlot(1152, nullptr);
  shaped.SetState(772, nullptr);
  CKD_Replay empty;
  for (CKD_Replay* r : {&shaped, &empty}) {
    if (!r->LoadFromMemory(data, size, r == &empty)) continue;
    r->SetMode(CKD_Replay::MODE_REWIND);
    r->SetMode(CKD_Replay::MODE_PLAY);
    // A file may claim more steps than its runs hold: the tracks stop at
    // their buffers' ends.
    for (int steps = 0; steps < 30000 && r->StepReplay(); ++steps) {
    }
    std::vector<uint8_t> out;
    r->Save(&out);
  }
  return 0;
}
