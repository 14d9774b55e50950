// pipeview: renders a world through a render pipeline and writes the
// frame as PNG, to check pipelines, environments and scene archives.
//
//   pipeview [--size WxH] [--frames N] [--world CLASSID] [--scenes A,B,...]
//            [--race TYPE [--fog DENSITY] [--bloom]] [--camera x,y,z,tx,ty,tz]
//            [--fov DEG] [--recording]
//            <scene.scn> <out.png>
//   pipeview --fly [--speed M/S] [the options above but --frames and --recording]
//            <scene.scn>
//
// The scene description names the pipeline (RenderPipeFile, usually
// "[GamePath]\Data\WorldDefaultConfiguration.xml": the game path is the
// folder pipeview runs in), the
// environment (EnvFile) and the scene archive (ScnFile0, "<stem>.bin" with
// its ".res", a stream archive pair or a memory image pair). The engine starts headless (OpenGL, llvmpipe without a GPU;
// the recording device with --recording, which draws no picture), the
// render targets are made for the size, and a world of the class (default
// the render library's world, 0x81468C7E) is made, reads the pipeline and
// environment and takes the archive's world as its source world. Each
// scene type of --scenes (default "Default,Present") is created with the
// camera given, or the archive's first camera; the world is enabled and
// renders N frames (default 3); the back buffer is written. The targets are
// cleared to the environment's background colour every frame.
// With --race TYPE (0 to 3) the world is the race world without a race:
// it sets itself up for the race type (its scenes from the pipeline, type
// 1 and 3 with "RaceReflection"), is told the race has loaded, and the
// finished view it leaves in render target 1 is copied to the back buffer;
// the scenes made are listed. --fog and --bloom switch those after effects
// on in the race world's parameter objects every frame, as a race camera's
// settings would (the fog with the given density and its default colours,
// the bloom with its defaults).
// With --fly it opens a window instead and a person flies the free camera
// (FreeFlight.h) through the world until the window is closed or Escape
// is pressed, starting where the camera given or the archive's camera
// stands (looking level from the archive's); the keys are those of Data\FPSCameraActions.tml, a held key
// moving the camera at --speed metres a second (20 by default). On leaving
// it prints where the camera was, as a --camera argument.
// Effects are the game's ("Media\Shaders\..."): run it in the data folder,
// or in the game's folder, whose archives (mixfiles.lst) it then reads.
// Exit codes: 0 written (or flown), 1 a file or the device failed, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "FreeFlight.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/WindowMessages.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CKD_Bloom.h"
#include "gamelib/renderlib/CKD_Fog.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "gamelib/renderlib/CSceneDescription.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/renderlib/SceneArchives.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"
#include "orv/Registry.h"
#include "orv/TypeRegistry.h"
#include "pl/file.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace {

struct PipeviewOptions {
  unsigned width = 640, height = 360, frames = 3;
  uint32_t worldClass = RenderLib::ClassId::Base3dWorld;
  std::vector<std::string> scenes = {"Default", "Present"};
  bool hasCamera = false;
  float camera[6] = {};
  float fov = 60.0f;
  bool recording = false;
  int race = -1;  // the race type of the race mode, -1 without
  float fog = 0.0f;  // with race: the fog's density, 0 for none
  bool bloom = false;
  bool fly = false;     // a window and the free camera instead of a picture
  float speed = 20.0f;  // with fly: metres a second of a held move key
  bool framesGiven = false;
  std::string description, output;
};

std::vector<std::string> PipeviewSplit(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ','))
    if (!part.empty()) out.push_back(part);
  return out;
}

