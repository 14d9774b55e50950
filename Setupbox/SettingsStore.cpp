#include "Setupbox/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pl/file.h"
#include "pl/display.h"

namespace sbx {
namespace {

SetupboxMessageHook g_hook = nullptr;

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t* Switch(SGameSettings* r, int i) {
  uint32_t* s[9] = {&r->Fog,       &r->DepthOfField, &r->WetEffects, &r->Bloom,        &r->DynamicShadows,
                    &r->Particles, &r->MotionBlur,   &r->Reserved,   &r->HiResTextures};
  return s[i];
}

SCodedText* Account(SGameSettings* r, int i) {
  SCodedText* a[3] = {&r->OnlineId, &r->OnlineEmail, &r->OnlinePassword};
  return a[i];
}

// The stored form: nine little-endian words, then three 52-byte fields.
void Encode(const SGameSettings& in, uint8_t out[192]) {
  SGameSettings r = in;
  for (int i = 0; i < 9; ++i) PutU32(out + 4 * i, *Switch(&r, i));
  for (int i = 0; i < 3; ++i) std::memcpy(out + 36 + 52 * i, Account(&r, i), 52);
}

void Decode(const uint8_t in[192], SGameSettings* r) {
  for (int i = 0; i < 9; ++i) *Switch(r, i) = GetU32(in + 4 * i);
  for (int i = 0; i < 3; ++i) std::memcpy(Account(r, i), in + 36 + 52 * i, 52);
}

// A switch holds 0 or 1 as the graphics page writes it, or the fresh
// record's 0x01010101.
bool ValidSwitch(uint32_t v) { return v == 0 || v == 1 || v == 0x01010101u; }

// A field is stored coded (flag 1, a terminator within the 51 bytes once
// decoded) or is the fresh record's 52 zero bytes.
bool ValidField(const SCodedText& field) {
  if (field.m_bCoded == 1) {
    for (char c : field.m_szText)
      if (static_cast<uint8_t>(c) == 0xFF) return true;
    return false;
  }
  if (field.m_bCoded != 0) return false;
  for (char c : field.m_szText)
    if (c != 0) return false;
  return true;
}

bool IsWholeRecord(SGameSettings& r) {
  for (int i = 0; i < 9; ++i)
    if (!ValidSwitch(*Switch(&r, i))) return false;
  for (int i = 0; i < 3; ++i)
    if (!ValidField(*Account(&r, i))) return false;
  return true;
}

}  // namespace

std::string ApplicationDataFolder() {
  const std::string home = pl::UserDataHome();
  return home.empty() ? home : home + "/Tavrigo/QRB09";
}

void DefaultGameSettings(SGameSettings* record) {
  std::memset(record, 1, 36);
  std::memset(reinterpret_cast<uint8_t*>(record) + 36, 0, 156);
}

void ToggleCoding(SCodedText* text) {
  for (char& c : text->m_szText) c = static_cast<char>(~static_cast<uint8_t>(c));
  text->m_bCoded = text->m_bCoded ? 0 : 1;
}

std::string PlainText(const SCodedText& field) {
  if (field.m_szText[0] == 0) return std::string();
  SCodedText copy = field;
  if (copy.m_bCoded) ToggleCoding(&copy);
  copy.m_szText[50] = 0;
  return std::string(copy.m_szText);
}

void SetCoded(SCodedText* field, const std::string& text) {
  std::memset(field, 0, sizeof *field);
  std::memcpy(field->m_szText, text.data(), text.size() < 50 ? text.size() : 50);
  ToggleCoding(field);
}

void LoadGameSettings(const std::string& path, SGameSettings* record) {
  pl::FileStatus status;
  if (!pl::GetFileStatus(path.c_str(), &status)) return;  // a missing file keeps the defaults
  // One byte more than a record: a longer file is as damaged as a shorter one.
  uint8_t bytes[sizeof(SGameSettings) + 1];
  size_t got = 0;
  bool readable = false;
  if (status.isRegular) {
    if (FILE* f = pl::FileOpen(path.c_str(), "rb")) {
      got = std::fread(bytes, 1, sizeof bytes, f);
      readable = !std::ferror(f);
      pl::FileClose(f);
    }
  }
  SGameSettings loaded;
  if (readable && got == sizeof(SGameSettings)) {
    Decode(bytes, &loaded);
    if (IsWholeRecord(loaded)) {
      *record = loaded;
      return;
    }
  }
  // Half a record would mix stored and default bytes, and a flag read as
  // "plain" would hand out complemented bytes as the account: the whole
  // record falls back to the defaults, and the damaged file is kept beside
  // it for the player (it may hold the password: owner only).
  DefaultGameSettings(record);
  const std::string copy = path + ".damaged";
  const bool kept = readable && pl::ReplaceFile(copy.c_str(), bytes, got, true);
  std::string message = "The game settings file is damaged; the default settings are used.";
  if (kept) message += " A copy of the damaged file was kept as " + copy + ".";
  ShowMessage(message.c_str());
}

bool SaveGameSettings(const std::string& path, const SGameSettings& record) {
  uint8_t bytes[192];
  Encode(record, bytes);
  // The record holds the account's password: owner only.
  return pl::ReplaceFile(path.c_str(), bytes, sizeof bytes, true);
}

StoreState& State() {
  static StoreState state;
  return state;
}

void Confirm(const std::string& configIni, const std::string& folder, const SGameSettings& record) {
  StoreState& s = State();
  s.configured = true;
  s.configIni = configIni;
  s.folder = folder;
  s.record = record;
}

void ResetState() { State() = StoreState(); }

// Modal, one OK button, the library's name as caption; on standard error
// when there is no display or the box cannot be shown.
void ShowMessage(const char* text) {
  if (g_hook) {
    g_hook("Setupbox", text);
    return;
  }
  pl::ShowMessageBox("Setupbox", text);
}

}  // namespace sbx

extern "C" SBX_API void SetupboxSetMessageHook(SetupboxMessageHook hook) { sbx::g_hook = hook; }
