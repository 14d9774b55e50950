// RenderLib::GlowsRenderSection: the glow pass. It clears the bound target
// to transparent black and draws its list; after every change of its
// objects it hands the scene's depth (its input depth texture) once to
// every effect material that has a depth slot (resource 13), so glows
// fade behind nearer geometry. While none of its objects is in view and the
// target was left clear, the pass is passed over: nothing to clear again.
#pragma once

#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

class GlowsRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::GlowsRenderSection;
  static constexpr unsigned kDepthSlot = 13;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
  int32_t Update(ORV::CCamera* camera, float time, float elapsed) override;
  void Synchronize() override;
  bool LeavesTargetsAsTheyAre(const std::vector<uint32_t>* visibility) const override;
  bool IsGlowTextureUpdatePending() const { return m_bGlowUpdatePending; }

 private:
  bool AnyInView(const std::vector<uint32_t>* visibility) const;

  bool m_bGlowUpdatePending = false;
  // Render side: the target was cleared with no object in view and kept
  // since; the object set had no change pending at the synchronisation.
  bool m_bLeftClear = false;
  bool m_bObjectsSettled = false;
};

}  // namespace RenderLib
