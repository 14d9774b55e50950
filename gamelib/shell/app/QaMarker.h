// The QA marker: the file "data\OfficQA.bin" among the program's own data
// (its folder or its archives, never the player's save folder) turns on
// the testers' aids: the flipped default menu font and the start page's
// message.
#pragma once

namespace Shell {

// Looks for the marker now.
bool ProbeQaMarker();
// The answer of the first look, kept for the life of the process.
bool HasQaMarker();

}  // namespace Shell
