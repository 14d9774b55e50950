// The sound output devices the machine offers, read once before the game
// starts: the default output first, then every named output device, and
// whether each one can actually be opened.
#pragma once

#include <string>
#include <vector>

#include "pl/export.h"

namespace pl::audio {

struct AudioOutput {
  bool isDefault = false;  // the system's default output (it has no name of its own)
  std::string name;        // the device's name; for the default, what the driver calls it, if anything
};

// The outputs, default first. False, with an empty list, when the sound
// system cannot start at all.
PL_API bool ListAudioOutputs(std::vector<AudioOutput>* outputs);

// Opens the output once and closes it at once: true when it could be opened.
// The sound system is started for the call and stopped again.
PL_API bool TryOpenAudioOutput(const AudioOutput& output);

// Why the sound system failed since the last ListAudioOutputs, in its own
// words (the ALSA library's message, else SDL's): what a player is told
// beside "no sound". Empty when nothing failed.
PL_API std::string AudioOutputError();

}  // namespace pl::audio
