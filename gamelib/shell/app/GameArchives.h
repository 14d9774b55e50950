// The game's archives as the start-up checks them before anything reads the
// game's data: the list of valid archives ("mixfiles.lst", beside the
// program) must read and every archive it names must open. Without them the
// game has nothing to show, and the player is told which file is missing
// instead of meeting an empty or stalled game.
#pragma once

#include <string>

namespace Shell {

// The list the game reads its archive names from.
constexpr const char* kArchiveListFile = "mixfiles.lst";

// True when the list reads, names at least one archive and each archive it
// names opens as an archive. Otherwise false with the first file that is
// missing or damaged in *failed. The list read stays the game's list of
// valid archives.
bool CheckGameArchives(const char* listPath, std::string* failed);

}  // namespace Shell
