// CKD_SoundManager: the race side of the audio, one per program. It loads
// the audio configuration ("sfx\AudioConfig.xml": mixer master volumes,
// reverb presets, tunnel attenuation), arbitrates between jukebox music and
// the track's ambience album, chooses each second which vehicles are heard
// at full level and runs their sound components. Its slot tables load each
// engine, wheel and collision script once and clone the result for further vehicles;
// it owns every object in them and frees them when the race's sounds are
// released. The race hands it the vehicles (IKD_SoundVehicle) and itself
// (IKD_SoundRace); everything runs on the update thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/raceaudio/CKD_VehicleLoudness.h"
#include "gamelib/vehicles/vehicle/CKD_GenericManager.h"

class CKD_AmbientSoundsManager;
class CKD_EnvironmentSoundComponent;
class CKD_SoundComponent;
class IKD_SoundRace;
class IKD_SoundVehicle;
class VOS_CarCollisionSoundsManager;
class VOS_CarEngineSound;
class VOS_CarWheelsSoundManager;

class CKD_SoundManager : public CKD_GenericManager {
 public:
  static constexpr int kMaxLevels = 27;
  static constexpr int kSlots = 30;
  static constexpr const char* kConfigPath = "sfx\\AudioConfig.xml";
  enum ELevel { LEVEL_NONE = -1, LEVEL_OFF = 0, LEVEL_NEAR = 1, LEVEL_FULL = 2 };
  enum ECategory { CAT_MUSIC = 0, CAT_SFX = 1, CAT_MENU = 2, CAT_ENVIRONMENT = 3, CAT_ENGINE = 4, CAT_EFFECTS = 5 };

  // The file of a bike's sound script from the database's name for it
  // ("engine_falco" -> "sfx\engine_falco.vss"); false when it does not fit.
  static bool VehicleScriptPath(const char* name, char* out, size_t capacity);

  static CKD_SoundManager* GetInstance();
  static CKD_SoundManager* PeekInstance() { return s_poInstance; }
  static void DestroyInstance();

  ~CKD_SoundManager() override;

  virtual void Arm();
  virtual void ReleaseVehicleSounds();
  // For each vehicle: its component's scripts (the database's sound-script
  // name), then loudness registration.
  virtual void LoadVehicleScripts(int32_t count, IKD_SoundVehicle* const* vehicles, const char* const* scripts,
                                  const char* environmentScript);
  virtual void StopAllSounds();
  virtual void Update(float dt, bool force);

  bool LoadAudioGeneralSettings(const char* path);
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  bool IsEnabled() const { return m_bEnabled; }
  static bool IsArmed() { return s_bArmed; }
  void Flush();
  void PostContacts();

  // The race's vehicles and services (null: none).
  void SetSoundVehicles(int32_t count, IKD_SoundVehicle* const* vehicles);
  void SetRace(IKD_SoundRace* race) { m_poRace = race; }
  IKD_SoundRace* GetRace() const { return m_poRace; }

  int32_t MusicMutex(int32_t usage);
  void AmbienceMutex(bool on);
  void MusicAmbienceMutex();
  int32_t GetMusicUsage() const { return m_iMusicUsage; }
  bool IsAmbienceOn() const { return m_bAmbienceOn; }
  CKD_AmbientSoundsManager* LoadAmbienceSoundsManager(int32_t song, bool report);
  CKD_AmbientSoundsManager* GetAmbience() const { return m_poAmbience; }
  // Stops the ambience; it starts again on its own while it stays asked for.
  void ResetAmbience();
  // The song the next music command prefers (a team's anthem), -1 none.
  void SetMusicEntry(int32_t song) { m_iMusicEntry = song; }

  void SetTunnelAttenuationMode(int32_t mode);
  int32_t GetTunnelState() const { return m_iTunnelState; }
  float GetTunnelAttenuation() const { return m_fTunnelAttenuation; }
  int32_t GetReverbPreset(int32_t viewKind) const;
  void DuckMusic(bool duck);
  static void SetRaceSoundCategoriesEnabled(bool enabled);
  static void SetMusicCategoryEnabled(bool enabled);

  // Slot tables: the loaded object for a script, or a clone of it; null on
  // failure or a full table.
  VOS_CarEngineSound* CloneEngine(const char* script, bool showMissing);
  VOS_CarWheelsSoundManager* CloneWheels(const char* script, bool showMissing);
  VOS_CarCollisionSoundsManager* CloneCollisions(const char* script, bool showMissing);
  // The track's environment sounds, loaded once per race (a second player
  // finds the one slot taken: null).
  CKD_EnvironmentSoundComponent* LoadEnvironment(const char* script, bool showMissing);
  CKD_EnvironmentSoundComponent* GetEnvironment() const { return m_poEnvironment; }

  int32_t GetLevel(int index) const { return index >= 0 && index < kMaxLevels ? m_aiLevels[index] : LEVEL_NONE; }
  VOS_CarEngineSound* GetEngineSlot(int i) const { return i >= 0 && i < kSlots ? m_apoEngines[i] : nullptr; }
  VOS_CarWheelsSoundManager* GetWheelSlot(int i) const { return i >= 0 && i < kSlots ? m_apoWheels[i] : nullptr; }
  VOS_CarCollisionSoundsManager* GetCollisionSlot(int i) const {
    return i >= 0 && i < kSlots ? m_apoCollisions[i] : nullptr;
  }
  CKD_VehicleLoudness& Loudness() { return m_oLoudness; }

 private:
  CKD_SoundManager() = default;
  CKD_SoundComponent* ComponentAt(int index) const;
  void ChooseLevels();
  void ApplyLevels();

  bool m_bEnabled = false;
  int32_t m_aiLevels[kMaxLevels] = {};
  int32_t m_aiPreviousLevels[kMaxLevels] = {};
  float m_fLevelTimer = 2.0f;
  int32_t m_aiReverb[6] = {};
  int32_t m_iPreviousTunnelState = -1;
  int32_t m_iTunnelState = 0;
  float m_fTunnelAttenuation = 1.0f;
  VOS_CarEngineSound* m_apoEngines[kSlots] = {};
  VOS_CarWheelsSoundManager* m_apoWheels[kSlots] = {};
  VOS_CarCollisionSoundsManager* m_apoCollisions[kSlots] = {};
  CKD_VehicleLoudness m_oLoudness;
  CKD_AmbientSoundsManager* m_poAmbience = nullptr;
  CKD_EnvironmentSoundComponent* m_poEnvironment = nullptr;
  int32_t m_iUpdatePhase = 0;
  float m_fSavedMusicAttenuator = 1.0f;
  bool m_bMusicDucked = false;
  int32_t m_iMusicUsage = -1;
  bool m_bAmbienceOn = false;
  int32_t m_iMusicEntry = -1;
  IKD_SoundRace* m_poRace = nullptr;
  int32_t m_iSoundVehicles = 0;
  IKD_SoundVehicle* const* m_ppSoundVehicles = nullptr;

  static CKD_SoundManager* s_poInstance;
  static bool s_bArmed;
};
