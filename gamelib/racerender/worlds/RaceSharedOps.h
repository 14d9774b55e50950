// Small operations the race code shares (race rendering, the race scene,
// the rider's animation, the bike graphics, the replays): object lookups
// by class id and name key, hierarchy walks that show and hide by the
// hidden bit, resource merges without duplicates, and a few numbers. Each
// is told once here; the callers point to this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/Object3d.h"
#include "orv/GVector.h"

namespace ORV {
class CMaterialManager;
class CObjects3dManager;
class ITexture;
}  // namespace ORV

namespace RaceShared {

// value := min(max(x, value), upper): the incoming value is the lower bound.
inline void ClampInPlace(float& value, float x, float upper) {
  const float low = x > value ? x : value;
  value = low < upper ? low : upper;
}

// (b - a) x t + a, truncated to a byte.
inline uint8_t LerpByte(float t, uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(static_cast<int>((float(b) - float(a)) * t + float(a)));
}

// The direction of a sampled curve at a sample: towards the next sample,
// from the previous one at the end, (0, 0, 1) for a single sample or none.
ORV::GVector3 CurveDirection(const ORV::GVector3* samples, size_t count, size_t index);

// ---- lookups (the first match, or null)
ORV::CObject3d* FindObjectByKey(const ORV::CObjects3dManager& objects, uint64_t nameKey);
ORV::CObject3d* FindObjectByClassAndKey(const ORV::CObjects3dManager& objects, uint32_t classId, uint64_t nameKey);
// Depth first, the children before the object itself.
ORV::CObject3d* FindObjectInHierarchy(ORV::CObject3d* root, uint32_t classId, uint64_t nameKey);
// The index of the material named so, -1 when none.
int FindMaterialIndexByName(const ORV::CMaterialManager& materials, const char* name);
// A picture of the car effects' folder (Gfx\CarEffects\Pictures\file) as
// a 2-D texture with one reference, or null when it does not load.
ORV::ITexture* LoadCarEffectPicture(const char* file);

// ---- hierarchy walks
void HideHierarchy(ORV::CObject3d& object);
void ShowHierarchy(ORV::CObject3d& object);
inline void HideHierarchyIfAny(ORV::CObject3d* object) {
  if (object) HideHierarchy(*object);
}
inline void ShowHierarchyIfAny(ORV::CObject3d* object) {
  if (object) ShowHierarchy(*object);
}
// The object first, then its children depth first.
void CollectObjectsByName(ORV::CObject3d& object, std::vector<ORV::CObject3d*>& out, const char* name);
// Objects of the hierarchy whose flags have bit 3.
void CollectMarkedObjects(ORV::CObject3d& object, std::vector<ORV::CObject3d*>& out);

// ---- merges: every non-null element of the source the target lacks is
// added, in source order (the target takes a reference).
template <class Manager>
void MergeInto(Manager& target, const Manager& source) {
  for (unsigned i = 0; i < source.GetSize(); ++i)
    if (auto* e = source.GetAt(i); e && !target.Contains(e)) target.Add(e);
}

}  // namespace RaceShared
