// dlgart: the settings dialog's art from its description, or pictures
// drawn the same way (the start-up's logo movies are made of them).
//
//   dlgart <description.txt> <font.ttf> <out.pack>
//   dlgart <description.txt> <font.ttf> --pictures <folder>
//
// With --pictures every bitmap is written as <folder>/<id>.png, the id in
// four digits so that name order is id order.
// The description is a list of lines; "#" starts a comment. Colours are
// #RRGGBB, numbers are pixels.
//   font <id> <pixel height>        a glyph font, kept in the pack
//   artfont <id> <pixel height>     a font only the drawing below uses
//   bitmap <id> <width> <height> <colour>   starts a bitmap, filled
//   copy <id>                       the current bitmap takes a drawn one's pixels
//   fill <x> <y> <w> <h> <colour>
//   round <x> <y> <w> <h> <radius> <colour>       filled, rounded corners
//   vgrad <x> <y> <w> <h> <top colour> <bottom colour>
//   frame <x> <y> <w> <h> <thickness> <colour>
//   line <x0> <y0> <x1> <y1> <thickness> <colour>
//   corners <radius> <colour>       paints the bitmap's corners outside a rounding
//   text <x> <y> <w> <h> <font id> <colour> <left|center|right> "<text>"
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/Canvas.h"
#include "pl/file.h"
#include "pl/gfx/image.h"

namespace {

std::vector<char32_t> DlgartCharacters() {
  std::vector<char32_t> cps;
  auto range = [&](char32_t a, char32_t b) {
    for (char32_t c = a; c <= b; ++c) cps.push_back(c);
  };
  range(0x20, 0x7E);
  range(0xA0, 0xFF);
  range(0x100, 0x17F);
  range(0x400, 0x45F);
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122}) cps.push_back(c);
  return cps;
}

bool DlgartRasterise(FT_Face face, int pixels, sbx::GlyphFont* font) {
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) return false;
  font->height = int16_t(pixels);
  font->ascent = int16_t((face->size->metrics.ascender + 63) >> 6);
  font->lineHeight = int16_t((face->size->metrics.height + 63) >> 6);
  for (char32_t c : DlgartCharacters()) {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
    FT_GlyphSlot slot = face->glyph;
    sbx::Glyph g;
    g.advance = int16_t((slot->advance.x + 32) >> 6);
    g.left = int16_t(slot->bitmap_left);
    g.top = int16_t(slot->bitmap_top);
    g.width = uint16_t(slot->bitmap.width);
    g.height = uint16_t(slot->bitmap.rows);
    g.coverage.resize(size_t(g.width) * g.height);
    for (unsigned y = 0; y < slot->bitmap.rows; ++y)
      for (unsigned x = 0; x < slot->bitmap.width; ++x)
        g.coverage[size_t(y) * g.width + x] = slot->bitmap.buffer[long(y) * slot->bitmap.pitch + x];
    font->glyphs[c] = std::move(g);
  }
  return !font->glyphs.empty();
}

bool DlgartColour(const std::string& text, sbx::Color* c) {
  if (text.size() != 7 || text[0] != '#') return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
  if (*end) return false;
  *c = sbx::Color(v);
  return true;
}

// The text between the first and the last double quote of the line.
std::string DlgartQuoted(const std::string& line) {
  size_t a = line.find('"'), b = line.rfind('"');
  return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
}

std::u16string DlgartUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp = c;
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n > 1) cp = c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += n;
    out += char16_t(cp);
  }
  return out;
}

