// The settings library's C interface, used by the launcher and the game
// module, and the game settings record it keeps.
#pragma once

#include <cstdint>

#include "Setupbox/SetupboxExport.h"

// One account text: 50 characters at most, zero-terminated and zero-padded
// to 51 bytes, then the coded flag. Coding complements all 51 text bytes and
// the flag; decoding is the same operation.
struct SCodedText {
  char m_szText[51];
  uint8_t m_bCoded;
};

// The game settings record, stored as "Settings.dat" byte for byte.
struct SGameSettings {
  uint32_t Fog;
  uint32_t DepthOfField;
  uint32_t WetEffects;
  uint32_t Bloom;
  uint32_t DynamicShadows;
  uint32_t Particles;
  uint32_t MotionBlur;
  uint32_t Reserved;
  uint32_t HiResTextures;
  SCodedText OnlineId;
  SCodedText OnlineEmail;
  SCodedText OnlinePassword;
};
static_assert(sizeof(SCodedText) == 52, "stored layout");
static_assert(sizeof(SGameSettings) == 192, "stored layout");

// Results of ShowConfigurationDialog.
enum : int32_t { SETUPBOX_CONFIRMED = 1, SETUPBOX_EXIT = 2 };

extern "C" {
SBX_API int32_t ShowConfigurationDialog();
SBX_API SGameSettings* GetGameSettingsStruct();
SBX_API bool GetLanguageID(uint32_t* id);
SBX_API bool GetSpeakersConfiguration(uint32_t* config);
SBX_API bool GetApplicationDataPath(char** buffer, uint32_t* length);
SBX_API bool GetVideoDeviceID(uint32_t* id);
SBX_API bool GetVideoDeviceResolution(uint32_t* width, uint32_t* height);
SBX_API bool GetVideoDeviceRefreshRate(uint32_t* rate);
SBX_API bool GetVideoVSyncState(uint32_t* state);
SBX_API bool GetVideoWindowedState(uint32_t* state);
SBX_API bool GetVideoWideScreenState(uint32_t* state);
SBX_API bool GetVideoMultiSampleQuality(uint32_t* quality);
SBX_API bool GetAudioHWAcceleration(uint32_t* state);
SBX_API bool GetAudioMute(uint32_t* state);
SBX_API bool GetAudioReverb(uint32_t* state);
SBX_API bool GetAudioFast3D(uint32_t* state);
SBX_API bool GetAudioVoices(uint32_t* voices);
SBX_API bool CheckForModulePresence(const char* fileName);
SBX_API bool CheckForLoadedModules(uint32_t processId, char* moduleList);

// Where the library's messages go. By default they are shown to the player
// (on standard error when no display is available); tests catch them here.
typedef void (*SetupboxMessageHook)(const char* caption, const char* text);
SBX_API void SetupboxSetMessageHook(SetupboxMessageHook hook);
}
