// Fuzzes the readers of saved games: "savedata.dat" as found on disk (header,
// signature check, sized reads) and the slot managers' images (layout words,
// nested slot headers, slot data).
//
// Input: byte 0 picks the save kind (1 to 4, low two bits); the rest is
// loaded directly as that manager's image and also stored as the kind's
// "savedata.dat", which is then opened and loaded through the saving
// support. With bit 2 of byte 0 set the file gets a completed header for
// the kind's save name in front of the rest, so that the data reader is
// reached without the fuzzer having to find the header first.
//
// The save files live in a scratch folder in the working directory, removed
// at exit.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// The database's part: a fixed-size block per slot-type id.
struct CFuzzData : CKD_SaveObj {
  uint8_t block[64];
  void Serialize(uint16_t id) override { SerializeBytes(block, 16 + (id % 5) * 8); }
};

// The save root: a scratch folder in the working directory (never the
// system's temp folder), removed when the run ends.
std::string g_root;

void RemoveRoot() {
  std::error_code ignored;
  if (!g_root.empty()) std::filesystem::remove_all(g_root, ignored);
}

struct SState {
  CFuzzData data;
  CVOS_SavingSupport support;
  std::string root;
  SState() {
    char pattern[] = "fuzz_save_scratch.XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root = g_root = std::filesystem::absolute(pattern).string();
    std::atexit(RemoveRoot);
    CVOS_SavingSupport::SetSaveRoot(root.c_str());
    CKD_SaveMngBase::SetMasterDataObject(&data);
    support.Init();
    support.GetFirstMemDevice();
    for (int kind = 1; kind <= 4; ++kind) support.GetSlotManager(kind)->CreateSlotObjects();
  }
};

SState& State() {
  static SState state;
  return state;
}

// Each kind's save file as the saving support writes it, behind its kind
// byte.
void WriteSeeds(const char* dir) {
  SState& s = State();
  for (int kind = 1; kind <= 4; ++kind) {
    s.support.SelectSlotManager(kind);
    CKD_SaveMngBase* manager = s.support.GetSelectedSlotManager();
    if (!s.support.SaveSettingsFile()) {
      std::fprintf(stderr, "save of kind %d failed\n", kind);
      std::exit(1);
    }
    char part[KD_SAVE_DIR_PART_SIZE];
    GameName2Dir(manager->GetSaveName(), part);
    const std::string file =
        s.root + "/Saves/" + std::string(part + 1, part + std::strlen(part) - 1) + "/savedata.dat";
    std::vector<uint8_t> seed(1, static_cast<uint8_t>(kind - 1));
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
      uint8_t buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) seed.insert(seed.end(), buffer, buffer + n);
      std::fclose(f);
    }
    if (seed.size() == 1) {
      std::fprintf(stderr, "no save file for kind %d\n", kind);
      std::exit(1);
    }
    fuzzseeds::Write(dir, "save_kind" + std::to_string(kind), seed);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  SState& s = State();
  int kind = 1 + bytes[0] % 4;
  s.support.SelectSlotManager(kind);
  CKD_SaveMngBase* manager = s.support.GetSelectedSlotManager();
  const uint8_t* rest = bytes + 1;
  uint32_t restSize = static_cast<uint32_t>(size - 1);

  // The image reader on its own.
  manager->Load(0, rest, restSize, nullptr);
  for (uint16_t t = 0; t < 7; ++t) {
    manager->SelectSlot(t == 0 ? 0 : 48, static_cast<int16_t>(t));
    manager->LoadCurrentSlot();
  }

  // The file as the device finds it.
  char part[KD_SAVE_DIR_PART_SIZE];
  GameName2Dir(manager->GetSaveName(), part);
  std::string folder = s.root + "/Saves/" + std::string(part + 1, part + std::strlen(part) - 1);
  ::mkdir((s.root + "/Saves").c_str(), 0777);
  ::mkdir(folder.c_str(), 0777);
  if (FILE* f = std::fopen((folder + "/savedata.dat").c_str(), "wb")) {
    if (bytes[0] & 4) {
      SKD_SaveHeader header;
      header.Clear();
      header.SetSignature();
      header.SetKind(static_cast<uint32_t>(manager->GetSaveKind()));
      header.SetName(manager->GetSaveName());
      std::fwrite(header.bytes, 1, sizeof header.bytes, f);
    }
    std::fwrite(rest, 1, restSize, f);
    std::fclose(f);
  }
  if (s.support.OpenSaveGame() == KD_SAVE_OK || s.support.GetOpenSave()) s.support.LoadSaveGame();
  s.support.CloseSaveGame();
  return 0;
}
