// The game's fatal-error path: the file layer calls OnFatalFileError when
// the game's data cannot be read (a damaged archive, a read that fails
// half-way). The failing read returns its short result to its caller, which
// copes as with any bad file; the first failure is kept here and the
// behaviour, on the game thread, tells the player which file failed and
// ends the program in order with a failure code. Nothing waits or spins.
#pragma once

#include <string>

namespace Shell {

// The file layer's error callback: records the first failure (any thread).
void OnFatalFileError(const char* text);
// The failure recorded since the last call; false when none.
bool TakeFatalError(std::string* text);
// The message the player sees for a failure text (empty: an unnamed file).
std::string FatalErrorMessage(const std::string& text);

}  // namespace Shell
