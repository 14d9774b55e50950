/*
 * Enters the DX9 player's creation function in the shared registry and makes players by looking
 * their class id up there.
 */
#include "engine/runtime/VideoManager.h"

#include "engine/runtime/DX9VideoPlayer.h"
#include "orv/Registry.h"

namespace ORV {

void RegisterVideoPlayerClasses() {
  TRegistry<IVideoPlayer>* registry = TRegistry<IVideoPlayer>::GetInstance();
  if (registry) registry->Register(CDX9VideoPlayer::kClassId, &CDX9VideoPlayer::Create);
}

IVideoPlayer* CVideoManager::Create(unsigned classId) {
  TRegistry<IVideoPlayer>* registry = TRegistry<IVideoPlayer>::GetInstance();
  // A missing registry and an unknown id both lead to a null result.
  TRegistry<IVideoPlayer>::CreateFunc create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

}  // namespace ORV
