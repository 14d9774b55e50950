// The online account the player typed into the settings dialog reaches the
// game here: profile 0 (the PC's one player) takes the nickname, e-mail and
// password from the launcher's settings record when the login starts, so a
// change made in the dialog counts at the next login. The decoded password
// lives only in the profile and in a buffer wiped after use; nothing of it
// is reported.
#pragma once

#include <string>

struct SCodedText;
struct SGameSettings;
class CKD_Profile;

namespace Shell {

// One coded field of the record as text: its 51 bytes decoded (coded
// fields are complemented), up to the terminator; a field with no
// terminator anywhere gives an empty text.
std::string DecodeLauncherString(const SCodedText& field);

// Gives profile the record's account when the profile is a PC profile and
// the record holds all three fields; a profile that already carries an
// account keeps it. True when the profile carries an account afterwards.
bool GiveProfileLauncherAccount(CKD_Profile* profile, const SGameSettings* record);

}  // namespace Shell
