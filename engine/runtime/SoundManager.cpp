/*
 * Maps class ids to sound creation functions through the shared ISound registry.
 * RegisterSoundClasses has to run before Create can find these three classes; without a registry
 * or a creation function, Create returns null, which callers must check.
 */
#include "engine/runtime/SoundManager.h"

#include "engine/runtime/XSound2D.h"
#include "engine/runtime/XSound3D.h"
#include "engine/runtime/XSoundStream.h"
#include "orv/Registry.h"

namespace ORV {

void RegisterSoundClasses() {
  TRegistry<ISound>* registry = TRegistry<ISound>::GetInstance();
  if (!registry) return;
  registry->Register(CXSound2D::kClassId, &CXSound2D::Create);
  registry->Register(CXSound3D::kClassId, &CXSound3D::Create);
  registry->Register(CXSoundStream::kClassId, &CXSoundStream::Create);
}

ISound* CSoundManager::Create(unsigned classId) {
  TRegistry<ISound>* registry = TRegistry<ISound>::GetInstance();
  TRegistry<ISound>::CreateFunc create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

}  // namespace ORV
