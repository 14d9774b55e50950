// The game module's plug-in entry points, looked up by the engine's
// behaviours manager.
#include <new>

#include "gamelib/QrbExport.h"
#include "gamelib/shell/FrameCountBehaviour.h"

extern "C" QRB_API bool CreateInterface(ORV::IBehaviourBase** out, ORV::IAllocator* allocator) {
  if (!out) return false;
  *out = nullptr;
  if (!allocator) return true;
  void* block = allocator->Alloc(sizeof(qrb::CFrameCountBehaviour), "", 0, "", ORV::eAllocType_Object);
  if (block) *out = new (block) qrb::CFrameCountBehaviour(allocator, qrb::FrameLimitOfProcess());
  return true;
}

extern "C" QRB_API void DestroyInterface(ORV::IBehaviourBase** object) {
  if (!object) return;
  if (*object) (*object)->Release();
  *object = nullptr;
}