// False with a message on a usage error.
bool PipeviewParse(int argc, char** argv, PipeviewOptions& o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--size" && more) {
      if (std::sscanf(argv[++i], "%ux%u", &o.width, &o.height) != 2 || !o.width || !o.height || o.width > 8192 ||
          o.height > 8192)
        return false;
    } else if (a == "--frames" && more) {
      o.frames = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
      o.framesGiven = true;
    } else if (a == "--world" && more) {
      o.worldClass = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (a == "--scenes" && more) {
      o.scenes = PipeviewSplit(argv[++i]);
    } else if (a == "--camera" && more) {
      const std::vector<std::string> parts = PipeviewSplit(argv[++i]);
      if (parts.size() != 6) return false;
      for (int k = 0; k < 6; ++k) {
        char* end = nullptr;
        o.camera[k] = std::strtof(parts[k].c_str(), &end);
        if (!end || *end) return false;
      }
      o.hasCamera = true;
    } else if (a == "--fov" && more) {
      o.fov = std::strtof(argv[++i], nullptr);
    } else if (a == "--race" && more) {
      const std::string t = argv[++i];
      if (t.size() != 1 || t[0] < '0' || t[0] > '3') return false;
      o.race = t[0] - '0';
      o.worldClass = RaceRender::ClassId::CGameWorld;
    } else if (a == "--fog" && more) {
      char* end = nullptr;
      o.fog = std::strtof(argv[++i], &end);
      if (!end || *end || !(o.fog > 0.0f && o.fog < 100.0f)) return false;
    } else if (a == "--bloom") {
      o.bloom = true;
    } else if (a == "--recording") {
      o.recording = true;
    } else if (a == "--fly") {
      o.fly = true;
    } else if (a == "--speed" && more) {
      char* end = nullptr;
      o.speed = std::strtof(argv[++i], &end);
      if (!end || *end || !(o.speed > 0.0f && o.speed <= 1000.0f)) return false;
    } else {
      positional.push_back(a);
    }
  }
  if ((o.fog > 0.0f || o.bloom) && o.race < 0) return false;
  if (o.fly && (o.framesGiven || o.recording)) return false;
  if (positional.size() != (o.fly ? 1u : 2u) || o.frames == 0 || o.frames > 100000 || o.scenes.empty() ||
      !(o.fov > 1.0f && o.fov < 179.0f))
    return false;
  o.description = positional[0];
  if (!o.fly) o.output = positional[1];
  return true;
}

bool PipeviewWritePng(pl::gfx::IDevice* native, unsigned width, unsigned height, const std::string& path) {
  pl::gfx::Image image;
  std::vector<uint8_t> png;
  if (!native || !pl::gfx::ReadBackBufferImage(native, width, height, &image) ||
      pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png)))
    return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  return std::fclose(out) == 0 && written;
}

class Pipeview {
 public:
  explicit Pipeview(const PipeviewOptions& o) : m_o(o) {}
  ~Pipeview() { Stop(); }

  int Run() {
    if (!StartEngine()) return Fail(m_o.fly ? "no window" : "no engine device");
    if (!OpenGameArchives()) return Fail("cannot open the archives mixfiles.lst names");
    CSceneDescription description;
    description.AddFileType("RenderPipeFile", "xml");
    description.AddFileType("EnvFile", "xml");
    description.AddFileType("ScnFile0", "bin");
    // "[GamePath]\..." names the folder it runs in (the data folder); in
    // the game's folder the path stays relative, as the archives name it.
    description.SetGamePath(m_bGameFiles ? "" : ".");
    if (!description.Load(m_o.description.c_str())) return Fail("cannot read " + m_o.description);
    const std::string pipeline = description.GetFile("RenderPipeFile");
    const std::string environment = description.GetFile("EnvFile");
    const std::string archive = description.GetFile("ScnFile0");
    if (pipeline.empty() || archive.empty()) return Fail("the description names no RenderPipeFile or ScnFile0");

    auto create = ORV::TRegistry<ORV::CWorld>::GetInstance()->GetCreateFunc(m_o.worldClass);
    ORV::CWorld* made = create ? create() : nullptr;
    m_pWorld = dynamic_cast<RenderLib::Base3dWorld*>(made);
    if (!m_pWorld) {
      if (made) made->Release();
      return Fail("the world class is not a render-library world");
    }
    m_pWorld->SetEngine(m_pEngine, RenderLib::RenderTargetManager::GetInstance());
    if (!m_pWorld->InitFromXML(ORV::TString<char>(pipeline.c_str()), ORV::TString<char>(environment.c_str())))
      return Fail("cannot read the pipeline " + pipeline);
    m_pRace = m_o.race >= 0 ? dynamic_cast<ORV::CGameWorld*>(m_pWorld) : nullptr;
    if (!LoadWorldFromBin(m_pDevice, archive.c_str(), &m_pSource, &m_pArchiveMemory, nullptr, 0))
      return Fail("cannot load the scene archive " + archive);
    if (!MakeCamera()) return Fail("the archive has no camera and none was given");
    m_pWorld->SetSourceWorld(m_pSource);
    if (m_pRace) {
      m_pRace->SetCurrentCamera(m_pCamera);
      m_pRace->SetupRace(m_o.race);
      Sync();
      m_pRace->OnRaceLoaded();
      for (unsigned i = 0; i < m_pRace->GetSceneCount(); ++i)
        std::cout << "scene " << m_pRace->GetSceneAt(i)->GetName().c_str() << "\n";
    } else {
      for (const std::string& scene : m_o.scenes)
        m_pWorld->CreateScene(ORV::TString<char>(scene.c_str()), ORV::TString<char>(scene.c_str()), m_pCamera);
      Sync();
      int32_t all = 3;
      m_pWorld->SetEnabledAll(all);
      Sync();
    }

    if (m_o.fly) return Fly();
    float time = 0.0f, elapsed = 1.0f / 30.0f;
    for (unsigned f = 0; f < m_o.frames; ++f, time += elapsed) DrawFrame(time, elapsed);
    if (!PipeviewWritePng(m_pDevice->GetNativeDevice(), m_o.width, m_o.height, m_o.output))
      return Fail("cannot write " + m_o.output);
    return 0;
  }

