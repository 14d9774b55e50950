// libFuzzer target: ghost blobs from untrusted bytes (the save system's
// copy), loaded into a ghost replay of the game's layout and played as the
// ghost of a race; the first bytes also choose the blob's stated size and a
// cursor, as the callers may pass them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gamelib/vehicles/replay/CKD_Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t live[2][6];
  CKD_Replay ghost;
  ghost.AddTrack(6, live[0]);
  ghost.AddTrack(6, live[1]);
  ghost.AddSlot(1152, nullptr);
  ghost.AddSlot(1152, nullptr);
  ghost.SetState(772, nullptr);
  const int32_t blobSize = ghost.GetBlobSize();
  // The blob is always a buffer of its stated size; short input is padded.
  std::vector<uint8_t> blob(static_cast<size_t>(blobSize), 0);
  std::memcpy(blob.data(), data, size < blob.size() ? size : blob.size());
  int32_t cursor[2] = {};
  const bool withCursor = size > blob.size() + 8;
  if (withCursor) std::memcpy(cursor, data + blob.size(), sizeof cursor);
  const int32_t track = size > 0 ? data[size - 1] % 3 : 0;
  if (ghost.LoadBlob(blob.data(), blobSize, track, withCursor ? cursor : nullptr)) {
    ghost.SetMode(CKD_Replay::MODE_GHOST_RACE);
    for (int steps = 0; steps < 5000 && ghost.StepReplay(); ++steps) {
    }
    ghost.SaveBlob(blob.data(), blobSize, 0, nullptr, false);
  }
  return 0;
}
