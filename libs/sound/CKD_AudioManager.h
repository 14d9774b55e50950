// CKD_AudioManager: the sound library's root, one per process. It owns the
// mixer, up to 20 reference-counted sound libraries, up to 30 album players
// and the jukebox, and decides once whether audio exists: without an engine
// audio device, or with a muted one, the whole library runs in no-audio
// mode, where nearly every operation returns at once with null or 0 and the
// game goes on silently. Everything runs on the update thread.
#pragma once

#include <cstdint>

class CKD_Mixer;
class CKD_SoundLib;
class CKD_StreamPlayer;
class CKD_JukeBox;
class IKD_SoundFileServices;

namespace ORV {
class CEngine;
class IAudioDevice;
class ISoundListener;
}  // namespace ORV

class CKD_AudioManager {
 public:
  static constexpr int kMaxSoundLibs = 20;
  static constexpr int kMaxStreamPlayers = 30;
  static constexpr int kAudioOn = 16;
  static constexpr const char* kJukeBoxPath = "Music\\JukeBox.xml";
  // The library name sound scripts use for "none" (any letter case).
  static constexpr const char* kNoLibraryName = "Invalidname!";

  // Starts the library on the engine's audio device (none: no-audio mode).
  // Answers 16, or 0 in no-audio mode. A later call builds nothing and
  // answers as the first did.
  static int InitManager(ORV::CEngine* engine, bool report);
  static int InitManager(ORV::IAudioDevice* device, bool report);
  static CKD_AudioManager* GetInstance() { return s_poInstance; }
  // Frees the manager and everything it owns, at process end (and between
  // tests); the no-audio decision is taken again by the next InitManager.
  static void Shutdown();
  static bool IsNoAudio() { return s_bNoAudio; }
  // The engine audio device taken at initialisation (null without one).
  static ORV::IAudioDevice* GetDevice() { return s_poDevice; }
  // The game's file services (RAM drive); null until installed.
  static void SetFileServices(IKD_SoundFileServices* services) { s_poFiles = services; }
  static IKD_SoundFileServices* GetFileServices() { return s_poFiles; }
  // An update with 0 elapsed milliseconds (loops that wait for a stream).
  static void PumpUpdate();

  CKD_Mixer* CreateMixer();
  CKD_Mixer* GetMixer() const { return m_poMixer; }
  ORV::ISoundListener* GetListener() const;
  void SetSpeakerConfig(int32_t config);
  // The room the listener hears (CKD_ReverbPresets; 0 none), its wet share
  // scaled by the mixer's send gain. Reaches the device only when preset or
  // send gain changed; an unknown preset is reported and heard as none.
  // Nothing in no-audio mode.
  void SetReverbPreset(int32_t preset);
  int32_t GetReverbPreset() const { return m_iReverbPreset; }

  // Name normalised to ".xml"; a loaded library gains a reference.
  CKD_SoundLib* CreateSoundLib(const char* name, bool report, bool deferLoad, int unused = 0);
  void DestroySoundLib(CKD_SoundLib* lib);
  CKD_SoundLib* FindSoundLib(const char* name) const;
  int GetSoundLibRefCount(int slot) const;
  int GetSoundLibCount() const { return m_iSoundLibs; }

  // One player, loading the album when a path is given.
  CKD_StreamPlayer* CreateStreamPlayers(const char* albumPath);
  CKD_StreamPlayer* GetAlbum(int index);
  CKD_StreamPlayer* GetActiveAlbum() const;
  CKD_StreamPlayer* GetStreamPlayer(int index) const;
  void DestroyStreamPlayer(CKD_StreamPlayer* player);
  int GetStreamPlayerCount() const { return m_iStreamPlayers; }

  // Created, and "Music\JukeBox.xml" loaded, on first use.
  CKD_JukeBox* GetJukeBox();
  void Update(uint32_t elapsedMs);

  // Flags other parts of the game write (music off, ambience on).
  void SetMusicOff(uint8_t off) { m_uMusicOff = off; }
  uint8_t GetMusicOff() const { return m_uMusicOff; }
  void SetAmbience(bool on) { m_bAmbience = on; }
  bool GetAmbience() const { return m_bAmbience; }

 private:
  CKD_AudioManager();
  ~CKD_AudioManager();
  CKD_AudioManager(const CKD_AudioManager&) = delete;
  CKD_AudioManager& operator=(const CKD_AudioManager&) = delete;
  void FreeSoundLibSlot(int slot);

  CKD_Mixer* m_poMixer = nullptr;
  CKD_SoundLib* m_apoSoundLibs[kMaxSoundLibs] = {};
  int32_t m_aiSoundLibRefs[kMaxSoundLibs] = {};
  CKD_StreamPlayer* m_apoPlayers[kMaxStreamPlayers] = {};
  int32_t m_iSoundLibs = 0;
  int32_t m_iStreamPlayers = 0;
  CKD_JukeBox* m_poJukeBox = nullptr;
  uint8_t m_uMusicOff = 0;
  bool m_bAmbience = false;
  int32_t m_iReverbPreset = 0;
  float m_fReverbSendGain = 1.0f;

  static CKD_AudioManager* s_poInstance;
  static ORV::IAudioDevice* s_poDevice;
  static IKD_SoundFileServices* s_poFiles;
  static bool s_bNoAudio;
};
