// Profile 0 takes the online account from the launcher's settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Setupbox/SettingsStore.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/shell/LauncherAccount.h"

namespace {

SGameSettings RecordWithAccount(const char* nick, const char* email, const char* password) {
  SGameSettings r;
  sbx::DefaultGameSettings(&r);
  if (nick) sbx::SetCoded(&r.OnlineId, nick);
  if (email) sbx::SetCoded(&r.OnlineEmail, email);
  if (password) sbx::SetCoded(&r.OnlinePassword, password);
  return r;
}

TEST(LauncherAccount, ProfileTakesTheRecordsAccountOnlyWhenWhole) {
  struct Case {
    const char* nick;
    const char* email;
    const char* password;
    bool enabled;
  };
  const Case cases[] = {
      {"Hostess", "hostess@example.org", "host password", true},
      {"Hostess", "hostess@example.org", nullptr, false},
      {"Hostess", nullptr, "host password", false},
      {nullptr, "hostess@example.org", "host password", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nick ? c.nick : "-") + "/" + (c.email ? c.email : "-") + "/" +
                 (c.password ? "password" : "-"));
    const SGameSettings record = RecordWithAccount(c.nick, c.email, c.password);
    CKD_PCProfile profile;
    EXPECT_EQ(Shell::GiveProfileLauncherAccount(&profile, &record), c.enabled);
    EXPECT_EQ(profile.IsOnlineEnabled(), c.enabled);
    if (c.enabled) {
      EXPECT_STREQ(profile.GetNickname(), c.nick);
      EXPECT_STREQ(profile.GetEMail(), c.email);
      EXPECT_STREQ(profile.GetPassword(), c.password);
    } else {
      EXPECT_STREQ(profile.GetPassword(), "");
    }
  }
}

TEST(LauncherAccount, MissingRecordOrProfileAndAnAccountAlreadyGiven) {
  CKD_PCProfile profile;
  EXPECT_FALSE(Shell::GiveProfileLauncherAccount(&profile, nullptr));
  EXPECT_FALSE(profile.IsOnlineEnabled());
  const SGameSettings record = RecordWithAccount("Guest", "guest@example.org", "guest password");
  EXPECT_FALSE(Shell::GiveProfileLauncherAccount(nullptr, &record));

  // The profile's own account stays.
  profile.SetAccount("Rider", "rider@example.org", "rider password");
  EXPECT_TRUE(Shell::GiveProfileLauncherAccount(&profile, &record));
  EXPECT_STREQ(profile.GetNickname(), "Rider");
}

TEST(LauncherAccount, FieldsWithoutTerminatorStopAtTheirEnd) {
  // Every byte of the coded fields decodes to a letter: no terminator
  // anywhere in the record. The texts stop at the fields' 50 characters and
  // the profile's own fields cut them again.
  SGameSettings record;
  sbx::DefaultGameSettings(&record);
  for (SCodedText* f : {&record.OnlineId, &record.OnlineEmail, &record.OnlinePassword}) {
    std::memset(f->m_szText, static_cast<unsigned char>(~'x'), sizeof f->m_szText);
    f->m_bCoded = 1;
  }
  CKD_PCProfile profile;
  EXPECT_TRUE(Shell::GiveProfileLauncherAccount(&profile, &record));
  EXPECT_EQ(std::string(profile.GetNickname()), std::string(31, 'x'));
  EXPECT_EQ(std::string(profile.GetPassword()), std::string(30, 'x'));
  EXPECT_EQ(std::string(profile.GetEMail()), std::string(50, 'x'));
}

}  // namespace
