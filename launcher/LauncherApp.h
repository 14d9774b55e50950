// The launcher's start-up sequence: working directory, module check,
// settings dialog, engine start-up from the stored settings, loading the game
// module as a behaviour plug-in, the engine's main loop, shutdown.
//
// The settings library is reached through a table of its exports and the
// engine can be prepared before start-up, so that tests drive the whole
// sequence with their own settings and window framework.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Application.h"
#include "engine/runtime/Engine.h"

namespace launcher {

// The game module: its plug-in name and its file.
inline constexpr const char* kGameModuleName = "qrb2009";
inline constexpr const char* kGameModuleFile = "libqrb2009.so";
inline constexpr const char* kBehaviourEntityName = "Qrb2009Behaviour";

// The settings library's exports the launcher calls.
struct SSetupboxApi {
  int32_t (*ShowConfigurationDialog)();
  bool (*CheckForModulePresence)(const char* fileName);
  bool (*GetVideoDeviceResolution)(uint32_t* width, uint32_t* height);
  bool (*GetVideoVSyncState)(uint32_t* state);
  bool (*GetVideoWindowedState)(uint32_t* state);
  bool (*GetVideoDeviceRefreshRate)(uint32_t* rate);
  bool (*GetAudioVoices)(uint32_t* voices);
  bool (*GetAudioMute)(uint32_t* mute);
};

struct SLauncherOptions {
  std::string executablePath;  // the program's full path; "" when unknown
  std::string commandLine;     // kept, not read
  SSetupboxApi setupbox;
  const char* moduleName = kGameModuleName;
  const char* moduleFile = kGameModuleFile;
  // Called right after the engine is constructed, and before shutdown.
  void (*prepareEngine)(ORV::CEngine* engine, void* user) = nullptr;
  void (*beforeShutdown)(ORV::CEngine* engine, void* user) = nullptr;
  void* user = nullptr;
};

// The folder of a program path: everything before its last "/" ("/" for a
// program in the root folder); "" when there is none.
std::string FolderOf(const std::string& path);
// Width over height in single precision beyond 1.555.
bool IsWideScreen(uint32_t width, uint32_t height);
// The engine's modify-device-settings callback: a multithreaded device, a
// 24-bit depth with 8-bit stencil buffer, a 32-bit back buffer with alpha
// and, in full screen, the stored refresh rate. Always true.
bool ModifyDeviceSettings(ORV::SDeviceSettings* settings, void* context);

// The launcher's application object.
class CLauncher : public ORV::IApplication {
 public:
  CLauncher(const SLauncherOptions& options);
  ~CLauncher() override;

  int32_t Init() override;
  int32_t Shutdown() override;
  int32_t Idle() override { return 1; }

  void CreateEngine();
  bool InitEngine();
  // False when the module could not be loaded (the engine runs without it).
  bool LoadGameBehaviour();
  // Terminates the audio device when there is one, then the engine.
  void ShutdownEngine();
  void DestroyEngine();

  ORV::CEngine* GetEngine() const { return m_pEngine; }
  bool HasCommandLine() const { return m_bCommandLine; }

 private:
  const SLauncherOptions& m_oOptions;
  ORV::CEngine* m_pEngine;
  bool m_bCommandLine;
  std::string m_sCommandLine;
  ORV::SEngineParams m_oParams;
};

// The whole sequence; answers the exit code: -1 when the game module's file
// is missing, the program's exit code otherwise (pl/exit_code.h: non-zero
// when the game could not start).
int LauncherMain(const SLauncherOptions& options);

}  // namespace launcher
