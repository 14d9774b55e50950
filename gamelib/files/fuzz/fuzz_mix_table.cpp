// Fuzz target: the Mix archive reader on arbitrary archive files. The input
// is written to a scratch file, opened as an archive, and every entry that
// its table names is looked up and read whole.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixInspector.h"
#include "gamelib/files/MixerFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_ready = false;
  static std::string s_path;
  if (!s_ready) {
    AllocStaticResources();
    s_path = "/tmp/fuzz_mix_" + std::to_string(getpid()) + ".mix";
    s_ready = true;
  }
  FILE* f = std::fopen(s_path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  CMixerRTLib* lib = CMixerRTLib::Open(s_path.c_str());
  if (lib) {
    std::vector<uint8_t> image(data, data + size);
    std::vector<SMixTableEntry> entries;
    std::string error;
    ReadMixTable(image, &entries, &error);
    std::vector<uint8_t> buf(4096);
    for (size_t i = 0; i < entries.size() && i < 64; ++i) {
      IFileWrapper* s = OpenArchiveEntry(lib, entries[i].m_sName.c_str(), true);
      if (!s) continue;
      size_t total = 0;
      uint32_t n;
      while ((n = s->Read(buf.data(), static_cast<uint32_t>(buf.size()))) > 0 && total < (size_t(4) << 20)) total += n;
      s->Seek(total / 2);
      s->Read(buf.data(), 16);
      s->Release();
    }
    lib->ReleaseUser();
  }
  CMixerRTLib::ResetCache();
  return 0;
}
