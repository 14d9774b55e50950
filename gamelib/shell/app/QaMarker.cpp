/*
 * The function-local static runs the probe once, at the first call, so HasQaMarker misses a marker
 * added later.
 */
#include "gamelib/shell/app/QaMarker.h"

#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixerFileSystem.h"

namespace Shell {

bool ProbeQaMarker() { return GameFileExists("data\\OfficQA.bin", eFILESOURCE_DISK_ARCHIVE); }

bool HasQaMarker() {
  static const bool s_bMarker = ProbeQaMarker();
  return s_bMarker;
}

}  // namespace Shell
