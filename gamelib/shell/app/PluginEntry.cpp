// The game module's plug-in entry points, looked up by the engine's
// behaviours manager.
#include <new>

#include "gamelib/QrbExport.h"
#include "gamelib/shell/app/AppBehaviour.h"
#include "gamelib/shell/adapters/OnlinePlayStart.h"

// False when there is nowhere to put the behaviour or it cannot be allocated.
extern "C" QRB_API bool CreateInterface(ORV::IBehaviourBase** out, ORV::IAllocator* allocator) {
  if (!out) return false;
  *out = nullptr;
  if (!allocator) return false;
  void* block = allocator->Alloc(sizeof(ORV::CAppBehaviour), "", 0, "", ORV::eAllocType_Object);
  if (!block) return false;
  // Online play where this machine has its settings; the menu stays closed
  // without them.
  Shell::RegisterOnlinePlay();
  *out = new (block) ORV::CAppBehaviour(allocator, qrb::FrameLimitOfProcess());
  return true;
}

extern "C" QRB_API void DestroyInterface(ORV::IBehaviourBase** object) {
  if (!object) return;
  if (*object) (*object)->Release();
  *object = nullptr;
}
