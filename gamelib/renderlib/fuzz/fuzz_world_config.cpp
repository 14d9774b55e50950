// libFuzzer target: pipeline files from untrusted cache images. A record
// read from any image is walked within the counts it holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamelib/renderlib/WorldXmlConfig.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/fuzz/BmlSeeds.h"

namespace {

// Reads a pipeline record from the fuzzer's bytes and touches the texts, render states and nested
// lists it holds, so that a count larger than its array or a bad text pointer shows as an invalid
// read. The record is a separate allocation that is freed after the walk, and then the document is
// closed. The seeds supply one document with sections, states and scenes, and one with nearly
// empty scenes.
void WriteConfigSeeds(const char* dir) {
  xmlfuzz::WriteBmlSeeds(
      dir, "seed", {"<P LightForStatics=\"Sun\" StaticORVCategories=\"A;B;;C\"><WorldRenderSection ClassId=\"PVS\" "
            "WRSectionName=\"S\" Sorting=\"Sort\" SortingFunctor=\"SortMeshesByMaterial\"><RenderState "
            "State=\"RENDERSTATE_ZENABLE\" TypeValue=\"Bool\" BoolValue=\"true\"/></WorldRenderSection><Scene "
            "Type=\"Race\" ClassId=\"0x1234\"><RenderSectionName Name=\"S\" OutputRenderTarget=\"COLOR_DEFAULT\"/>"
            "<RenderSectionName Name=\"S\" MetadataOverride=\"..\"/></Scene></P>",
            "<P><Scene/><Scene Type=\"x\" ClassId=\"Default\"/></P>"});
}

// A text absent from the record may be null and counts as length 0.
size_t FuzzTextLength(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteConfigSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_XmlDoc doc("fuzz.xml", true, nullptr);
  if (doc.LoadBinaryImage(data, size) && doc.m_poRoot) {
    // A null result means there is no record to walk or free.
    if (RenderLib::WorldXmlConfig* c = RenderLib::ReadWorldXmlConfig(doc.m_poRoot)) {
      size_t sum = FuzzTextLength(c->WorldName) + FuzzTextLength(c->AmbientLight);
      for (int32_t i = 0; i < c->WorldRenderSectionCount; ++i) {
        sum += FuzzTextLength(c->WorldRenderSection[i].WRSectionName);
        // The inner loop is bounded by this section's own count; a count of zero or below skips
        // it.
        for (int32_t k = 0; k < c->WorldRenderSection[i].RenderStateCount; ++k)
          sum += static_cast<size_t>(c->WorldRenderSection[i].RenderState[k].State);
      }
      for (int32_t i = 0; i < c->SceneCount; ++i)
        for (int32_t k = 0; k < c->Scene[i].RenderSectionNameCount; ++k)
          sum += FuzzTextLength(c->Scene[i].RenderSectionName[k].Name);
      for (int32_t i = 0; i < c->StaticORVCategoriesCount; ++i) sum += FuzzTextLength(c->StaticORVCategories[i]);
      if (sum == 0xFFFFFFFFu) __builtin_trap();  // keeps the walk
      // Comes after the last read, since the texts and arrays walked above belong to the record.
      RenderLib::FreeWorldXmlConfig(c);
    }
  }
  doc.SetMode(kXmlDocClosed);
  return 0;
}
