// libFuzzer target: world memory images from outside, walked through the
// Direct3D archive over every registered scene and animation class (worlds
// generic, PVS and sectorized, scene objects, lights, cameras, meshes and
// their skinning data, plain, LOD, skinned, instancing and instanced
// models, debug shapes and convex bodies, skeletons and bones, tracks,
// animations and animators, buffers, every material, textures, display
// buffers and depth stencils). Without a resource file every device
// resource and effect answers null, so buffers that need one are refused;
// the walks of everything else run in full.
//
// Seeds (ORV_FUZZ_SEEDS): worlds of the scene builder's text without
// meshes (lights, a camera, dummies in a hierarchy with properties; a PVS
// world with its sectors), written as images by the Direct3D archive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/DX9Archive.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldText.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

using namespace ORV;

namespace {

// True when the image's root comes back as a world without a resource file.
bool LoadsAsWorld(const CGrowableArray<uint8_t>& image) {
  CDX9ArchiveMemory memory;
  bool ok = false;
  {
    CDX9Archive archive("");
    if (archive.StartLoadFromMemory(image.data(), static_cast<unsigned>(image.size()), memory) == GARCHIVE_OK) {
      ok = archive.LoadRootObject<CWorld>() != nullptr;
      archive.EndLoad();
    }
  }
  memory.ReleaseMemory();
  return ok;
}

void WriteWorld(const char* dir, const char* name, const char* text) {
  TString<char> error;
  CWorld* world = WorldText::Build(text, std::strlen(text), &error);
  if (!world) {
    std::fprintf(stderr, "seed %s: %s\n", name, error.c_str());
    std::exit(1);
  }
  CDX9Archive writer("");
  CGrowableArray<uint8_t> image, resources;
  const bool built = writer.BuildImagePair(world, image, resources);
  world->Release();
  if (!built || !LoadsAsWorld(image)) {
    std::fprintf(stderr, "seed %s: the writer's image does not load as a world\n", name);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, std::vector<uint8_t>(image.begin(), image.end()));
}

void WriteSeeds(const char* dir) {
  RegisterSceneClasses();
  RegisterSceneImageClasses();
  WriteWorld(dir, "generic_lights",
             "world generic Seed\n"
             "light ambient sky FF202020\n"
             "light directional sun FFFFFFFF 6 10 0 0 0 0\n"
             "light point lamp FFFF8000 1 2 3 0 0 0\n"
             "light spot beam FF80FF80 0 4 0 0 0 1\n"
             "camera eye 0 5 -10 0 0 0\n"
             "object root - 0 0 0\n"
             "object child - 1 0 0 alpha\n"
             "parent child root\n"
             "rotate child 0 90 0\n"
             "prop root kind start\n"
             "prop child count 3\n");
  WriteWorld(dir, "pvs_sectors",
             "world pvs Seed\n"
             "object a - 1 0 1\n"
             "object b - 5 0 5\n"
             "camera eye 0 5 -10 0 0 0\n"
             "grid 0 0 8 8\n"
             "sector 0 0 8 8 2\n"
             "set 0 0 all\n"
             "set 0 1 a\n");
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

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
