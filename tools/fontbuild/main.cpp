// fontbuild: rasterises a TrueType font at a pixel height into a menu font:
// one texture page holding every glyph, and the ".met", ".spc", ".bin" and
// ".res" files beside it.
//
//   fontbuild <font.ttf> <pixel height> <out folder> <file name> [spacing]
//
// The menus lay glyphs out by their rectangles' widths and align them by
// their tops, with no bearings, so each rectangle is the glyph's whole
// advance cell at the font's full line height. The character set covers
// the Latin, Latin Extended-A and Cyrillic letters of the game's languages.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/ZFontWriter.h"
#include "orv/FileSystemPC.h"
#include "pl/gfx/device.h"

namespace {

std::vector<uint32_t> FontbuildCharacters() {
  std::vector<uint32_t> codes;
  auto range = [&](uint32_t a, uint32_t b) {
    for (uint32_t c = a; c <= b; ++c) codes.push_back(c);
  };
  range(0x20, 0x7E);    // ASCII
  range(0xA0, 0xFF);    // Latin-1
  range(0x100, 0x17F);  // Latin Extended-A
  range(0x400, 0x45F);  // Cyrillic
  // The punctuation the texts use; the figure dash, as wide as a digit,
  // stands for a number a time does not have.
  for (uint32_t c : {0x2012u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2122u})
    codes.push_back(c);
  return codes;
}

unsigned FontbuildPow2(unsigned v) {
  unsigned p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: fontbuild <font.ttf> <pixel height> <out folder> <file name> [spacing]\n");
    return 2;
  }
  const int pixelHeight = std::atoi(argv[2]);
  if (pixelHeight < 4 || pixelHeight > 256) {
    std::fprintf(stderr, "fontbuild: pixel height must be 4 to 256\n");
    return 2;
  }
  std::string folder = argv[3];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const float spacing = argc == 6 ? std::strtof(argv[5], nullptr) : 0.0f;

  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight))) {
    std::fprintf(stderr, "fontbuild: cannot open %s at %d pixels\n", argv[1], pixelHeight);
    return 1;
  }
  const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  const int lineHeight = ascender + descender;

  struct Cell {
    uint32_t code;
    int advance;
    std::vector<uint8_t> coverage;  // advance x lineHeight
  };
  std::vector<Cell> cells;
  for (uint32_t code : FontbuildCharacters()) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER)) continue;
    const FT_GlyphSlot g = face->glyph;
    Cell cell{code, static_cast<int>((g->advance.x + 32) >> 6), {}};
    if (cell.advance <= 0) continue;
    cell.coverage.assign(static_cast<size_t>(cell.advance) * lineHeight, 0);
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const int x = g->bitmap_left + static_cast<int>(col);
        const int y = ascender - g->bitmap_top + static_cast<int>(row);
        if (x < 0 || x >= cell.advance || y < 0 || y >= lineHeight) continue;
        cell.coverage[static_cast<size_t>(y) * cell.advance + x] = g->bitmap.buffer[row * g->bitmap.pitch + col];
      }
    cells.push_back(std::move(cell));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // Rows of cells with a pixel of air between glyphs against filtering; the
  // page width that gives the smallest power-of-two page wins.
  auto layout = [&](unsigned width, std::vector<SZFontGlyphRect>* rects) {
    rects->clear();
    int x = 1, y = 1;
    for (const Cell& c : cells) {
      if (x + c.advance + 1 > static_cast<int>(width)) {
        x = 1;
        y += lineHeight + 1;
      }
      rects->push_back({c.code, x, y, x + c.advance, y + lineHeight});
      x += c.advance + 1;
    }
    return FontbuildPow2(static_cast<unsigned>(y + lineHeight + 1));
  };
  unsigned width = 0, height = 0;
  std::vector<SZFontGlyphRect> rects;
  for (unsigned w = 128; w <= 2048; w *= 2) {
    if (w < static_cast<unsigned>(2 * pixelHeight + 2)) continue;
    std::vector<SZFontGlyphRect> trial;
    const unsigned h = layout(w, &trial);
    if (!width || static_cast<uint64_t>(w) * h < static_cast<uint64_t>(width) * height ||
        (static_cast<uint64_t>(w) * h == static_cast<uint64_t>(width) * height && std::max(w, h) < std::max(width, height))) {
      width = w;
      height = h;
      rects = trial;
    }
  }
  std::vector<uint32_t> texels(static_cast<size_t>(width) * height, 0x00FFFFFFu);
  for (size_t i = 0; i < cells.size(); ++i)
    for (int row = 0; row < lineHeight; ++row)
      for (int col = 0; col < cells[i].advance; ++col) {
        const uint32_t a = cells[i].coverage[static_cast<size_t>(row) * cells[i].advance + col];
        texels[static_cast<size_t>(rects[i].top + row) * width + rects[i].left + col] = (a << 24) | 0x00FFFFFFu;
      }

  ORV::CPCFileSystem files;
  if (files.Initialize() != ORV::eFILESYSTEM_OK) {
    std::fprintf(stderr, "fontbuild: no file system\n");
    return 1;
  }
  // The archives are written through a render device: the recording one
  // needs no display.
  pl::gfx::PresentParams pp;
  pp.backBufferWidth = 16;
  pp.backBufferHeight = 16;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* native = nullptr;
  if (pl::gfx::CreateRecordingDevice(pp, &native) != pl::gfx::kOk) {
    std::fprintf(stderr, "fontbuild: no device to write textures with\n");
    return 1;
  }
  auto* device = new ORV::CRenderDevice;
  pl::gfx::SurfaceDesc desc{};
  ORV::CRenderDevice::OnCreateDevice(native, &desc, device);
  ORV::CRenderDevice::OnResetDevice(native, &desc, device);
  std::string error;
  const bool ok = CZFontWriter::Write(folder, argv[4], width, height, texels, rects, spacing, device, &error);
  ORV::CRenderDevice::OnLostDevice(device);
  ORV::CRenderDevice::OnDestroyDevice(device);
  delete device;
  native->Release();
  files.Destroy();
  ORV::SetCurrentFileSystem(nullptr);
  if (!ok) {
    std::fprintf(stderr, "fontbuild: %s\n", error.c_str());
    return 1;
  }
  std::printf("fontbuild: %s: %zu glyphs, %ux%u texture, line height %d\n", argv[4], rects.size(), width, height,
              lineHeight);
  return 0;
}
