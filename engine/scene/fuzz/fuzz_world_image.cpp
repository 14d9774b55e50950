// libFuzzer target: world memory images from outside, walked through the
// Direct3D archive over every registered scene and animation class (worlds
// generic, PVS and sectorized, scene objects, lights, cameras, meshes and
// their skinning data, plain, LOD, skinned, instancing and instanced
// models, debug shapes and convex bodies, skeletons and bones, tracks,
// animations and animators, buffers, every material, textures, display
// buffers and depth stencils). Without a resource file every device
// resource and effect answers null, so buffers that need one are refused;
// the walks of everything else run in full.
#include <cstddef>
#include <cstdint>

#include "engine/render/DX9Archive.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/World.h"

using namespace ORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterSceneImageClasses(), true);
  (void)registered;
  if (size > 1u << 20) return 0;
  CDX9ArchiveMemory memory;
  {
    CDX9Archive archive("");
    if (archive.StartLoadFromMemory(data, static_cast<unsigned>(size), memory) == GARCHIVE_OK) {
      if (CWorld* world = archive.LoadRootObject<CWorld>()) (void)world->GetObjects3dManager().GetSize();
      archive.EndLoad();
    }
  }
  memory.ReleaseMemory();
  return 0;
}
