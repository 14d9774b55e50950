// libFuzzer: the settings dialog's pages loading, headless, from arbitrary
// files: the first 192 bytes of the input are Settings.dat, the rest is
// Config.ini.
//
// Seeds (ORV_FUZZ_SEEDS): the settings record as the library saves it
// followed by a Config.ini its INI writer made: defaults with a language;
// an account with some effects off and every page's keys set.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Setupbox/LauncherDialog.h"
#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/SetupboxApi.h"
#include "Setupbox/tests/LauncherTestMachine.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/file.h"
#include "pl/fuzz_seeds.h"

namespace {
void FuzzPagesQuiet(const char*, const char*) {}

bool g_seedRefused = false;
void FuzzPagesRefused(const char*, const char*) { g_seedRefused = true; }

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

// The record saved, then Config.ini written with the values; the record
// must load without a word to the player.
void KeepSeed(const char* dir, const char* name, const SGameSettings& record, const std::vector<sbx::IniValue>& ini) {
  const std::string settings = std::string("seed_") + name + ".dat";
  const std::string config = std::string("seed_") + name + ".ini";
  std::remove(config.c_str());
  if (!sbx::SaveGameSettings(settings, record) || !sbx::IniSetStrings(config, ini)) std::exit(1);
  SGameSettings back{};
  g_seedRefused = false;
  SetupboxSetMessageHook(FuzzPagesRefused);
  sbx::LoadGameSettings(settings, &back);
  std::vector<uint8_t> bytes = FileBytes(settings);
  if (g_seedRefused || bytes.size() != sizeof(SGameSettings)) {
    std::fprintf(stderr, "seed %s: the saved record is refused\n", name);
    std::exit(1);
  }
  const std::vector<uint8_t> text = FileBytes(config);
  bytes.insert(bytes.end(), text.begin(), text.end());
  plfuzzseeds::Write(dir, name, bytes);
}

void WriteSeeds(const char* dir) {
  SGameSettings record{};
  sbx::DefaultGameSettings(&record);
  KeepSeed(dir, "defaults", record, {{"Language", "LanguageID", "9"}});
  record.Bloom = 0;
  record.MotionBlur = 0;
  sbx::SetCoded(&record.OnlineId, "Rider");
  sbx::SetCoded(&record.OnlineEmail, "rider@example.org");
  sbx::SetCoded(&record.OnlinePassword, "secret");
  KeepSeed(dir, "account_and_pages", record,
           {{"Language", "LanguageID", "12"},
            {"Video Configuration", "DeviceID", "0"},
            {"Video Configuration", "Width", "800"},
            {"Video Configuration", "Height", "600"},
            {"Video Configuration", "RefreshRate", "60"},
            {"Video Configuration", "Windowed", "1"},
            {"Video Configuration", "VSync", "0"},
            {"Video Configuration", "WideScreen", "0"},
            {"Video Configuration", "MultisampleQuality", "2"},
            {"Audio Configuration", "DeviceID", "0"},
            {"Audio Configuration", "Voices", "32"},
            {"Audio Configuration", "Mute", "0"},
            {"Audio Configuration", "Speakers", "Headphones"}});
}

void FuzzPagesWrite(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = "/tmp/fuzz_page_loads_" + std::to_string(::getpid());
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  SetupboxSetMessageHook(FuzzPagesQuiet);
  const std::string folder = home + "/Tavrigo/QRB09";
  pl::MakeDirectories(folder.c_str());
  const size_t record = size < 192 ? size : 192;
  FuzzPagesWrite(folder + "/Settings.dat", data, record);
  FuzzPagesWrite(folder + "/Config.ini", data + record, size - record);
  LauncherTestMachine machine;
  CLauncherDialog dialog(&machine);
  if (!dialog.Prepare() || !dialog.CreateMainWindow()) return 0;
  sbx::WindowHost host(&dialog);
  dialog.OnInitDialog();
  for (int page = 0; page < CLauncherDialog::kPageCount; ++page) dialog.SelectTab(page);
  host.Paint();
  return 0;
}
