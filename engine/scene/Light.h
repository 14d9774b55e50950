// ORV::CLight: the base of the scene's lights (ambient, directional, point,
// spot). A light is a scene object whose placement is its transform: it
// shines along its world Z axis from its world translation. It adds no data
// of its own; each kind appends one parameter block. Lights draw nothing and
// are never picked. Through IRenderLight the render device holds them in its
// light list without knowing the scene.
#pragma once

#include <cstdint>

#include "engine/render/RenderLight.h"
#include "engine/scene/Object3d.h"
#include "orv/GColor.h"
#include "orv/OrvExport.h"

namespace ORV {

namespace ClassId {
// Archive interface id of lights (their base GetClassId answers None).
inline constexpr uint32_t CLight = 0xE1F67E7Au;
}  // namespace ClassId

// Stored as u32.
enum eLightType : uint32_t { eLight_Directional = 0, eLight_Point = 1, eLight_Spot = 2, eLight_Ambient = 3 };

class ORV_API CLight : public CObject3d, public IRenderLight {
 public:
  CLight() {}
  explicit CLight(GArchive& archive) : CObject3d(archive) {}

  // ---- IRenderLight (kinds with parameters answer theirs)
  const Object* GetLightObject() const override { return this; }
  bool IsLightEnabled() const override { return true; }
  const GMatrix& GetLightWorldMatrix() const override { return GetWorldMatrix(); }
  GColor GetLightColor() const override { return GColor(0xFFFFFFFFu); }
  float GetLightIntensity() const override { return 1.0f; }

  // The scene light behind a device light-list entry.
  static CLight* FromRenderLight(IRenderLight* light) { return static_cast<CLight*>(light); }
  static const CLight* FromRenderLight(const IRenderLight* light) { return static_cast<const CLight*>(light); }

  // Stream record: the scene-object record alone, answered as ClassId::CLight.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 protected:
  // Every light starts looking from (-3, 3, 1) towards (-2, 2, 0), up (0, 1, 0).
  void PlaceDefault();
  // The base-record halves of the kinds' records.
  void SaveLightBase(ArchiveStream& stream) const;
  void LoadLightBase(ArchiveStream& stream);
};

}  // namespace ORV
