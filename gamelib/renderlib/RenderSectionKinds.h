// The built-in render section kinds as the world registers them at its
// start-up, each answering its class id. They are plain sections until the
// passes they draw (mesh lists, sky, shadow map, particles, glows, copy to
// the viewport) are built on them.
#pragma once

#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

template <uint32_t Id>
class TRenderSectionKind : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = Id;
  unsigned GetClassId() const override { return Id; }
};

using DefaultRenderSection = TRenderSectionKind<ClassId::DefaultRenderSection>;
using NoFlagRenderSection = TRenderSectionKind<ClassId::NoFlagRenderSection>;
using ShadowRenderSection = TRenderSectionKind<ClassId::ShadowRenderSection>;
using ParticleRenderSection = TRenderSectionKind<ClassId::ParticleRenderSection>;
using GlowsRenderSection = TRenderSectionKind<ClassId::GlowsRenderSection>;
using PVSRenderSection = TRenderSectionKind<ClassId::PVSRenderSection>;
using EnvmapPVSRenderSection = TRenderSectionKind<ClassId::EnvmapPVSRenderSection>;
using SkyboxRenderSection = TRenderSectionKind<ClassId::SkyboxRenderSection>;
using BlitTextureToViewportRenderSection = TRenderSectionKind<ClassId::BlitTextureToViewportRenderSection>;

}  // namespace RenderLib
