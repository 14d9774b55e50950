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