 private:
  int Fail(const std::string& why) {
    std::cerr << "pipeview: " << why << "\n";
    return 1;
  }
  void Sync() { m_pEngine->GetThreadManager().SynchronizeMT(); }

  void DrawFrame(float time, float elapsed) {
    const uint32_t background = m_pWorld->GetEnvironment().m_sSky.BackgroundColorViewport;
    RenderLib::RenderTargetInterface* targets = RenderLib::RenderTargetManager::GetInstance();
    SetAfterEffects();
    m_pWorld->Update(time, elapsed);
    m_pEngine->GetThreadManager().UpdateMT();
    Sync();
    m_pDevice->SetClearColor(ORV::GColor(background));
    targets->RequestClear();
    m_pDevice->ClearRenderTarget(7, ORV::GColor(background), 1.0f, 0);
    m_pWorld->Render(m_pDevice, time, elapsed);
    // The race world leaves its view in target 1 for the 2-D layer.
    if (ORV::ITexture* view = m_pRace ? targets->GetTexture(1) : nullptr) {
      m_pDevice->SetViewport(ORV::SViewport(0, 0, m_o.width, m_o.height, 0.0f, 1.0f));
      RenderLib::DrawScreenQuad(m_pDevice, view, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR);
    }
  }

  // The window's loop: its events, the devices' state for the frame, then
  // the framework's frame (timed, drawn here, presented) until the window
  // closes, Escape is pressed or a signal asks the program to quit.
  int Fly() {
    ORV::IWindowFramework* framework = m_pEngine->GetFramework();
    framework->SetCallbackFrameMove(nullptr, nullptr);
    framework->SetCallbackFrameRender(&FlightFrame, this);
    for (bool flying = true; flying;) {
      ORV::SWindowMessage message;
      while (flying && framework->PeekMessage(&message)) {
        if (message.message == ORV::kWM_Quit ||
            (message.message == ORV::kWM_KeyDown && message.wParam == ORV::kVK_Escape))
          flying = false;
        else
          framework->DispatchMessage(message);
      }
      if (!flying) break;
      m_pEngine->GetInputManager().SnapshotDevices();
      framework->Render3DEnvironment();
    }
    framework->SetCallbackFrameRender(nullptr, nullptr);
    const ORV::GVector3& eye = m_oFlight.GetCamera()->GetPosition();
    const ORV::GVector3& target = m_oFlight.GetCamera()->GetLookAtPoint();
    std::printf("camera %g,%g,%g,%g,%g,%g\n", eye.x, eye.y, eye.z, target.x, target.y, target.z);
    std::fflush(stdout);
    return 0;
  }
  static void FlightFrame(void*, double time, float elapsed, void* self) {
    Pipeview* view = static_cast<Pipeview*>(self);
    view->m_oFlight.Advance(elapsed);
    view->DrawFrame(static_cast<float>(time), elapsed);
  }

