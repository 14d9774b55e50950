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
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  const bool texturesOnly = argc == 4 && std::string(argv[1]) == "--textures";
  if (argc != 3 && !texturesOnly) {
    std::cerr << "usage: scenebuild [--textures] <world.txt> <stem>\n";
    return 2;
  }
  if (texturesOnly) ++argv;
  std::string text, why;
  if (!toolio::ReadSource(argv[1], &text, &why)) {
    std::cerr << "scenebuild: " << why << "\n";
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
      std::vector<uint8_t> bin, res;
      const bool built = texturesOnly ? ORV::WorldText::BuildTexturePair(*world, &device, &bin, &res)
                                      : ORV::WorldText::BuildPair(*world, &device, &bin, &res);
      // The pair lands together: a failed write leaves the old pair.
      toolio::COutputs outputs;
      outputs.Add(std::string(argv[2]) + ".bin", bin);
      outputs.Add(std::string(argv[2]) + ".res", res);
      if (!built) {
        std::cerr << "scenebuild: cannot make the archives of " << argv[2] << "\n";
        result = 1;
      } else if (!outputs.Commit(&why)) {
        std::cerr << "scenebuild: " << why << "\n";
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
