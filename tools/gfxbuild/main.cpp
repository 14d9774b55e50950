// gfxbuild: builds a graphic library of menu pictures.
//
//   gfxbuild <folder> <name> [--page N] [--list <list.xml>] [--depends <lib>]
//            <picture>=<file.png|file.tga> | <picture>=solid:<W>x<H>:<AARRGGBB>
//          | <picture>=badge:<W>x<H>:<rect|disc>:<AARRGGBB>:<AARRGGBB>[:<TEXT>]
//          | <picture>=stripes:<W>x<H>:<h|v>:<AARRGGBB>,<AARRGGBB>[,...] ...
//
// Writes <folder>/<name>.lib, .bin and .res; with --list, adds the library
// (and the one it depends on) to that dependency list. The files land
// together: a failed write leaves the old ones as they were.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "libs/plyxplayer/ZGfxLibWriter.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/device.h"
#include "pl/file.h"
#include "pl/gfx/image.h"
#include "tools/toolsupport/ToolIO.h"

namespace {

// Splits at ':' (the badge's text is the rest, so it may hold none).
std::vector<std::string> SplitSource(const std::string& s, size_t parts) {
  // Cuts at most parts - 1 times, and the last field keeps the rest, colons included. With parts
  // 3, "8x8:h:A:B" gives "8x8", "h" and "A:B". Too few separators give fewer fields, so callers
  // check the count before they index.
  std::vector<std::string> out;
  size_t from = 0;
  while (out.size() + 1 < parts) {
    const size_t at = s.find(':', from);
    if (at == std::string::npos) break;
    out.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  out.push_back(s.substr(from));
  return out;
}

// The extra %c catches trailing text: "64x32" converts two items and passes, "64x32q" converts
// three and fails. Both sides must lie in 1 to 4096. w and h may be overwritten even when the
// result is false.
bool ReadSize(const std::string& s, unsigned* w, unsigned* h) {
  char tail = 0;
  return std::sscanf(s.c_str(), "%ux%u%c", w, h, &tail) == 2 && *w && *h && *w <= 4096 && *h <= 4096;
}

// The check for exactly eight hex digits comes first because strtoul alone would also take signs,
// leading spaces and "0x", and would stop quietly at a bad character.
bool ReadColour(const std::string& s, uint32_t* argb) {
  if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  *argb = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
  return true;
}

// The generated kinds; false with a reason for a malformed one.
bool ReadArt(const std::string& name, const std::string& source, SKD_ZGfxPicture* out, std::string* error) {
  unsigned w = 0, h = 0;
  if (source.rfind("badge:", 0) == 0) {
    const std::vector<std::string> f = SplitSource(source.substr(6), 5);
    uint32_t back = 0, fore = 0;
    // The count is tested first, so f[0] to f[3] exist by the time they are read. The fifth field
    // is optional and becomes an empty text when absent.
    if (f.size() < 4 || !ReadSize(f[0], &w, &h) || (f[1] != "rect" && f[1] != "disc") || !ReadColour(f[2], &back) ||
        !ReadColour(f[3], &fore)) {
      *error = "badge:<W>x<H>:<rect|disc>:<AARRGGBB>:<AARRGGBB>[:<TEXT>] expected in '" + source + "'";
      return false;
    }
    *out = SKD_ZGfxPicture::Badge(name, w, h, f[1] == "disc" ? SKD_ZGfxPicture::kBadgeDisc : SKD_ZGfxPicture::kBadgeRect,
                                  back, fore, f.size() > 4 ? f[4] : std::string());
    return true;
  }
  // Whatever is not "badge:" is taken as "stripes:" and loses its first eight characters
  // unchecked, so callers must pass only these two prefixes, as ReadPicture does.
  const std::vector<std::string> f = SplitSource(source.substr(8), 3);
  std::vector<uint32_t> colours;
  bool ok = f.size() == 3 && ReadSize(f[0], &w, &h) && (f[1] == "h" || f[1] == "v");
  // The <= lets a trailing comma produce an empty last piece, which ReadColour then refuses. For
  // "FF000000,FFFFFFFF" (17 characters) comma is 8, then 17; from goes 0, 9, 18 and the loop ends.
  for (size_t from = 0; ok && from <= f[2].size();) {
    const size_t comma = std::min(f[2].find(',', from), f[2].size());
    uint32_t c = 0;
    // The size is tested before the push, so a seventeenth colour fails the whole source.
    ok = ReadColour(f[2].substr(from, comma - from), &c) && colours.size() < 16;
    colours.push_back(c);
    from = comma + 1;
  }
  if (!ok || colours.size() < 2) {
    *error = "stripes:<W>x<H>:<h|v>:<AARRGGBB>,<AARRGGBB>[,...] expected in '" + source + "'";
    return false;
  }
  *out = SKD_ZGfxPicture::Stripes(name, w, h, f[1] == "v", colours);
  return true;
}

// The prefix picks the kind; a source without a known one is read as a picture file. On false,
// error holds the reason for main to print.
bool ReadPicture(const std::string& name, const std::string& source, SKD_ZGfxPicture* out, std::string* error) {
  if (source.rfind("badge:", 0) == 0 || source.rfind("stripes:", 0) == 0) return ReadArt(name, source, out, error);
  unsigned w = 0, h = 0;
  unsigned long argb = 0;
  if (source.rfind("solid:", 0) == 0) {
    char tail = 0;
    if (std::sscanf(source.c_str() + 6, "%ux%u:%lx%c", &w, &h, &argb, &tail) != 3 || !w || !h || w > 4096 || h > 4096) {
      *error = "solid:<W>x<H>:<AARRGGBB> expected in '" + source + "'";
      return false;
    }
    *out = SKD_ZGfxPicture::Solid(name, w, h, static_cast<uint32_t>(argb));
    return true;
  }
  std::string bytes;
  if (!toolio::ReadSource(source, &bytes, error)) return false;
  pl::gfx::Image image, argbImage;
  pl::gfx::ImageInfo info{};
  // The tests run left to right, each relying on the one before: bytes to decode, a decoded image
  // to convert, then at least one surface, which surfaces[0] below needs.
  if (bytes.empty() || pl::gfx::Failed(pl::gfx::ReadImage(bytes.data(), bytes.size(), &image, &info)) ||
      pl::gfx::Failed(pl::gfx::ConvertImage(image, pl::gfx::Format::A8R8G8B8, &argbImage)) ||
      argbImage.surfaces.empty()) {
    *error = "cannot read the picture " + source;
    return false;
  }
  const pl::gfx::Image::Level& level = argbImage.surfaces[0];
  out->name = name;
  out->width = level.width;
  out->height = level.height;
  out->argb.resize(size_t(level.width) * level.height);
  // Rows are copied one by one because the source steps by pitch, which may be wider than width *
  // 4 bytes, while argb is packed without gaps.
  for (uint32_t y = 0; y < level.height; ++y)
    std::memcpy(&out->argb[size_t(y) * level.width], level.data.data() + size_t(y) * level.pitch, level.width * 4);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: gfxbuild <folder> <name> [--page N] [--list <list.xml>] [--depends <lib>] "
                 "<picture>=<file>|solid:<W>x<H>:<AARRGGBB> ...\n";
    return 2;
  }
  const std::string folder = argv[1], name = argv[2];
  std::string list, depends;
  unsigned long page = 256;
  std::vector<SKD_ZGfxPicture> pictures;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, fails this test and is then refused below as a
    // picture, since it has no '='.
    if ((a == "--page" || a == "--list" || a == "--depends") && i + 1 < argc) {
      const std::string v = argv[++i];
      long long n = 0;
      if (a == "--page" && !toolio::ParseInt(v, 16, 4096, &n)) {
        std::cerr << "gfxbuild: page sizes run from 16 to 4096\n";
        return 2;
      }
      if (a == "--page") page = static_cast<unsigned long>(n);
      if (a == "--list") list = v;
      if (a == "--depends") depends = v;
      continue;
    }
    // Only the first '=' separates name from source, so a file path may itself contain '='. An '='
    // at position 0 would mean an empty name.
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "gfxbuild: pictures are <name>=<source>: " << a << "\n";
      return 2;
    }
    SKD_ZGfxPicture p;
    std::string error;
    if (!ReadPicture(a.substr(0, eq), a.substr(eq + 1), &p, &error)) {
      std::cerr << "gfxbuild: " << error << "\n";
      return 1;
    }
    pictures.push_back(std::move(p));
  }
  if (page < 16 || page > 4096) {
    std::cerr << "gfxbuild: page sizes run from 16 to 4096\n";
    return 2;
  }
  // Textures are made on the recording device: their pixels are what the
  // archive stores.
  // The engine's archive streams write through the engine's file system.
  ORV::CPCFileSystem files;
  files.Initialize();
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterTextureArchiveTypes();
  pl::gfx::PresentParams pp;
  pp.backBufferWidth = pp.backBufferHeight = 16;
  pl::gfx::IDevice* native = nullptr;
  if (pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &native))) {
    std::cerr << "gfxbuild: no device to make textures with\n";
    return 1;
  }
  // From here on failures set result instead of returning, so the device teardown and
  // files.Destroy() below still run.
  int result = 0;
  {
    // The inner block ends the life of device and of the built data before native is released.
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    std::string error;
    SKD_ZGfxLibFiles built;
    toolio::COutputs outputs;
    bool ok = CKD_ZGfxLibWriter::Build(name, pictures, static_cast<uint32_t>(page), &device, &built, &error);
    if (ok) {
      // An empty folder means the current directory; joining it with "/" would point at the root
      // instead.
      const std::string base = folder.empty() ? name : folder + "/" + name;
      outputs.Add(base + ".bin", built.bin);
      outputs.Add(base + ".res", built.res);
      outputs.Add(base + ".lib", built.lib);
    }
    if (ok && !list.empty()) {
      // A list that is not there yet starts empty; one that cannot be read
      // is not replaced.
      std::string text, listed;
      pl::FileStatus status;
      // GetFileStatus goes first so that a list not found skips the read and leaves text empty,
      // while a failed read of an existing one stops the build with ReadSource's error.
      if (pl::GetFileStatus(list.c_str(), &status) && !toolio::ReadSource(list, &text, &error)) {
        ok = false;
      } else if (!CKD_ZGfxLibWriter::ListWithLibrary(text, name, depends, &listed)) {
        error = list + " is not a library list";
        ok = false;
      } else {
        // The list joins the same commit as the three library files, so it is not updated for a
        // library that failed to land.
        outputs.Add(list, listed);
      }
    }
    // When ok is false Commit is not called at all, so the outputs added so far are dropped, and
    // error already holds the reason from the step that failed.
    if (!ok || !outputs.Commit(&error)) {
      std::cerr << "gfxbuild: " << error << "\n";
      result = 1;
    }
    // Teardown mirrors the setup: lost before destroyed, as created came before reset.
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
