// The settings dialog, as it stands for now: it accepts the stored settings
// (or their defaults) without showing pages. The environment variable
// QRB09_SETUP_DIALOG set to "exit" leaves it as the EXIT button does.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/SetupboxApi.h"
#include "pl/file.h"

namespace {

struct Dialog {
  std::string folder, configIni, settingsDat;
  SGameSettings record;
  std::string onlineId, email, password;

  bool Prepare() {
    folder = sbx::ApplicationDataFolder();
    if (folder.empty()) {
      sbx::ShowMessage("No home folder was found for this user (HOME is not set): the settings cannot be stored.");
      return false;
    }
    pl::MakeDirectories(folder.c_str());
    configIni = folder + "/Config.ini";
    settingsDat = folder + "/Settings.dat";
    sbx::DefaultGameSettings(&record);
    sbx::LoadGameSettings(settingsDat, &record);
    onlineId = sbx::PlainText(record.OnlineId);
    email = sbx::PlainText(record.OnlineEmail);
    password = sbx::PlainText(record.OnlinePassword);
    return true;
  }

  // What the pages write when the player confirms: the values they show,
  // which are the stored ones or their defaults.
  bool Save() {
    sbx::SetCoded(&record.OnlineId, onlineId);
    sbx::SetCoded(&record.OnlineEmail, email);
    sbx::SetCoded(&record.OnlinePassword, password);
    bool ok = sbx::SaveGameSettings(settingsDat, record);
    static const struct {
      const char* section;
      const char* key;
      int32_t def;
    } kKeys[] = {
        {"Video Configuration", "DeviceID", 0},   {"Video Configuration", "VSync", 1},
        {"Video Configuration", "Windowed", 1},   {"Video Configuration", "WideScreen", 1},
        {"Video Configuration", "MultisampleQuality", 0}, {"Video Configuration", "Width", 640},
        {"Video Configuration", "Height", 480},   {"Video Configuration", "RefreshRate", 60},
        {"Audio Configuration", "Mute", 0},       {"Audio Configuration", "Voices", 32},
        {"Audio Configuration", "DeviceID", 0},   {"Language", "LanguageID", 9},
    };
    // Read once and written once: a large file is not rewritten per key.
    std::vector<sbx::IniValue> values;
    for (const auto& k : kKeys)
      values.push_back({k.section, k.key, std::to_string(sbx::IniGetInt(configIni, k.section, k.key, k.def))});
    values.push_back({"Audio Configuration", "Speakers",
                      sbx::IniGetString(configIni, "Audio Configuration", "Speakers", "Stereo")});
    return sbx::IniSetStrings(configIni, values) && ok;
  }
};

}  // namespace

extern "C" SBX_API int32_t ShowConfigurationDialog() {
  Dialog dialog;
  if (!dialog.Prepare()) return SETUPBOX_EXIT;
  const char* choice = std::getenv("QRB09_SETUP_DIALOG");
  if (choice && std::strcmp(choice, "exit") == 0) return SETUPBOX_EXIT;
  if (!dialog.Save()) sbx::ShowMessage("The settings could not be saved.");
  sbx::Confirm(dialog.configIni, dialog.folder, dialog.record);
  return SETUPBOX_CONFIRMED;
}
