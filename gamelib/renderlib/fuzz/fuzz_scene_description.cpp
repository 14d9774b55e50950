// libFuzzer target: scene descriptions from untrusted bytes. The bytes are
// the text of a ".scn" file in a scratch folder; every path the
// description resolves stays within its buffer and is terminated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/renderlib/CSceneDescription.h"
#include "orv/FileSystemPC.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

void WriteSceneSeeds(const char* dir) {
  const std::string a = WriteSceneDescription({{"AdjFile", "ring.adj"}, {"SplFile", "..\\x\\.\\ring.spl"},
                                               {"BufFile", "[GamePath]\\Tracks\\ring.buf"}, {"CamFile", "C:\\a.cam"}});
  fuzzseeds::Write(dir, "ring", std::vector<uint8_t>(a.begin(), a.end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSceneSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ORV::CPCFileSystem s_fs;
  static bool s_ready = false;
  if (!s_ready) {
    s_fs.Initialize();
    s_ready = true;
  }
  const std::string path = "/tmp/fuzz_scene_" + std::to_string(getpid()) + ".scn";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  CSceneDescription d;
  d.SetGamePath("/game");
  for (const char* key : {"EnvFile", "AdjFile", "SplFile", "StrGrdSplFile", "BufFile", "CamFile", "ScnFile0"})
    d.AddFileType(key, "x");
  if (d.Load(path.c_str()))
    for (const char* key : {"AdjFile", "SplFile", "BufFile", "CamFile"})
      if (std::strlen(d.GetFile(key)) >= CSceneDescription::kPathSize) __builtin_trap();
  // The bytes as one value resolved into short destinations: always
  // terminated inside, nothing written past them.
  const std::string value(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
  for (size_t room = 1; room <= 24; room += 7) {
    char out[32];
    std::memset(out, 'z', sizeof out);
    d.ResolvePath(out, value.c_str(), room);
    if (!std::memchr(out, 0, room) || out[room] != 'z') __builtin_trap();
  }
  std::remove(path.c_str());
  return 0;
}
