// RenderLib::CReflectionScene: the scene kind "Reflection". It draws the
// mirrored world (its sections invert culling themselves, the mirrored
// camera is the scene's camera) into the reflection targets of the
// render-target manager: colour 8 with its depth colour 11 over depth
// stencil 10, then writes the depth into the colour's alpha. Every effect
// samples the result through the engine's shared parameter 0; while the
// pass draws, that parameter is the small target 9 instead, so reflective
// materials in the pass never sample the target being drawn.
#pragma once

#include "gamelib/renderlib/CWorldScene.h"

namespace ORV {
class AfterFXBase;
class ITexture;
}  // namespace ORV

namespace RenderLib {

class CReflectionScene : public CWorldScene {
 public:
  enum : int32_t { kReflectionColour = 8, kSmallTarget = 9, kReflectionDepth = 10, kReflectionDepthColour = 11 };

  CReflectionScene() = default;
  ~CReflectionScene() override;
  unsigned GetClassId() const override;

  // False when the base set-up fails, without targets, or when the depth
  // inverter cannot be made.
  bool Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
            Base3dWorld* world) override;
  int32_t Render(ORV::CRenderDevice* device, float& time, float& elapsed) override;

  bool IsClearPending() const { return m_bClearPending; }

 private:
  ORV::ITexture* Target(int32_t number) const;
  static void PublishShared(ORV::ITexture* texture);

  ORV::AfterFXBase* m_pDepthInverter = nullptr;
  bool m_bClearPending = false;
  // Targets 8, 9, 10 and 11, one reference each.
  ORV::ITexture* m_apTargets[4] = {};
};

}  // namespace RenderLib
