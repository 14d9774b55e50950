// The render section kinds the world registers at its start-up, each
// answering its class id. The particle pass is a plain section that draws
// nothing until its own kind is built.
#pragma once

#include "gamelib/renderlib/BlitTextureToViewportRenderSection.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/GlowsRenderSection.h"
#include "gamelib/renderlib/NoFlagRenderSection.h"
#include "gamelib/renderlib/PVSRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/ShadowRenderSection.h"
#include "gamelib/renderlib/SkyboxRenderSection.h"

namespace RenderLib {

template <uint32_t Id>
class TRenderSectionKind : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = Id;
  unsigned GetClassId() const override { return Id; }
  int32_t Render(ORV::CRenderDevice*, ORV::CCamera*, const std::vector<uint32_t>*, float, float) override { return 1; }
};

using ParticleRenderSection = TRenderSectionKind<ClassId::ParticleRenderSection>;

}  // namespace RenderLib