  // In the game's folder the pipeline and environments are in its
  // archives: the game's file system serves them (disk first).
  bool OpenGameArchives() {
    if (!pl::FileExists("mixfiles.lst")) return true;
    AllocStaticResources();
    m_bGameFiles = true;
    SetDefaultFileSource(eFILESOURCE_DISK);
    const bool opened = CMixerRTLib::LoadValidLibs("mixfiles.lst");
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    return opened;
  }

  // The update-side copies of the race world's fog and bloom, as a race
  // camera writes them.
  void SetAfterEffects() {
    if (RenderLib::CKD_MT_Fog* fog = m_o.fog > 0.0f && m_pRace ? m_pRace->GetFogObject() : nullptr) {
      RenderLib::CKD_Fog::SKD_Params& p = fog->UpdateSide().m_oParams;
      p.m_bActive = true;
      p.m_fDensity = m_o.fog;
    }
    if (RenderLib::CKD_MT_Bloom* bloom = m_o.bloom && m_pRace ? m_pRace->GetBloomObject() : nullptr) {
      RenderLib::CKD_Bloom::SKD_Params& p = bloom->UpdateSide().m_oParams;
      p.m_bEffectActive = true;
      p.m_bBloomEnable = true;
    }
  }

  bool StartEngine() {
    m_pEngine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!m_pEngine) return false;
    std::memset(&m_oParams, 0, sizeof m_oParams);
    m_oParams.width = m_o.width;
    m_oParams.height = m_o.height;
    m_oParams.title = "pipeview";
    m_oParams.fixedSizeWindow = true;  // the render targets keep their size
    if (m_pEngine->Initialize(&m_oParams) != ORV::eEngineResult_Success ||
        m_pEngine->InitRenderDevice(&m_oParams) != ORV::eEngineResult_Success)
      return false;
    if (m_o.fly && (m_pEngine->RegisterInputDevice(ORV::eEngineInputDevice_Keyboard) != ORV::eEngineResult_Success ||
                    m_pEngine->RegisterInputDevice(ORV::eEngineInputDevice_Mouse) != ORV::eEngineResult_Success))
      return false;
    m_pDevice = m_pEngine->GetRenderDevice();
    return m_pDevice && RenderLib::RenderTargetManager::Initialize(m_pEngine, RenderLib::TargetSize{m_o.width, m_o.height, 0});
  }

  bool MakeCamera() {
    const RenderLib::SceneEnvSettings& env = m_pWorld->GetEnvironment();
    const float aspect = float(m_o.width) / float(m_o.height);
    if (m_o.fly) {
      if (!m_oFlight.Start(m_pEngine->GetInputManager(), "Data\\FPSCameraActions.tml", m_o.speed)) {
        std::cerr << "pipeview: cannot read Data\\FPSCameraActions.tml\n";
        return false;
      }
      // From the camera given, or from the archive's looking level the way
      // it looks: a track's start camera looks down at the road, and the
      // first key would fly into the ground.
      ORV::GVector3 eye(m_o.camera[0], m_o.camera[1], m_o.camera[2]);
      ORV::GVector3 target(m_o.camera[3], m_o.camera[4], m_o.camera[5]);
      if (!m_o.hasCamera) {
        const ORV::CCamera* start = ORV::WorldText::FindCamera(*m_pSource);
        if (!start) return false;
        eye = start->GetWorldMatrix().GetTranslation();
        ORV::GVector3 ahead = start->GetWorldMatrix().GetZAxis();
        if (ahead.x != 0.0f || ahead.z != 0.0f) ahead.y = 0.0f;
        target = eye + ahead;
      }
      m_oFlight.Place(eye, target);
      m_pCamera = m_oFlight.GetCamera();
      m_pCamera->AddRef();
    } else if (m_o.hasCamera) {
      m_pCamera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
      if (!m_pCamera) return false;
      const ORV::GVector3 eye(m_o.camera[0], m_o.camera[1], m_o.camera[2]);
      const ORV::GVector3 target(m_o.camera[3], m_o.camera[4], m_o.camera[5]);
      const bool vertical = eye.x == target.x && eye.z == target.z;
      m_pCamera->LookAt(eye, target, vertical ? ORV::GVector3(0, 0, 1) : ORV::GVector3(0, 1, 0));
    } else {
      m_pCamera = ORV::WorldText::FindCamera(*m_pSource);
      if (!m_pCamera) return false;
      m_pCamera->AddRef();
    }
    // Archives keep a camera's placement, not its projection.
    m_pCamera->SetProjPerspective(m_o.fov, aspect, env.m_sCamera.fNearPlane > 0.0f ? env.m_sCamera.fNearPlane : 0.1f,
                                  env.m_sCamera.fFarPlane > 0.0f ? env.m_sCamera.fFarPlane : 1000.0f);
    m_pCamera->SetViewport(0, 0, m_o.width, m_o.height);
    return true;
  }

  void Stop() {
    if (m_pRace) {
      m_pRace->ResetState();
      m_pRace->RemoveRaceJobs();
      m_pRace = nullptr;
    }
    if (m_pWorld) {
      m_pWorld->Terminate();
      Sync();
      Sync();
      m_pWorld->Release();
      m_pWorld = nullptr;
    }
    if (m_pCamera) m_pCamera->Release();
    m_pCamera = nullptr;
    if (m_pSource) m_pSource->Release();
    m_pSource = nullptr;
    DestroySceneArchiveMemory(m_pArchiveMemory);  // a memory image's, after its world
    m_pArchiveMemory = nullptr;
    m_oFlight.Stop();  // its map is the engine's input manager's
    static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance())->ReleaseTargets();
    if (m_pEngine) ORV::GMemDelete(ORV::gmem, m_pEngine);
    m_pEngine = nullptr;
    if (m_bGameFiles) FreeStaticResources();
    m_bGameFiles = false;
  }

  PipeviewOptions m_o;
  ORV::SEngineParams m_oParams;
  ORV::CEngine* m_pEngine = nullptr;
  ORV::CRenderDevice* m_pDevice = nullptr;
  RenderLib::Base3dWorld* m_pWorld = nullptr;
  ORV::CGameWorld* m_pRace = nullptr;
  ORV::CWorld* m_pSource = nullptr;
  void* m_pArchiveMemory = nullptr;
  ORV::CCamera* m_pCamera = nullptr;
  FreeFlight m_oFlight;
  bool m_bGameFiles = false;  // the game's file system serves the archives
};

}  // namespace

