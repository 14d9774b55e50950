// Profile 0 takes the online account from the launcher's settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Setupbox/SettingsStore.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/shell/app/LauncherAccount.h"

namespace {

// Checks how the online account travels from the launcher's SGameSettings record into a
// CKD_PCProfile, and how one coded text field is decoded. This helper starts from the default
// record and codes in only the strings it is given, so a null argument leaves that field at its
// default. GiveProfileLauncherAccount needs nickname, e-mail and password together, and a field
// without a terminator counts as empty.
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
  // One whole account, then each field left out in turn, then none at all.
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
    // A new profile for each row, because an account already in a profile is kept and would hide
    // the result of the next row.
    CKD_PCProfile profile;
    EXPECT_EQ(Shell::GiveProfileLauncherAccount(&profile, &record), c.enabled);
    EXPECT_EQ(profile.IsOnlineEnabled(), c.enabled);
    if (c.enabled) {
      EXPECT_STREQ(profile.GetNickname(), c.nick);
      EXPECT_STREQ(profile.GetEMail(), c.email);
      EXPECT_STREQ(profile.GetPassword(), c.password);
    } else {
      // Holds even where the record does carry a password, as in the row without an e-mail: a
      // partial account is not copied in part.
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
  // True although nothing was taken from the record: the result says that the profile has an
  // account, not that it was just copied.
  EXPECT_TRUE(Shell::GiveProfileLauncherAccount(&profile, &record));
  EXPECT_STREQ(profile.GetNickname(), "Rider");
}

TEST(LauncherAccount, AFieldDecodesWholeOnlyUpToItsTerminator) {
  struct SCase {
    const char* name;
    size_t letters;     // 'x' from the start
    bool terminated;    // a terminator follows them
    std::string text;
  };
  const SCase cases[] = {
      {"empty", 0, true, ""},
      {"short", 5, true, "xxxxx"},
      {"fifty, the dialog's longest", 50, true, std::string(50, 'x')},
      {"no terminator anywhere", 51, false, ""},
  };
  for (bool coded : {true, false}) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (coded ? ", coded" : ", plain"));
      SCodedText field;
      // The filler shows up if decoding runs past the terminator: five letters give x five times,
      // a zero, then y to the end, and must decode to "xxxxx".
      std::memset(field.m_szText, 'y', sizeof field.m_szText);
      std::memset(field.m_szText, 'x', c.letters);
      // The 50-letter row puts its terminator at index 50, so the field must hold at least 51
      // bytes.
      if (c.terminated) field.m_szText[c.letters] = 0;
      field.m_bCoded = coded ? 1 : 0;
      // Coding inverts every byte, the terminator included, so it has to come after the plain text
      // is laid out: 'x' (0x78) becomes 0x87 and the closing 0 becomes 0xFF.
      if (coded)
        for (char& b : field.m_szText) b = static_cast<char>(~static_cast<unsigned char>(b));
      EXPECT_EQ(Shell::DecodeLauncherString(field), c.text);
    }
  }
}

TEST(LauncherAccount, FieldsWithoutTerminatorGiveNoAccount) {
  // Every byte of the coded fields decodes to a letter: no terminator
  // anywhere in the record, so nothing of it becomes an account.
  SGameSettings record;
  sbx::DefaultGameSettings(&record);
  for (SCodedText* f : {&record.OnlineId, &record.OnlineEmail, &record.OnlinePassword}) {
    // The inverted 'x' fills the field to its last byte.
    std::memset(f->m_szText, static_cast<unsigned char>(~'x'), sizeof f->m_szText);
    f->m_bCoded = 1;
  }
  CKD_PCProfile profile;
  EXPECT_FALSE(Shell::GiveProfileLauncherAccount(&profile, &record));
  EXPECT_STREQ(profile.GetNickname(), "");
  EXPECT_STREQ(profile.GetPassword(), "");
}

}  // namespace
