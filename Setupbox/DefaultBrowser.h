// FindDefaultBrowser: the program that opens web addresses on this desktop.
// An empty string asks the desktop (its opener, when on the search path);
// a string the caller already holds is read as a command line: its program
// path, quoted or bare, is cut from the arguments. The answer is that path,
// in double quotes when it holds a space; empty when there is none.
#pragma once

#include <string>

// The longest program path kept, as the classic path buffer had it.
constexpr size_t kBrowserPathMax = 260;

const std::string& FindDefaultBrowser(std::string& browser);
