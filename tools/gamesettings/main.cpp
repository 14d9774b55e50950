// gamesettings: writes a game settings record ("Settings.dat") the way the
// settings dialog stores it: the graphics switches at their defaults and,
// with --account, the online account's nickname, e-mail and password in
// their coded fields. The password is read from standard input (one line)
// so that it shows on no command line and in no process list.
//
//   echo 'a password' | gamesettings --account NICK EMAIL PATH
//   gamesettings PATH                      (no account)
#include <cstdio>
#include <iostream>
#include <string>

#include "Setupbox/SettingsStore.h"

int main(int argc, char** argv) {
  std::string nick, email, path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--account" && i + 2 < argc) {
      nick = argv[++i];
      email = argv[++i];
    } else if (path.empty() && a.rfind("--", 0) != 0) {
      path = a;
    } else {
      std::fprintf(stderr, "usage: gamesettings [--account NICK EMAIL] PATH (password on standard input)\n");
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: gamesettings [--account NICK EMAIL] PATH (password on standard input)\n");
    return 2;
  }
  SGameSettings record;
  sbx::DefaultGameSettings(&record);
  if (!nick.empty()) {
    std::string password;
    std::getline(std::cin, password);
    // Each field holds 50 characters: a longer text would be cut silently
    // and the login would fail for a reason nobody sees.
    if (nick.size() > 50 || email.size() > 50 || password.size() > 50 || password.empty()) {
      std::fprintf(stderr, "gamesettings: each account field holds 1 to 50 characters\n");
      return 1;
    }
    sbx::SetCoded(&record.OnlineId, nick);
    sbx::SetCoded(&record.OnlineEmail, email);
    sbx::SetCoded(&record.OnlinePassword, password);
  }
  if (!sbx::SaveGameSettings(path, record)) {
    std::fprintf(stderr, "gamesettings: could not write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
