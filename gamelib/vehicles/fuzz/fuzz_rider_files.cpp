// libFuzzer target: the rider's two data files from untrusted XML. The
// bytes are read through the XML manager as "Data\Animations.xml" into an
// animation set (against resources whose archives all load) and as
// "Data\AnimationParams.xml" into the animation parameters; every id, mask
// and table the pose code reads must stay within its bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

void WriteRiderSeeds(const char* dir) {
  std::vector<char> text(256 * 1024);
  const size_t n = RiderSample::AnimationsXml(text.data(), text.size());
  fuzzseeds::Write(dir, "animations.xml", std::vector<uint8_t>(text.begin(), text.begin() + static_cast<long>(n)));
  // Maps animation 1 to alternative 70. The style loop at the end of the run asks for id 1, so
  // this seed gives that lookup an entry to find.
  const char* params =
      "<P><General><Ver>15</Ver><Max_Vel_Stop>2</Max_Vel_Stop></General><Player><Steering_Amplify>1"
      "</Steering_Amplify></Player><AnimSet><AnimWithSet><OriginalAnimID>1</OriginalAnimID><AnimAlternativeID>70"
      "</AnimAlternativeID></AnimWithSet></AnimSet></P>";
  fuzzseeds::Write(dir, "params.xml", std::vector<uint8_t>(params, params + std::string(params).size()));
}

// Object, animator and animation lookups find nothing, while archive loads succeed with a sample,
// so a set can fill without real archives. The set lives inside the resources, and GetAnimationSet
// returns the same one the harness loads.
class FuzzRiderResources : public IKD_RiderResources {
 public:
  ORV::CObject3d* FindObject(uint64_t, uint32_t) override { return nullptr; }
  ORV::CObject3d* CreateInstance(ORV::CObject3d*) override { return nullptr; }
  ORV::CAnimator* FindAnimator(uint64_t) override { return nullptr; }
  ORV::CAnimation* FindAnimation(uint64_t) override { return nullptr; }
  bool LoadAnimationArchive(const char*, ORV::CAnimation& into, bool& copied) override {
    RiderSample::FillAnimation(into, 1, 3);
    copied = true;
    return true;
  }
  CKD_AnimationSet& GetAnimationSet() override { return set; }
  CKD_AnimationSet set;
};

// The process id keeps fuzzer processes running side by side from overwriting one another's file.
std::string RiderScratch() { return "/tmp/fuzz_rider_" + std::to_string(getpid()) + ".xml"; }

// libFuzzer calls the entry point many times in one process; the static flag lets the file system
// and class registration run on the first call only.
void Setup() {
  static bool s_Done = false;
  if (s_Done) return;
  s_Done = true;
  static ORV::CPCFileSystem s_Files;
  s_Files.Initialize();
  ORV::RegisterSceneClasses();
  CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteRiderSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const std::string path = RiderScratch();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  // An empty input skips fwrite but still leaves an empty file for the loaders.
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  FuzzRiderResources resources;
  // The same set is loaded for level 0 and then for level 2, so Clear comes between them to keep
  // the first level's animations out of the second check.
  for (int level : {0, 2}) {
    resources.set.Load(path.c_str(), level, 3, &resources);
    for (int key = 0; key < CKD_AnimationSet::kMaxKeys; ++key) {
      const ORV::CKD_SkelAnimation* a = resources.set.AtKey(key);
      if (!a) continue;
      if (a->m_iId != key || a->m_cLod < 0 || a->m_cLod > CKD_AnimationSet::kMaxLevel) std::abort();
      if (a->m_pBoxKeys) {
        ORV::GVector3 lo, hi;
        a->m_pBoxKeys->Evaluate(0.37f, lo, hi);
      }
    }
    resources.set.Clear();
  }
  SKD_RiderAnimParams params;
  params.Reset();
  params.Load(path.c_str());
  // Loaded twice with no Reset between, so the limits below must also hold when a second read
  // meets the entries of the first.
  params.Load(path.c_str());
  if (params.m_iAlternatives < 0 || params.m_iAlternatives > SKD_RiderAnimParams::kMaxAlternativeEntries) std::abort();
  for (int i = 0; i < params.m_iAlternatives; ++i) {
    const SKD_RiderAnimParams::SAlternatives& a = params.m_aAlternatives[i];
    // A count equal to kMaxAlternatives is a full list and passes. It has to be checked before the
    // loop below uses it as an index bound.
    if (a.m_uOriginal >= SKD_RiderAnimParams::kAnimationIds || a.m_uCount > SKD_RiderAnimParams::kMaxAlternatives)
      std::abort();
    for (int k = 0; k < a.m_uCount; ++k)
      if (a.m_auIds[k] >= SKD_RiderAnimParams::kAnimationIds) std::abort();
  }
  for (int style = 0; style < 20; ++style)
    if (params.Alternative(1, style) >= SKD_RiderAnimParams::kAnimationIds) std::abort();
  std::remove(path.c_str());
  return 0;
}
