#include "gamelib/shell/app/LauncherAccount.h"

#include <cstdint>
#include <string>

#include "Setupbox/SetupboxApi.h"
#include "gamelib/files/saves/Profiles.h"

namespace Shell {

namespace {

// Overwrites a text that held the password before it is let go.
void WipeAccountText(std::string* text) {
  volatile char* p = text->empty() ? nullptr : &(*text)[0];
  for (size_t i = 0; p && i < text->size(); ++i) p[i] = 0;
  text->clear();
}

}  // namespace

std::string DecodeLauncherString(const SCodedText& field) {
  std::string text;
  for (size_t i = 0; i < sizeof field.m_szText; ++i) {
    const char c = field.m_bCoded ? static_cast<char>(~static_cast<uint8_t>(field.m_szText[i])) : field.m_szText[i];
    if (c == 0) return text;
    text.push_back(c);
  }
  // No terminator in the whole field: the record is damaged, and no part
  // of it is taken for an account value.
  WipeAccountText(&text);
  return text;
}

bool GiveProfileLauncherAccount(CKD_Profile* profile, const SGameSettings* record) {
  auto* pc = dynamic_cast<CKD_PCProfile*>(profile);
  if (!pc) return false;
  if (pc->IsOnlineEnabled()) return true;
  if (!record) return false;
  std::string nick = DecodeLauncherString(record->OnlineId);
  std::string email = DecodeLauncherString(record->OnlineEmail);
  std::string password = DecodeLauncherString(record->OnlinePassword);
  if (!nick.empty() && !email.empty() && !password.empty())
    pc->SetAccount(nick.c_str(), email.c_str(), password.c_str());
  WipeAccountText(&password);
  return pc->IsOnlineEnabled();
}

}  // namespace Shell
