// The settings library's own state and the two files it keeps in the
// player's application-data folder: "Config.ini" and "Settings.dat".
#pragma once

#include <string>

#include "Setupbox/SetupboxApi.h"

namespace sbx {

// The application-data folder: the user data home + "/Tavrigo/QRB09";
// empty when the user has no home folder.
std::string ApplicationDataFolder();

// A record as freshly built: every switch byte 1, account fields zero.
void DefaultGameSettings(SGameSettings* record);
// Complements the 51 text bytes and the flag (coding and decoding alike).
void ToggleCoding(SCodedText* text);
// Plain text of an account field (decodes a coded field; an empty field,
// first byte zero, stays empty).
std::string PlainText(const SCodedText& field);
// Stores text (at most 50 characters) coded.
void SetCoded(SCodedText* field, const std::string& text);

// Settings.dat: a missing file leaves record alone. Only a whole record is
// taken: exactly 192 bytes, every switch 0, 1 or 0x01010101, every account
// field coded or empty. Anything else sets the defaults, tells the player,
// and keeps the damaged file beside it as "Settings.dat.damaged".
void LoadGameSettings(const std::string& path, SGameSettings* record);
// Writes the 192 bytes through a temporary beside the file, readable by the
// owner only. False when the file could not be written.
bool SaveGameSettings(const std::string& path, const SGameSettings& record);

// The library's state: empty until a settings dialog has been confirmed.
struct StoreState {
  bool configured = false;
  std::string configIni;
  std::string folder;
  SGameSettings record{};
};
StoreState& State();
// Copies a confirmed dialog's results into the state.
void Confirm(const std::string& configIni, const std::string& folder, const SGameSettings& record);
// Forgets everything (for tests).
void ResetState();

void ShowMessage(const char* text);

}  // namespace sbx
