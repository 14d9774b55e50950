// The readable source of a menu movie, compiled into a ".mwf" with the
// movie writer of libs/plyxplayer. The statements are described in the
// README's section on building movies; tools/mwfbuild is a main over this.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace mwfbuild {

// Compiles the source; false with a message naming the line otherwise.
bool CompileMovieSource(std::istream& in, std::vector<uint8_t>& out, std::string& error);

}  // namespace mwfbuild
