// gfxbuild: builds a graphic library of menu pictures.
//
//   gfxbuild <folder> <name> [--page N] [--list <list.xml>] [--depends <lib>]
//            <picture>=<file.png|file.tga> | <picture>=solid:<W>x<H>:<AARRGGBB> ...
//
// Writes <folder>/<name>.lib, .bin and .res; with --list, adds the library
// (and the one it depends on) to that dependency list.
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
#include "pl/gfx/image.h"

namespace {

bool ReadPicture(const std::string& name, const std::string& source, SKD_ZGfxPicture* out, std::string* error) {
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
  std::ifstream in(source, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pl::gfx::Image image, argbImage;
  pl::gfx::ImageInfo info{};
  if (!in.good() && !in.eof()) {
    *error = "cannot read " + source;
    return false;
  }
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
    if ((a == "--page" || a == "--list" || a == "--depends") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--page") page = std::strtoul(v.c_str(), nullptr, 0);
      if (a == "--list") list = v;
      if (a == "--depends") depends = v;
      continue;
    }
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
  int result = 0;
  {
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    std::string error;
    if (!CKD_ZGfxLibWriter::Write(folder, name, pictures, static_cast<uint32_t>(page), &device, &error) ||
        (!list.empty() && !CKD_ZGfxLibWriter::AddToList(list, name, depends, &error))) {
      std::cerr << "gfxbuild: " << error << "\n";
      result = 1;
    }
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
