// libFuzzer target: graphic library descriptions from untrusted bytes.
// Every description must be refused or read within its tables: counts,
// pages, resources and picture rectangles checked against what is there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "libs/plyxplayer/ZGfxLib.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <vector>

namespace {

// Descriptions as the library writer makes them: one page of two pictures,
// and two pages.
void WriteSeeds(const char* dir) {
  const std::string libs[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GfxLib NumRes=\"1\" NumTex=\"1\" NumSpr=\"2\">\n"
      "  <Res szName=\"menu\" bStatic=\"0\"/>\n  <Tex szName=\"menu_p0\" iResNr=\"0\" iSizeX=\"256\" iSizeY=\"256\"/>\n"
      "  <Spr dwID=\"1234\" iTexNr=\"0\" aiX=\"0 64\" aiY=\"0 32\" bRot=\"0\"/>\n"
      "  <Spr dwID=\"5678\" iTexNr=\"0\" aiX=\"65 129\" aiY=\"0 64\" bRot=\"0\"/>\n</GfxLib>\n",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GfxLib NumRes=\"1\" NumTex=\"2\" NumSpr=\"1\">\n"
      "  <Res szName=\"big\" bStatic=\"1\"/>\n  <Tex szName=\"big_p0\" iResNr=\"0\" iSizeX=\"64\" iSizeY=\"64\"/>\n"
      "  <Tex szName=\"big_p1\" iResNr=\"0\" iSizeX=\"64\" iSizeY=\"64\"/>\n"
      "  <Spr dwID=\"42\" iTexNr=\"1\" aiX=\"0 64\" aiY=\"0 64\" bRot=\"0\"/>\n</GfxLib>\n",
  };
  for (size_t i = 0; i < 2; ++i)
    fuzzseeds::Write(dir, "lib" + std::to_string(i) + ".lib", std::vector<uint8_t>(libs[i].begin(), libs[i].end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ORV::CPCFileSystem* files = [] {
    auto* fs = new ORV::CPCFileSystem;
    fs->Initialize();
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    return fs;
  }();
  (void)files;
  if (size > (1u << 16)) return 0;
  static const std::string path = "/tmp/fuzz_gfxlib_" + std::to_string(getpid()) + ".lib";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // No device: the resource archives are not opened, the tables are.
  if (SKD_ZGfxLib* lib = SKD_ZGfxLib::Load(path.c_str(), 1, nullptr)) {
    for (uint32_t i = 0; i < lib->spriteCount; ++i) {
      SKD_ZGfxSprite* s = lib->FindSprite(lib->sprites[i].id);
      lib->ReleaseSprite(s);
      s->Map(ORV::GVector2(1, 1));
    }
    ORV::GMemDelete(ORV::gmem, lib);
  }
  std::remove(path.c_str());
  return 0;
}
