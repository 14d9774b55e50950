// CMaterialResourceList: remembers which resources an object's effect
// materials hold, slot by slot, so that replacement resources (the game's
// damaged-bike textures, for one) can be swapped in and the saved ones put
// back. Fill it once (Collect, then set replacements, usually Prune), swap
// with Apply and Restore as often as needed, end with Clear, which always
// leaves the saved resources in place.
//
// Materials are drawn on the render thread. Given a command thread
// (SetSyncThread), Apply, Restore and Clear take effect at the next
// synchronisation point, when the render thread is not drawing; without
// one they act at once. IsRestored answers the state last asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ORV {
class CObject3d;
class INGMaterial;
class Object;
}  // namespace ORV

namespace RenderLib {
class CRenderLibThread;
}

class CMaterialResourceList {
 public:
  struct Record {
    const ORV::Object* saved;        // one reference
    const ORV::Object* replacement;  // one reference, or null
    ORV::INGMaterial* material;
    uint32_t slot;
  };

  CMaterialResourceList();
  ~CMaterialResourceList();
  CMaterialResourceList(const CMaterialResourceList&) = delete;
  CMaterialResourceList& operator=(const CMaterialResourceList&) = delete;

  // Every effect material of the object's meshes.
  void Collect(const ORV::CObject3d* object);
  // One record per slot of the material that holds a resource.
  void AddMaterial(ORV::INGMaterial* material);
  // The replacement of record i (a reference taken); false past the end.
  bool SetReplacement(unsigned index, const ORV::Object* replacement);
  // Drops every record without a replacement, keeping the order.
  void Prune();
  void Apply();
  void Restore();
  bool IsRestored() const;
  void Clear();

  unsigned GetCount() const;
  const Record& GetRecord(unsigned index) const;
  void SetSyncThread(RenderLib::CRenderLibThread* thread) { m_pThread = thread; }

 private:
  struct State;
  class SwapCmd;
  void Queue(int action);

  std::shared_ptr<State> m_pState;
  RenderLib::CRenderLibThread* m_pThread = nullptr;
  bool m_bRestoredAsked = true;
};
