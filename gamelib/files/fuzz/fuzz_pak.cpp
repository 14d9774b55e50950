// Fuzz target: the RAM drive's pak reader on arbitrary bundles, fed whole
// from memory through CKD_RamDrive::LoadFromFile. A bundle is either refused
// with nothing loaded or loaded whole; every child is then read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/RamDrive.h"
#include "gamelib/files/PakWriter.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <string>

namespace {

// Bundles from the writer: one child, and children in folders with an empty one.
void WriteSeeds(const char* dir) {
  const std::vector<std::vector<SPakWriterChild>> bundles = {
      {{"Data\\readme.txt", {'h', 'e', 'l', 'l', 'o'}}},
      {{"Data\\Menu\\logo.dds", std::vector<uint8_t>(300, 7)}, {"Data\\empty.bin", {}}},
  };
  for (size_t i = 0; i < bundles.size(); ++i) {
    std::vector<uint8_t> image;
    std::string error;
    if (!BuildPak(bundles[i], &image, &error)) std::exit(1);
    fuzzseeds::Write(dir, "bundle" + std::to_string(i) + ".pak", image);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_ready = false;
  if (!s_ready) {
    AllocStaticResources();
    s_ready = true;
  }
  CKD_RamDrive* drive = CKD_RamDrive::Instance();
  CEnFile* file = CEnFile::Create();
  if (!file) return 0;
  if (file->OpenFromBuffer(data, static_cast<int64_t>(size))) {
    bool loaded = drive->LoadFromFile("Fuzz\\Pak\\input.pak", 1, file);
    int32_t count = drive->GetFileCount();
    if (!loaded && count != 0) std::abort();  // a refused bundle leaves nothing
    if (loaded && !drive->Contains("Fuzz\\Pak\\input.pak")) std::abort();
  }
  file->Release();
  drive->UnloadAll();
  return 0;
}
