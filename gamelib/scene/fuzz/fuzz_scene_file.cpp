// libFuzzer target: arbitrary scene files through the XML layer (served as
// the binary cache for every path) into the scene manager, which reads
// them and dresses an empty world. A file is read or refused; nothing
// crashes or reads out of bounds.
#include <cstddef>
#include <cstdint>

#include "../../database/fuzz/fuzz_memory_file.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/scene/CKD_SceneManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"

namespace {

// No model file loads: every file a scene names is missing.
class NoFiles : public IKD_SceneLoader {
 public:
  bool LoadWorld(const char*, ORV::CWorld**, void**) override { return false; }
  bool LoadTextures(const char*, ORV::CTextureManager*, void**) override { return false; }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = (ORV::RegisterSceneClasses(), true);
  (void)registered;
  static NoFiles files;
  static CRaceResourceHelper resources;
  resources.SetLoader(&files);
  fuzz_db::ServeFromMemory(data, size);
  CKD_SceneManager scene;
  scene.SetResources(&resources);
  scene.SetPlacerSeed(1);
  scene.Load("scene.xml");
  ORV::CWorld* world = ORV::CGenericWorld::Create();
  if (world) {
    scene.AddToWorld(world);
    scene.UpdateAnimations(0.1f);
    scene.StopAnimations();
    world->Release();
  }
  return 0;
}