// Every bitmap of the pack as <folder>/<id>.png; false with a message on
// the first that cannot be written.
bool DlgartWritePictures(const sbx::ArtPack& pack, const std::string& folder) {
  for (const auto& [id, surface] : pack.bitmaps) {
    pl::gfx::Image image;
    pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, uint32_t(surface.Width()),
                       uint32_t(surface.Height()), 1, 1);
    uint8_t* px = image.At(0, 0).data.data();
    for (uint32_t c : surface.Pixels()) {
      const uint32_t argb = 0xFF000000u | c;
      for (int b = 0; b < 4; ++b) *px++ = uint8_t(argb >> (8 * b));
    }
    std::vector<uint8_t> png;
    char name[16];
    std::snprintf(name, sizeof name, "%04u.png", unsigned(id));
    const std::string path = folder + "/" + name;
    if (pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png) != pl::gfx::kOk ||
        !pl::ReplaceFile(path.c_str(), png.data(), png.size())) {
      std::fprintf(stderr, "dlgart: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pictures = argc == 5 && std::string(argv[3]) == "--pictures";
  if (argc != 4 && !pictures) {
    std::fprintf(stderr,
                 "usage: dlgart <description.txt> <font.ttf> <out.pack>\n"
                 "       dlgart <description.txt> <font.ttf> --pictures <folder>\n");
    return 2;
  }
  FT_Library ft;
  FT_Face face;
  if (FT_Init_FreeType(&ft) || FT_New_Face(ft, argv[2], 0, &face)) {
    std::fprintf(stderr, "dlgart: cannot open the font %s\n", argv[2]);
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "dlgart: cannot read %s\n", argv[1]);
    return 1;
  }
  sbx::ArtPack pack;
  std::map<int, sbx::GlyphFont> drawingFonts;
  sbx::Surface* current = nullptr;
  std::string line;
  int lineNo = 0;
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNo, why);
    return 1;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string op;
    if (!(words >> op) || op[0] == '#') continue;
    if (op == "font" || op == "artfont") {
      int id = 0, px = 0;
      if (!(words >> id >> px) || id <= 0 || px < 6 || px > 200) return fail("font <id> <pixel height>");
      sbx::GlyphFont font;
      if (!DlgartRasterise(face, px, &font)) return fail("the font could not be rasterised");
      drawingFonts[id] = font;
      if (op == "font") pack.fonts[uint16_t(id)] = font;
      continue;
    }
    if (op == "bitmap") {
      int id = 0, w = 0, h = 0;
      std::string col;
      sbx::Color c = 0;
      if (!(words >> id >> w >> h >> col) || !DlgartColour(col, &c) || w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return fail("bitmap <id> <width> <height> <colour>");
      if (pack.bitmaps.count(uint16_t(id))) return fail("bitmap id used twice");
      current = &(pack.bitmaps[uint16_t(id)] = sbx::Surface(w, h, c));
      continue;
    }
    if (!current) return fail("drawing before any bitmap");
    sbx::Canvas canvas(current);
    if (op == "copy") {
      int id = 0;
      const sbx::Surface* from = (words >> id) ? pack.Bitmap(uint32_t(id)) : nullptr;
      if (!from || from == current || from->Width() != current->Width() || from->Height() != current->Height())
        return fail("copy <id of a drawn bitmap of the same size>");
      *current = *from;
      continue;
    }
    if (op == "text") {
      int x, y, w, h, fid;
      std::string col, align;
      sbx::Color c;
      if (!(words >> x >> y >> w >> h >> fid >> col >> align) || !DlgartColour(col, &c) || !drawingFonts.count(fid))
        return fail("text <x> <y> <w> <h> <font> <colour> <align> \"text\"");
      uint32_t flags = sbx::kTextSingleLine | sbx::kTextVCenter | sbx::kTextNoPrefix |
                       (align == "center" ? uint32_t(sbx::kTextCenter) : align == "right" ? uint32_t(sbx::kTextRight) : 0u);
      canvas.DrawText(&drawingFonts[fid], DlgartUtf16(DlgartQuoted(line)), sbx::RectXYWH(x, y, w, h), flags, c);
      continue;
    }
    std::vector<std::string> args;
    for (std::string a; words >> a;) args.push_back(a);
    auto num = [&](size_t i) { return std::atoi(args[i].c_str()); };
    sbx::Color c1 = 0, c2 = 0;
    if (op == "fill" && args.size() == 5 && DlgartColour(args[4], &c1)) {
      canvas.Fill(sbx::RectXYWH(num(0), num(1), num(2), num(3)), c1);
    } else if (op == "frame" && args.size() == 6 && DlgartColour(args[5], &c1)) {
      canvas.Frame(sbx::RectXYWH(num(0), num(1), num(2), num(3)), c1, num(4));
    } else if (op == "round" && args.size() == 6 && DlgartColour(args[5], &c1)) {
      int x0 = num(0), y0 = num(1), w = num(2), h = num(3), r = num(4);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int cx = x < r ? r - x : x >= w - r ? x - (w - r - 1) : 0;
          int cy = y < r ? r - y : y >= h - r ? y - (h - r - 1) : 0;
          if (cx * cx + cy * cy <= r * r) current->Set(x0 + x, y0 + y, c1);
        }
    } else if (op == "corners" && args.size() == 2 && DlgartColour(args[1], &c1)) {
      const int w = current->Width(), h = current->Height(), r = num(0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int cx = x < r ? r - x : x >= w - r ? x - (w - r - 1) : 0;
          int cy = y < r ? r - y : y >= h - r ? y - (h - r - 1) : 0;
          if (cx && cy && cx * cx + cy * cy > r * r) current->Set(x, y, c1);
        }
    } else if (op == "vgrad" && args.size() == 6 && DlgartColour(args[4], &c1) && DlgartColour(args[5], &c2)) {
      int h = num(3);
      for (int y = 0; y < h; ++y) {
        auto mix = [&](int shift) {
          int a = (c1 >> shift) & 255, b = (c2 >> shift) & 255;
          return sbx::Color(a + (b - a) * y / std::max(1, h - 1)) << shift;
        };
        canvas.Fill(sbx::RectXYWH(num(0), num(1) + y, num(2), 1), mix(16) | mix(8) | mix(0));
      }
    } else if (op == "line" && args.size() == 6 && DlgartColour(args[5], &c1)) {
      int x0 = num(0), y0 = num(1), x1 = num(2), y1 = num(3), t = std::max(1, num(4));
      int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
      for (int i = 0; i <= steps; ++i) {
        int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
        canvas.Fill(sbx::RectXYWH(x - t / 2, y - t / 2, t, t), c1);
      }
    } else {
      return fail("unknown drawing or wrong arguments");
    }
  }
  if (pictures) {
    const bool written = DlgartWritePictures(pack, argv[4]);
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return written ? 0 : 1;
  }
  std::vector<uint8_t> bytes = sbx::WriteArtPack(pack);
  std::string check;
  sbx::ArtPack back;
  if (!sbx::ReadArtPack(bytes.data(), bytes.size(), &back, &check)) {
    std::fprintf(stderr, "dlgart: the pack does not read back: %s\n", check.c_str());
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "dlgart: cannot write %s\n", argv[3]);
    return 1;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return 0;
}
