// scenebuild: reads a world description (the format is told in
// engine/scene/WorldText.h and README.md beside this file) and writes the
// world as <stem>.bin and <stem>.res; with --textures only the world's
// textures, as a shared texture archive (a texture manager and its pack).
//
//   scenebuild [--textures] <world.txt> <stem>
//
// Exit codes: 0 written, 1 unreadable or malformed input or a failed write
// (the message names the line), 2 usage.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

bool ReadWholeFile(const char* path, std::vector<char>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool texturesOnly = argc == 4 && std::string(argv[1]) == "--textures";
  if (argc != 3 && !texturesOnly) {
    std::cerr << "usage: scenebuild [--textures] <world.txt> <stem>\n";
    return 2;
  }
  if (texturesOnly) ++argv;
  std::vector<char> text;
  if (!ReadWholeFile(argv[1], &text)) {
    std::cerr << "scenebuild: cannot read " << argv[1] << "\n";
    return 1;
  }
  ORV::CPCFileSystem files;
  files.Initialize();
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterBufferArchiveTypes();
  ORV::RegisterTextureArchiveTypes();
  ORV::RegisterMaterialArchiveTypes();
  ORV::RegisterSceneArchiveTypes();
  ORV::RegisterSceneClasses();

  pl::gfx::PresentParams pp;
  pp.backBufferWidth = 16;
  pp.backBufferHeight = 16;
  pl::gfx::IDevice* native = nullptr;
  if (pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &native))) {
    std::cerr << "scenebuild: no device\n";
    files.Destroy();
    return 1;
  }
  int result = 0;
  {
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    ORV::TString<char> error;
    ORV::CWorld* world = ORV::WorldText::Build(text.data(), text.size(), &error);
    if (!world) {
      std::cerr << "scenebuild: " << argv[1] << ": " << error.c_str() << "\n";
      result = 1;
    } else {
      const bool written = texturesOnly ? ORV::WorldText::WriteTexturePair(*world, argv[2], &device)
                                        : ORV::WorldText::WritePair(*world, argv[2], &device);
      if (!written) {
        std::cerr << "scenebuild: cannot write " << argv[2] << ".bin/.res\n";
        result = 1;
      }
      world->Release();
    }
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
