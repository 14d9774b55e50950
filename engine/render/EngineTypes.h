// Result codes, start-up records and callback signatures of the engine
// facade (CEngine). The launcher fills SEngineParams and SAudioParams; the
// game module reads the parameter record back through
// CEngine::GetEngineParameters.
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

class CEngine;
struct SDeviceSettings;

// 1 success, 0 failure.
enum eEngineResult : int32_t { eEngineResult_Failure = 0, eEngineResult_Success = 1 };

// 1 the event ran and succeeded, -1 it ran and failed, 0 unknown event.
enum eEventResult : int32_t { eEventResult_Failed = -1, eEventResult_Unknown = 0, eEventResult_Success = 1 };

// Ids of the process-wide table of application callbacks.
enum eEngineCallback : int32_t {
  eEngineCallback_DeviceCreated = 0,
  eEngineCallback_DeviceReset = 1,
  eEngineCallback_Update = 2,
  eEngineCallback_Render = 3,
  eEngineCallback_WindowMessage = 4,
  eEngineCallback_Keyboard = 5,
  eEngineCallback_Mouse = 6,
  eEngineCallback_DeviceLost = 7,
  eEngineCallback_DeviceDestroyed = 8,
  eEngineCallback_DeviceAcceptable = 9,
  eEngineCallback_ModifyDeviceSettings = 10,
  eEngineCallback_MainLoop = 11,
  eEngineCallback_Count = 12,
};

// Events of CEngine::EventHandler.
enum eEngineEvent : int32_t {
  eEngineEvent_Initialize = 0,
  eEngineEvent_Terminate = 1,
  eEngineEvent_RegisterInputDevice = 3,
  eEngineEvent_InitRenderDevice = 4,
  eEngineEvent_InitAudioDevice = 5,
  eEngineEvent_InitFileSystem = 6,
  eEngineEvent_GetEngineParameters = 7,
  eEngineEvent_CheckWindowSize = 8,
};

// 0 single thread; 1 update on the update thread, rendering after it;
// 2 update on the update thread while the main thread renders.
enum eEngineMultiThreadStatus : int32_t {
  eEngineMultiThread_Off = 0,
  eEngineMultiThread_Sequential = 1,
  eEngineMultiThread_Parallel = 2,
};

enum eCoordSystemType : int32_t { eCoordSystem_LeftHanded = 0, eCoordSystem_RightHanded = 1 };

// Render flag bit 1: keep the bound render target instead of binding the
// back buffer.
enum eEngineRenderFlags : uint32_t { eEngineRender_Default = 0, eEngineRender_KeepRenderTarget = 1 };

// Input device kinds the application may register.
enum eEngineInputDevice : int32_t {
  eEngineInputDevice_Keyboard = 1,
  eEngineInputDevice_Mouse = 2,
  eEngineInputDevice_Pads = 3,
};

enum eAudioSpeakerConfig : int32_t { eAudioSpeakerConfig_Default = 1 };

enum eAudioDeviceResult : int32_t { eAudioDeviceResult_Failure = -1, eAudioDeviceResult_Success = 1 };

// The start-up record. The engine keeps a copy (in the render device) and
// hands copies out. window and instance are the windowing layer's opaque
// handles: the window is the one PostWindowMessage (WindowMessages.h)
// addresses.
struct SEngineParams {
  void* window;         // window to adopt; null = the engine creates one; afterwards the engine's window
  void* instance;       // filled by Initialize when null
  uint32_t reserved;    // not read by the engine
  const char* title;    // UTF-8 window title; null = "ORVD3DWnd"
  bool fixedSizeWindow; // true: no resizing, no maximise
  uint32_t width;       // back-buffer size; an adopted window overwrites it with its client size
  uint32_t height;
  uint32_t colourBits;  // carried unread
  uint32_t depthBits;   // carried unread
  bool fullScreen;
  bool wideScreen;      // read by the game for its aspect ratio
  bool flagA;           // carried unread
  bool flagB;           // carried unread
  uint32_t wordA;       // carried unread
  uint32_t verticalSync;  // carried unread by the engine
  uint32_t wordB;       // carried unread
};

// The audio start-up record.
struct SAudioParams {
  int32_t speakerConfig;         // eAudioSpeakerConfig
  uint32_t reserved;
  char globalSettingsFile[64];   // empty = "Media\Audio\XACTGlobalSettings.xgs"
  bool mute;
  uint32_t voices;
};

// ---- callback signatures (the last argument is the registered context)
using PFN_DeviceCreatedCallback = long (*)(void* device, const void* backBufferDesc, void* context);
using PFN_DeviceResetCallback = long (*)(void* device, const void* backBufferDesc, void* context);
using PFN_UpdateCallback = void (*)(double time, float elapsed, void* context);
using PFN_RenderCallback = void (*)(void* device, double time, float elapsed, void* context);
// Answers the message's result; setting *noFurtherProcessing stops the
// engine's own handling of the message.
using PFN_WindowMessageCallback = intptr_t (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                               bool* noFurtherProcessing, void* context);
using PFN_KeyboardCallback = void (*)(uint32_t key, bool keyDown, bool altDown, void* context);
using PFN_MouseCallback = void (*)(bool left, bool right, bool middle, bool side1, bool side2, int wheelDelta, int x,
                                   int y, void* context);
using PFN_DeviceLostCallback = void (*)(void* context);
using PFN_DeviceDestroyedCallback = void (*)(void* context);
using PFN_DeviceAcceptableCallback = bool (*)(const void* caps, uint32_t adapterFormat, uint32_t backBufferFormat,
                                              bool windowed, void* context);
using PFN_ModifyDeviceSettingsCallback = bool (*)(SDeviceSettings* settings, void* context);
using PFN_MainLoopCallback = void (*)(void* context);
using PFN_PostRenderCallback = void (*)(void* user);

}  // namespace ORV
