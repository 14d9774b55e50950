// What the sound system says when it fails. The ALSA library prints its own
// errors on stderr (eight lines at every start on a machine without a sound
// card); its handler is replaced by one that keeps the last message, so the
// player reads one sentence of ours with the system's reason instead.
#pragma once

#include <string>

namespace pl::audio::detail {

// Before SDL's audio starts: installs the quiet handler once, when the ALSA
// library is on the machine (it is loaded here by name, as SDL loads it).
void QuietSoundSystemErrors();
// The reason of the last failure: the ALSA library's last message, else
// what SDL says. Empty when neither said anything.
std::string TakeSoundSystemError(const char* sdlError);

}  // namespace pl::audio::detail
