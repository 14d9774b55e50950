// menuview: plays a menu movie without the game and writes the last frame
// it drew as a PNG, to check the pages one authors.
//
//   menuview [--size WxH] [--frames N] [--lib <name>]... [--dict <name>]...
//            [--fonts <folder>] [--recording] <movie.mwf> <out.png>
//
// Paths are the game's: run it in the data folder ("GfxPak\Common.xml" is
// read when present; the movie's own library "<movie>.lib" loads through
// it). --dict loads a global text dictionary ("Text\Common.ztd"; up to
// five), --fonts names the folder of the menu fonts (default "Menu\Font\"). It draws on the headless OpenGL device (llvmpipe when there is no
// GPU), or on the recording device with --recording (no picture then).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/scene/SceneRegistration.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  unsigned width = 1280, height = 720, frames = 1;
  bool recording = false;
  std::vector<std::string> libraries, dictionaries, positional;
  std::string fonts = "Menu\\Font\\";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || !width || !height || width > 8192 || height > 8192) {
        std::cerr << "menuview: --size WxH\n";
        return 2;
      }
    } else if (a == "--frames" && i + 1 < argc) {
      long long n = 0;
      if (!toolio::ParseInt(argv[++i], 1, 100000, &n)) {
        std::cerr << "menuview: --frames takes a count from 1 to 100000\n";
        return 2;
      }
      frames = static_cast<unsigned>(n);
    } else if (a == "--lib" && i + 1 < argc) {
      libraries.push_back(argv[++i]);
    } else if (a == "--dict" && i + 1 < argc) {
      dictionaries.push_back(argv[++i]);
    } else if (a == "--fonts" && i + 1 < argc) {
      fonts = argv[++i];
    } else if (a == "--recording") {
      recording = true;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2 || frames == 0 || frames > 100000) {
    std::cerr << "usage: menuview [--size WxH] [--frames N] [--lib <name>]... [--dict <name>]... [--fonts <folder>]"
                 " [--recording] <movie.mwf> <out.png>\n";
    return 2;
  }
  ORV::CPCFileSystem files;
  files.Initialize();
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterTextureArchiveTypes();
  ORV::RegisterSceneClasses();
  RegisterZ2dWorld();
  CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;

  pl::gfx::PresentParams pp;
  pp.backBufferWidth = width;
  pp.backBufferHeight = height;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* native = nullptr;
  std::string reason;
  if (recording ? pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &native))
                : pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native, &reason))) {
    std::cerr << "menuview: no device: " << reason << "\n";
    return 1;
  }
  int result = 0;
  {
    ORV::CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(native, &desc, &device);
    ORV::CRenderDevice::OnResetDevice(native, &desc, &device);
    // A wide display shows the 1280 x 720 menu screen; others the 4:3 one.
    const bool wide = width * 3 > height * 4;
    CKD_ZDisplayList::SetMenuScreenSize(wide ? 1280.0f : 960.0f, 720.0f);
    {
      CKD_ZPlayer player(nullptr);
      CKD_ZGfxLibMng* gfx = player.GetGfxLibMng();
      gfx->SetRenderDevice(&device);
      // Texts draw through the player's 2D world with fonts on this device.
      player.GetFonts().SetDevice(&device);
      player.GetFonts().SetFolder(fonts.c_str());
      for (const std::string& d : dictionaries) player.LoadTextDictionary(d.c_str());
      FILE* list = std::fopen("GfxPak/Common.xml", "rb");
      if (list) {
        std::fclose(list);
        gfx->LoadFileList("GfxPak\\Common.xml");
      }
      const int id = player.Load(positional[0].c_str(), 0, nullptr, 1, 0);
      CKD_ZFlashFile* movie = id ? player.GetFlashFile(id) : nullptr;
      CKD_Z2dManager* world = player.Get2dWorld();
      if (!movie || !world) {
        std::cerr << "menuview: cannot open " << positional[0] << "\n";
        result = 1;
      } else if (movie->GetParser() && movie->GetParser()->IsDamaged()) {
        std::cerr << "menuview: " << positional[0] << " is cut short or damaged\n";
        result = 1;
      } else {
        for (const std::string& l : libraries) movie->AddTextureLibrary(l.c_str(), true);
        const float dt = 1.0f / 30.0f;
        for (unsigned f = 0; f < frames; ++f) {
          player.Frame(f == 0 ? 0.0f : dt);
          player.PostFrame();
          player.GetThreadSync()->SynchronizeMT();
          player.GetThreadSync()->UpdateMT();
          device.ClearRenderTarget(7, ORV::GColor(0xFF000000u), 1.0f, 0);
          world->Render(&device, dt);
        }
        pl::gfx::Image image;
        std::vector<uint8_t> png;
        if (!pl::gfx::ReadBackBufferImage(native, width, height, &image) ||
            pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) {
          std::cerr << "menuview: cannot read the picture back\n";
          result = 1;
        } else if (std::string error; !toolio::WriteOutput(positional[1], png, &error)) {
          std::cerr << "menuview: " << error << "\n";
          result = 1;
        }
      }
    }
    ORV::CRenderDevice::OnLostDevice(&device);
    ORV::CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
