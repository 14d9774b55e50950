// The memory-image walk of generic worlds (176 bytes): the object part,
// the seven managers from 8 (textures, materials, meshes, objects, alpha
// objects, animations, animators), the enabled word at 120, run-time words
// from 124 to 140 (post-render callback and its user data, current and
// temporary cameras), the id at 144 and the lights at 160. The run-time
// words are written as null (the live world keeps its own); a loaded world
// drops them and makes its temporary camera.
#include "engine/scene/WorldImage.h"

#include <cstring>

#include "engine/scene/BitArray.h"

#include "engine/scene/GenericWorld.h"
#include "orv/GArchive.h"
#include "orv/ManagerImage.h"

namespace ORV {

unsigned WalkWorldImagePart(CWorld& world, GArchive& archive) {
  world.Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 160;
  SerializeManager(archive, 8, world.GetTextureManager(), ClassId::CTextureManager);
  SerializeManager(archive, 24, world.GetMaterialManager(), ClassId::CMaterialManager);
  SerializeManager(archive, 40, world.GetMeshManager(), ClassId::CMeshManager);
  SerializeManager(archive, 56, world.GetObjects3dManager(), ClassId::CObjects3dManager);
  SerializeManager(archive, 72, world.GetAlphaObjects3dManager(), ClassId::CObjects3dManager);
  SerializeManager(archive, 88, world.GetAnimationManager(), ClassId::CAnimationManager);
  SerializeManager(archive, 104, world.GetAnimatorManager(), ClassId::CAnimatorManager);
  uint32_t enabled = world.GetEnabled();
  archive.Plain(120, enabled);
  for (unsigned at = 124; at < 144; at += 4) archive.Blank(at);
  // Only the id's hash travels; the loaded world keeps it without a name.
  CObjectId id = world.GetObjectId();
  archive.Member(144, id);
  if (archive.IsLoading() && !archive.WalkFailed()) {
    world.SetEnabled(enabled);
    const_cast<CObjectId&>(world.GetObjectId()).SetNameHashOnly(id.GetNameHash());
    world.RegisterPostRenderCallback(nullptr, nullptr);
    world.SetCurrentCamera(nullptr);
    world.Initialize();
  }
  return 160;
}

bool WalkWorldImageSet(GArchive& archive, unsigned offset, CBitArray& bits, unsigned objects) {
  CGrowableArray<uint8_t> bytes;
  if (!archive.IsLoading() && bits.size()) {
    if (!bytes.resize(bits.size())) {
      archive.FailWalk();
      return false;
    }
    std::memcpy(bytes.data(), bits.GetData(), bits.size());
  }
  archive.Array(offset, bytes, 1, [](GArchive& a, uint8_t& byte) { a.Plain(0, byte); });
  if (!archive.IsLoading() || archive.WalkFailed()) return !archive.WalkFailed();
  if (bytes.size() > objects / 8 + 1 || !bits.resize(bytes.size())) {
    archive.FailWalk();
    return false;
  }
  if (bytes.size()) std::memcpy(bits.GetData(), bytes.data(), bytes.size());
  return true;
}

unsigned WalkGenericWorldImage(Object& object, GArchive& archive) {
  CGenericWorld& world = static_cast<CGenericWorld&>(object);
  WalkWorldImagePart(world, archive);
  if (archive.GetMode() != GArchive::Mode::Sizing)
    SerializeManager(archive, 160, world.GetLightsManager(), ClassId::CObjects3dManager);
  return 176;
}

}  // namespace ORV
