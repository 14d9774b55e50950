// CZFontWriter: writes a menu font beside its reader, for the font builder
// tool and the tests: "<name>.met" (one "code left top right bottom #"
// line per glyph, each ended by a carriage return and a line feed),
// "<name>.spc" (the spacing on its second line) and the engine archive
// pair "<name>.bin" (a texture manager holding the font texture, named
// after the file) and "<name>.res" (the resource pack the texture is
// stored in).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORV {
class CRenderDevice;
}

struct SZFontGlyphRect {
  uint32_t code;
  int left, top, right, bottom;
};

class CZFontWriter {
 public:
  static std::string MetText(const std::vector<SZFontGlyphRect>& glyphs);
  static std::string SpcText(float spacing);
  // Writes the four files into folder (ending with a separator). argb holds
  // width x height texels, rows top first. False with a message on error.
  static bool Write(const std::string& folder, const std::string& fileName, unsigned width, unsigned height,
                    const std::vector<uint32_t>& argb, const std::vector<SZFontGlyphRect>& glyphs, float spacing,
                    ORV::CRenderDevice* device, std::string* error);
  // Only the texture archives.
  static bool WriteTexturePack(const std::string& folder, const std::string& fileName, unsigned width,
                               unsigned height, const std::vector<uint32_t>& argb, ORV::CRenderDevice* device,
                               std::string* error);
};
