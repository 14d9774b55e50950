// libFuzzer target: environment files from untrusted cache images. Every
// text of the settings stays terminated inside its field.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamelib/renderlib/SceneEnvSettings.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/fuzz/BmlSeeds.h"

namespace {

// Feeds the fuzzer's bytes to the binary XML loader and reads environment settings from the root.
// It then traps if the sky name, the sound script or the climate status has no terminator. The
// seed writer supplies two well-formed documents as starting points, the second with an empty
// attribute value.
void WriteEnvSeeds(const char* dir) {
  xmlfuzz::WriteBmlSeeds(
      dir, "seed", {"<E AmbientForDynamics=\"1,2,3,4\"><m_sCamera fNearPlane=\"1\" fFarPlane=\"9\"/><m_sSky "
            "szSkyObjName=\"Sky\" BackgroundColorViewport=\"1,2,3\"/><LightForStatics Direction=\"1,2\"/>"
            "<m_sAfxSettings szClimateStatus=\"thunderstorm\"/><m_sShadowSettings ShadowColorIntensity=\"-4\"/></E>",
            "<E><LightForDynamics/><GlobalAmbient GlobalAmbient=\"\"/></E>"});
}

// The search stops at the field's size, so a missing terminator is found without reading past the
// field, as strlen would.
bool EnvTerminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteEnvSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_XmlDoc doc("fuzz.xml", true, nullptr);
  if (doc.LoadBinaryImage(data, size) && doc.m_poRoot) {
    RenderLib::SceneEnvSettings env;
    if (RenderLib::ReadSceneEnvSettings(doc.m_poRoot, env)) {
      // sizeof gives the capacity here because the fields are arrays; a pointer field would be
      // measured as the pointer itself.
      if (!EnvTerminated(env.m_sSky.szSkyObjName, sizeof env.m_sSky.szSkyObjName) ||
          !EnvTerminated(env.m_sSoundSettings.szEnvSoundScript, sizeof env.m_sSoundSettings.szEnvSoundScript) ||
          !EnvTerminated(env.m_sAfxSettings.szClimateStatus, sizeof env.m_sAfxSettings.szClimateStatus))
        __builtin_trap();
    }
  }
  // Reached after a failed load as well, so the document is closed on both paths.
  doc.SetMode(kXmlDocClosed);
  return 0;
}
