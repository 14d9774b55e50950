// imgbuild: converts a world written as a stream archive pair (<in>.bin and
// <in>.res, "GARCHIVE") into a memory image pair: <out>.bin, the image of
// the world, and <out>.res, the Direct3D resource file of its textures and
// buffers (effects as external names). The world is loaded on the
// recording device; the image is written by the same walks that read it.
//
//   imgbuild <in-stem> <out-stem>
//
// Exit codes: 0 written, 1 unreadable world, a class without an image walk
// or a failed write, 2 usage.
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/World.h"
#include "orv/FileSystem.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: imgbuild <in-stem> <out-stem>\n";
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
  ORV::RegisterSceneImageClasses();

  pl::gfx::PresentParams pp;
  pp.backBufferWidth = 16;
  pp.backBufferHeight = 16;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* native = nullptr;
  if (pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &native))) {
    std::cerr << "imgbuild: no device\n";
    files.Destroy();
    return 1;
  }
  int result = 0;
  {
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    ORV::ArchiveLoadHelper helper;
    ORV::Archive archive;
    ORV::CWorld* world = nullptr;
    if (helper.BeginLoad(archive, argv[1], &device) == ORV::eARCHIVE_OK) {
      archive.LoadObject(world, ORV::ClassId::CWorld);
      if (archive.GetLastResult() != ORV::eARCHIVE_OK) world = nullptr;
      if (world) world->AddRef();
    }
    helper.EndLoad(archive);
    ORV::CGrowableArray<uint8_t> image, resources;
    ORV::CDX9Archive writer("");
    const std::string out = argv[2];
    if (!world) {
      std::cerr << "imgbuild: cannot open " << argv[1] << "\n";
      result = 1;
    } else if (!writer.BuildImagePair(world, image, resources)) {
      std::cerr << "imgbuild: " << argv[1] << " holds an object that has no memory-image form\n";
      result = 1;
    } else {
      // The pair lands together: a failed write leaves the old pair.
      toolio::COutputs outputs;
      outputs.Add(out + ".bin", image.data(), image.size());
      outputs.Add(out + ".res", resources.data(), resources.size());
      std::string error;
      if (!outputs.Commit(&error)) {
        std::cerr << "imgbuild: " << error << "\n";
        result = 1;
      }
    }
    if (world) world->Release();
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
