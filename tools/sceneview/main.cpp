// sceneview: shows a world written by scenebuild. It loads the pair
// <stem>.bin / <stem>.res, looks through the first camera among the
// world's objects (a perspective of --fov degrees, 60 by default: archives
// keep a camera's placement, not its projection), renders the worlds of a
// world manager for N frames as the engine's frame does, and writes the
// last frame as PNG. The device's shadow-map manager is set up as the
// race's pipeline sets up its own (2048 x 1024, 24-bit depth, 512 casters),
// so materials marked "shadowed" show the shadows of the world's first
// light.
//
//   sceneview [--size WxH] [--frames N] [--fov DEG] [--recording] <stem> <out.png>
//
// A <stem>.bin that is not a stream archive is loaded as a memory image
// with its resource file <stem>.res (as imgbuild writes them).
// Effects are the game's ("Media\Shaders\..."): run it in the data folder.
// It draws on the headless OpenGL device (llvmpipe without a GPU), or on
// the recording device with --recording (the picture is then black).
// Exit codes: 0 written, 1 unreadable world or failed write, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/anim/ShadowmapManager.h"
#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldText.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/recording.h"

namespace {

// The loaded world with a reference of its own, or null.
ORV::CWorld* LoadWorld(const char* stem, ORV::CRenderDevice* device) {
  ORV::ArchiveLoadHelper helper;
  ORV::Archive archive;
  ORV::CWorld* world = nullptr;
  if (helper.BeginLoad(archive, stem, device) == ORV::eARCHIVE_OK) {
    archive.LoadObject(world, ORV::ClassId::CWorld);
    if (archive.GetLastResult() != ORV::eARCHIVE_OK) world = nullptr;
    if (world) world->AddRef();
  }
  helper.EndLoad(archive);
  return world;
}

// A file that is not a stream archive is read as a memory image with its
// resource file; memory then keeps the image's resources (and the world's
// release) until it is released.
ORV::CWorld* LoadImageWorld(const char* stem, ORV::CDX9ArchiveMemory& memory) {
  ORV::CDX9Archive archive("");
  if (archive.StartLoad(stem, memory) != ORV::GARCHIVE_OK) return nullptr;
  ORV::CWorld* world = archive.LoadRootObject<ORV::CWorld>();
  archive.EndLoad();
  if (world) world->AddRef();
  return world;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 640, height = 360, frames = 1;
  float fov = 60.0f;
  bool recording = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || !width || !height || width > 8192 || height > 8192) {
        std::cerr << "sceneview: --size WxH\n";
        return 2;
      }
    } else if (a == "--frames" && i + 1 < argc) {
      frames = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--fov" && i + 1 < argc) {
      fov = std::strtof(argv[++i], nullptr);
    } else if (a == "--recording") {
      recording = true;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2 || frames == 0 || frames > 100000 || !(fov > 1.0f && fov < 179.0f)) {
    std::cerr << "usage: sceneview [--size WxH] [--frames N] [--fov DEG] [--recording] <stem> <out.png>\n";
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
  pp.backBufferWidth = width;
  pp.backBufferHeight = height;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* native = nullptr;
  std::string reason;
  if (recording ? pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &native))
                : pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native, &reason))) {
    std::cerr << "sceneview: no device: " << reason << "\n";
    files.Destroy();
    return 1;
  }
  int result = 0;
  {
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    ORV::CShadowmapManager shadows;
    if (shadows.Initialize(&device, 2048, 1024, 24, 512))
      device.SetShadowmapManager(&shadows);
    else
      std::cerr << "sceneview: no shadow map; drawing without shadows\n";
    {
      ORV::CWorldManager worlds;
      ORV::CDX9ArchiveMemory imageMemory;
      ORV::CWorld* world = LoadWorld(positional[0].c_str(), &device);
      if (!world) world = LoadImageWorld(positional[0].c_str(), imageMemory);
      ORV::CCamera* camera = world ? ORV::WorldText::FindCamera(*world) : nullptr;
      if (!world || !camera) {
        std::cerr << "sceneview: cannot open " << positional[0] << (world ? " (no camera)" : "") << "\n";
        result = 1;
      } else {
        camera->SetProjPerspective(fov, float(width) / float(height), 0.1f, 5000.0f);
        camera->SetViewport(0, 0, width, height);
        world->SetCurrentCamera(camera);
        worlds.Add(world);
        float time = 0.0f, dt = 1.0f / 30.0f;
        for (unsigned f = 0; f < frames; ++f, time += dt) {
          device.ClearRenderTarget(7, ORV::GColor(0xFF000000u), 1.0f, 0);
          for (unsigned i = 0; i < worlds.GetSize(); ++i) {
            ORV::CWorld* w = worlds.GetAt(i);
            if (w->GetEnabled() & ORV::eWorldEnable_Update) w->Update(time, dt);
            if (w->GetEnabled() & ORV::eWorldEnable_Render) w->Render(&device, time, dt);
          }
        }
        pl::gfx::Image image;
        std::vector<uint8_t> png;
        if (!pl::gfx::ReadBackBufferImage(native, width, height, &image) ||
            pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) {
          std::cerr << "sceneview: cannot read the picture back\n";
          result = 1;
        } else if (FILE* out = std::fopen(positional[1].c_str(), "wb")) {
          const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
          if (std::fclose(out) != 0 || !written) result = 1;
          if (result) std::cerr << "sceneview: cannot write " << positional[1] << "\n";
        } else {
          std::cerr << "sceneview: cannot write " << positional[1] << "\n";
          result = 1;
        }
        world->SetCurrentCamera(nullptr);
      }
      worlds.Terminate();
      if (world) world->Release();
    }
    device.SetShadowmapManager(nullptr);
    device.SetShadowMap(nullptr);
    shadows.Uninitialize();
    device.SetVertexBuffers(ORV::CGrowableArray<ORV::IVertexBuffer*>());
    device.SetIndexBuffer(nullptr);
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
