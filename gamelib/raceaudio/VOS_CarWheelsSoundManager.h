// VOS_CarWheelsSoundManager: the rolling, skidding, braking and landing
// sounds of one vehicle's two wheels. A wheel script names a sound library
// and gives, per terrain the bike can ride on, up to four wave forms that
// turn skid intensity and speed into gain and pitch. The player's bike
// uses the detailed model (rear wheel, gravel tail, brakes, wet roll,
// landings), the other bikes the cheap one (one table, the terrain of the
// highest priority under either wheel).
#pragma once

#include <cstdint>

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "gamelib/raceaudio/VOS_CarWheelsSound.h"
#include "orv/GVector.h"

class CKD_SoundComponent;
class CKD_SoundLib;
class CKD_WaveForm;

struct SKD_WheelScript {
  char szFileName[128];
  int32_t iTerrains = 0;
  int32_t iWaveforms = 0;
  float fMinDist = 1.0f, fMaxDist = 100.0f, fMinDistTV = 0.1f, fMaxDistTV = 100.0f;
  int32_t iBumpIndex = -1;
  float fWetRollAttenuator = 1.0f;
  SKD_WheelScript();
  static const SStructDesc* Desc();
};

class VOS_CarWheelsSoundManager {
 public:
  static constexpr int kTerrains = VOS_CarWheelsSound::kTerrains;
  static constexpr int kForms = VOS_CarWheelsSound::kForms;

  explicit VOS_CarWheelsSoundManager(const char* name = "Wheels");
  ~VOS_CarWheelsSoundManager();
  VOS_CarWheelsSoundManager(const VOS_CarWheelsSoundManager&) = delete;
  VOS_CarWheelsSoundManager& operator=(const VOS_CarWheelsSoundManager&) = delete;

  bool ReadScript(const char* script, bool showMissing);
  bool SetupSounds(const char* libraryName, bool showMissing);
  VOS_CarWheelsSoundManager* Clone() const;

  void SetWheelStatus(int wheel, int32_t terrain, float intensity, const ORV::GVector3& position, float brake,
                      float bump);
  void SetSpeed(float kmh) { m_fSpeedKmh = kmh; }
  void Process(const ORV::GVector3& position, const ORV::GVector3& velocity, uint32_t dtMs, bool force);

  void SetView(int32_t view);
  void SetActive(bool active);
  bool IsActive() const { return m_bActive; }
  void ActivateTVDistances(bool tv);
  void SetAttenuationMode(float wheels, float brake);
  void SetPaused(bool paused);
  void StopAll();
  void SetSoundsPriority(float priority);
  void SetOwner(CKD_SoundComponent* owner) { m_poOwner = owner; }
  void SetMasterAttenuation(float v) { m_fMasterAttenuation = v; }
  void SetBrakeReference(float v) { m_fBrakeReference = v; }
  float GetBrakeReference() const { return m_fBrakeReference; }

  const char* GetScriptName() const { return m_szScriptName; }
  VOS_CarWheelsSound* GetWheel(int i) const { return i == 0 || i == 1 ? m_apoWheels[i] : nullptr; }
  CKD_WaveForm* GetGravelWaveForm() const { return m_poGravel; }
  int32_t GetGravelRemaining() const { return m_iGravelRemaining; }
  int32_t GetGravelTimer() const { return m_iGravelTimer; }
  float GetPriority(int entry) const { return entry >= 0 && entry < kTerrains ? m_afPriority[entry] : 0.0f; }
  const SKD_WheelScript& GetScript() const { return m_oScript; }

 private:
  enum ESample : uint8_t { SAMPLE_OTHER, SAMPLE_GRAVEL, SAMPLE_BRAKES, SAMPLE_WET };
  // What a table runs its wave forms with: one wheel's, or the mix of both.
  struct WheelStatus {
    int32_t terrain = 0;
    float intensity = 0.0f;
    float brake = 0.0f;
  };
  static bool EntryHasForms(int entry) { return (entry >= 0 && entry <= 5) || (entry >= 16 && entry <= 19); }
  bool IsCurrent(int entry, int32_t terrain, const VOS_CarWheelsSound& table) const;
  ESample SampleOf(const CKD_WaveForm* form) const;
  void RunForm(CKD_WaveForm& form, ESample kind, const WheelStatus& wheel, const ORV::GVector3& source,
               uint32_t dtMs);
  void RunTable(int wheel, int32_t terrain, const WheelStatus& status, const ORV::GVector3& source, uint32_t dtMs,
                bool rewind);
  void GravelTail(uint32_t dtMs);
  void ProcessSimple(uint32_t dtMs);
  void ProcessComplex(uint32_t dtMs);
  void DisableAll();

  bool m_bActive = true;
  VOS_CarWheelsSound* m_apoWheels[2] = {};
  SKD_WheelScript m_oScript;
  SKD_WaveFormScript m_aScripts[kTerrains][kForms];
  // Each place's sample kind, by its sound's name, known once the sounds
  // are set up (the names are not compared every frame).
  ESample m_aeSamples[2][kTerrains][kForms] = {};
  float m_afPriority[kTerrains] = {};
  bool m_bSoundsSetUp = false;
  float m_fSpeedKmh = 0.0f;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
  char m_szName[128];
  char m_szScriptName[128];
  int32_t m_iView = 0;
  CKD_SoundLib* m_poLibrary = nullptr;
  float m_fWheelsAttenuation = 1.0f;
  CKD_WaveForm* m_poGravel = nullptr;
  int32_t m_iGravelTimer = 1000;
  int32_t m_iGravelRemaining = 0;
  float m_fGravelIntensity = 0.0f, m_fGravelSpeedFactor = 0.0f;
  CKD_SoundComponent* m_poOwner = nullptr;
  float m_fRange = 0.0f;
  bool m_bAudible = true, m_bNeedsSilencing = false, m_bPaused = false;
  float m_fBrakeReference = 0.0f;
  float m_fBrakeAttenuation = 1.0f;
  int32_t m_iElapsed = 0;
  float m_fLandingMute = 2000.0f;
  float m_fMasterAttenuation = 1.0f;
};
