#include "gamelib/shell/app/GameArchives.h"

#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"

namespace Shell {

bool CheckGameArchives(const char* listPath, std::string* failed) {
  // Before the game's start-up the file layer is not set up yet: it is for
  // the check and given back after it, so that the start-up sets it up
  // with its engine as always.
  const bool ownResources = GetMixerFileSystem() == nullptr;
  if (ownResources) AllocStaticResources();
  std::string missing;
  if (!listPath || !CMixerRTLib::LoadValidLibs(listPath) || CMixerRTLib::GetValidLibCount() == 0) {
    missing = listPath ? listPath : "";
  } else {
    for (int32_t i = 0; i < CMixerRTLib::GetValidLibCount() && missing.empty(); ++i) {
      const char* name = CMixerRTLib::GetValidLib(i);
      CMixerRTLib* archive = CMixerRTLib::Open(name);
      if (!archive || archive->IsDamaged()) missing = name;
      if (archive) archive->ReleaseUser();
    }
  }
  if (ownResources) FreeStaticResources();
  if (missing.empty()) return true;
  if (failed) *failed = missing;
  return false;
}

}  // namespace Shell