int main(int argc, char** argv) {
  PipeviewOptions options;
  if (!PipeviewParse(argc, argv, options)) {
    std::cerr << "usage: pipeview [--size WxH] [--frames N] [--world CLASSID] [--scenes A,B,...]\n"
                 "                [--race 0-3 [--fog DENSITY] [--bloom]]\n"
                 "                [--camera x,y,z,tx,ty,tz] [--fov DEG] [--recording] <scene.scn> <out.png>\n"
                 "       pipeview --fly [--speed M/S] [--size WxH] [--world CLASSID] [--scenes A,B,...]\n"
                 "                [--race 0-3 [--fog DENSITY] [--bloom]] [--camera x,y,z,tx,ty,tz] [--fov DEG]\n"
                 "                <scene.scn>\n";
    return 2;
  }
  // The device is chosen before the engine makes it.
  setenv("PL_GFX_BACKEND", options.fly ? "window" : options.recording ? "recording" : "headless", 1);
  ORV::CPCFileSystem files;
  files.Initialize();
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterBufferArchiveTypes();
  ORV::RegisterTextureArchiveTypes();
  ORV::RegisterMaterialArchiveTypes();
  ORV::RegisterSceneArchiveTypes();
  ORV::RegisterSceneClasses();
  ORV::RegisterMaterialClasses();
  RenderLib::RegisterModuleClasses();
  RaceRender::RegisterRaceRenderClasses();
  int result = 0;
  {
    Pipeview view(options);
    result = view.Run();
  }
  RaceRender::ReleaseRaceRenderClasses();
  RenderLib::ReleaseModuleClasses();
  files.Destroy();
  return result;
}
