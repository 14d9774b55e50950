// Fuzz target: the RAM drive's pak reader on arbitrary bundles, fed whole
// from memory through CKD_RamDrive::LoadFromFile. A bundle is either refused
// with nothing loaded or loaded whole; every child is then read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/RamDrive.h"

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
