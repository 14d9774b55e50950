#include "gamelib/shell/LauncherAccount.h"

#include <cstdint>
#include <string>

#include "Setupbox/SetupboxApi.h"
#include "gamelib/files/saves/Profiles.h"

namespace Shell {

namespace {

// A field's text: coded fields have their 51 text bytes complemented; the
// text stops at the field's 50th character whatever the bytes hold (the
// record is outside input).
std::string AccountFieldText(const SCodedText& field) {
  std::string text;
  for (size_t i = 0; i + 1 < sizeof field.m_szText; ++i) {
    const char c = field.m_bCoded ? static_cast<char>(~static_cast<uint8_t>(field.m_szText[i])) : field.m_szText[i];
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Overwrites a text that held the password before it is let go.
void WipeAccountText(std::string* text) {
  volatile char* p = text->empty() ? nullptr : &(*text)[0];
  for (size_t i = 0; p && i < text->size(); ++i) p[i] = 0;
  text->clear();
}

}  // namespace

bool GiveProfileLauncherAccount(CKD_Profile* profile, const SGameSettings* record) {
  auto* pc = dynamic_cast<CKD_PCProfile*>(profile);
  if (!pc) return false;
  if (pc->IsOnlineEnabled()) return true;
  if (!record) return false;
  std::string nick = AccountFieldText(record->OnlineId);
  std::string email = AccountFieldText(record->OnlineEmail);
  std::string password = AccountFieldText(record->OnlinePassword);
  if (!nick.empty() && !email.empty() && !password.empty())
    pc->SetAccount(nick.c_str(), email.c_str(), password.c_str());
  WipeAccountText(&password);
  return pc->IsOnlineEnabled();
}

}  // namespace Shell
