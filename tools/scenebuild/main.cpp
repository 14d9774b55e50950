// scenebuild: reads a world description (the format is told in
// engine/scene/WorldText.h and README.md beside this file) and writes the
// world as <stem>.bin and <stem>.res; with --textures only the world's
// textures, as a shared texture archive (a texture manager and its pack).
//
//   scenebuild [--textures] <world.txt> <stem> [<world.txt> <stem>]...
//
// Each pair is built and written on its own, through the one device: a bad
// description is reported by name and leaves its old pair as it was, the
// others are still written. A folder of worlds is built in one run, so the
// build pays the program's start-up once per folder.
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
#include "tools/toolsupport/ToolIO.h"

namespace {

// Builds one description into the pair <stem>.bin and <stem>.res.
bool BuildOne(ORV::CRenderDevice& device, bool texturesOnly, const char* source, const char* stem) {
  std::string text, why;
  if (!toolio::ReadSource(source, &text, &why)) {
    std::cerr << "scenebuild: " << why << "\n";
    return false;
  }
  ORV::TString<char> error;
  ORV::CWorld* world = ORV::WorldText::Build(text.data(), text.size(), &error);
  if (!world) {
    std::cerr << "scenebuild: " << source << ": " << error.c_str() << "\n";
    return false;
  }
  bool written = true;
  std::vector<uint8_t> bin, res;
  const bool built = texturesOnly ? ORV::WorldText::BuildTexturePair(*world, &device, &bin, &res)
                                  : ORV::WorldText::BuildPair(*world, &device, &bin, &res);
  // The pair lands together: a failed write leaves the old pair.
  toolio::COutputs outputs;
  outputs.Add(std::string(stem) + ".bin", bin);
  outputs.Add(std::string(stem) + ".res", res);
  if (!built) {
    std::cerr << "scenebuild: cannot make the archives of " << stem << "\n";
    written = false;
  } else if (!outputs.Commit(&why)) {
    std::cerr << "scenebuild: " << why << "\n";
    written = false;
  }
  world->Release();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool texturesOnly = argc > 1 && std::string(argv[1]) == "--textures";
  const int first = texturesOnly ? 2 : 1;
  if (argc - first < 2 || (argc - first) % 2 != 0) {
    std::cerr << "usage: scenebuild [--textures] <world.txt> <stem> [<world.txt> <stem>]...\n";
    return 2;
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
    for (int i = first; i + 1 < argc; i += 2) {
      if (!BuildOne(device, texturesOnly, argv[i], argv[i + 1])) result = 1;
    }
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
