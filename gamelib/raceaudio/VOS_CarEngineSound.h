// VOS_CarEngineSound: the engine and exhaust of one vehicle. An engine
// script names a sound library and up to twelve wave forms, each a looping
// sample whose gain and pitch follow rpm and load; a second library, the
// car kit, gives one-shot exhaust pops and gear shifts. The script may add
// a gearbox whine and an exhaust backfire. The vehicle's sound component
// feeds rpm, torque and gear every frame and calls Process with the source
// position. The first vehicle naming a script loads it; the others get
// clones that share the libraries (the race sound manager's slot tables).
#pragma once

#include <cstdint>

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "orv/GVector.h"

class CKD_BackFireSound;
class CKD_Sound;
class CKD_SoundComponent;
class CKD_SoundLib;
class CKD_WaveForm;
class VOS_TransmissionSound;

// The main structure of an engine script.
struct SKD_EngineScript {
  char szFileName[128];
  char szCarKitFileName[128];
  int32_t uiMinRpm = 500, uiMaxRpm = 5000, uiWaveForms = 0;
  float fMinDist = 1.0f, fMaxDist = 50.0f, fMinDistTV = 50.0f, fMaxDistTV = 150.0f;
  float fMinDistAI = -1.0f, fMaxDistAI = -1.0f;  // negative: the normal distances
  float fOverRevPercent = 0.1f;
  int32_t iTransmissionWaveforms = 0;
  uint8_t bTransmissionActive = 0, bOscillatorActive = 0;
  int32_t iOscillatorPeriod = 1000;
  float fOscillatorAmplitude = 1.0f;
  int32_t iEngineRPMDivisor = 50;
  float fNegTorqueWeight = 1.0f;
  uint8_t bHasBackfire = 0;
  SKD_EngineScript();
  static const SStructDesc* Desc();
};

// The backfire structure, defaults being the backfire's construction values.
struct SKD_BackFireScript {
  float fMinGain = 0.3f, fMaxGain = 1.0f, fMinDuration = 0.5f, fMaxDuration = 30.0f;
  float fAccumulatorTreshold = 100.0f, fReleaseTreshold = -15.0f, fDeactivationTreshold = 10.0f;
  float fTimeTreshold = 1.0f, fMaxTimeValue = 7.0f, fFadeTime = 1.0f;
  int32_t iSampleIndex = 0;
  static const SStructDesc* Desc();
};

class VOS_CarEngineSound {
 public:
  static constexpr int kMaxWaveForms = 12;
  static constexpr int kMaxSounds = 20;
  static constexpr int kMaxExhausts = 5;

  explicit VOS_CarEngineSound(const char* name = "Engine");
  ~VOS_CarEngineSound();
  VOS_CarEngineSound(const VOS_CarEngineSound&) = delete;
  VOS_CarEngineSound& operator=(const VOS_CarEngineSound&) = delete;

  bool ReadScript(const char* script, bool showMissing);
  bool SetupSounds(const char* libraryName, bool showMissing);
  bool SetupCarKitSounds(const char* libraryName, bool showMissing);
  // A new engine with the same script values and new instances from the
  // shared libraries; null when its sounds cannot be set up.
  VOS_CarEngineSound* Clone() const;

  void SetRpm(int32_t value);
  void SetTorque(float value);
  void SetGear(int32_t gear, bool isPlayer);
  void SetPosVel(const ORV::GVector3& position, const ORV::GVector3& velocity);
  void Process(const ORV::GVector3& position, const ORV::GVector3& velocity, uint32_t dtMs, bool force);
  void PlayExhaustPop();

  void SetMaxTorque(float v);
  void SetMinTorque(float v);
  void SetPhysicalRpmRange(int32_t minRpm, int32_t maxRpm) {
    m_iPhysMinRpm = minRpm;
    m_iPhysMaxRpm = maxRpm;
  }
  void SetView(int32_t view);
  void SetDistances(bool tv);
  void SetAttenuationMode(float engine, float exhaust, float transmission);
  void SetActive(bool active);
  void SetPaused(bool paused);
  void SetSoundsPriority(float priority);
  void SetOwner(CKD_SoundComponent* owner) { m_poOwner = owner; }
  void SetMasterAttenuation(float v) { m_fMasterAttenuation = v; }
  void SetSpeed(float kmh) { m_fSpeedKmh = kmh; }

  CKD_WaveForm* GetWaveForm(int index) const;
  int32_t GetWaveFormCount() const { return m_oScript.uiWaveForms; }
  CKD_Sound* GetSound(int slot) const { return slot >= 0 && slot < kMaxSounds ? m_apoSounds[slot] : nullptr; }
  const char* GetScriptName() const { return m_szScriptName; }
  const SKD_EngineScript& GetScript() const { return m_oScript; }
  int32_t GetRpm() const { return m_iRpm; }
  int32_t GetGear() const { return m_iGear; }
  float GetTorque() const { return m_fTorque; }
  float GetTorqueInGear() const { return m_fTorqueInGear; }
  float GetMaxTorque() const { return m_fMaxTorque; }
  float GetMinTorque() const { return m_fMinTorque; }
  float GetSpeedKmh() const { return m_fSpeedKmh; }
  const ORV::GVector3& GetPosition() const { return m_vPosition; }
  const ORV::GVector3& GetVelocity() const { return m_vVelocity; }
  bool IsAudible() const { return m_bAudible; }
  bool IsActive() const { return m_bActive; }
  float GetRange() const { return m_fRange; }
  int32_t GetExhaustCount() const { return m_iExhaustCount; }
  // Gear-shift sound slots: up, down, up under load, down under load.
  int32_t GetShiftSlot(int which) const { return which >= 0 && which < 4 ? m_aiShift[which] : -1; }
  // The slot of the last shift sound started (-1 none).
  int32_t GetLastShiftSlot() const { return m_iLastShift; }
  VOS_TransmissionSound* GetTransmission() const { return m_poTransmission; }
  CKD_BackFireSound* GetBackFire() const { return m_poBackFire; }

 private:
  int32_t AppendSound(CKD_Sound* sound);
  void PlaceAndPlay(int32_t slot);
  void ApplyDistances(float minDist, float maxDist);
  // An exhaust-pop or gear-shift slot of the car kit.
  bool IsOneShotSlot(int32_t slot) const;
  bool IsPlayerOwner() const;
  bool IsListenerOwner() const;
  bool OwnerViewApplied() const;

  SKD_EngineScript m_oScript;
  SKD_BackFireScript m_oBackFireScript;
  SKD_WaveFormScript m_aWaveScripts[kMaxWaveForms];
  SKD_WaveFormScript m_aTransmissionScripts[3];
  int32_t m_iTransmissionForms = 0;
  int32_t m_iPhysMinRpm = 500, m_iPhysMaxRpm = 5000;
  bool m_bActive = true;
  bool m_bSoundsSetUp = false;
  bool m_bCarKitLoaded = false;
  CKD_Sound* m_apoSounds[kMaxSounds] = {};
  int32_t m_iSounds = 0;
  int32_t m_iFirstCarKit = -1;
  CKD_WaveForm* m_apoWaveForms[kMaxWaveForms] = {};
  char m_szName[128];
  char m_szScriptName[128];
  int32_t m_iRpm = 1000;
  int32_t m_iGear = 0, m_iPreviousGear = 0;
  int32_t m_iView = 0;
  CKD_SoundLib* m_poLibrary = nullptr;
  CKD_SoundLib* m_poCarKit = nullptr;
  float m_fTorque = 0.0f, m_fTorqueInGear = 0.0f;
  float m_fMaxTorque = 100.0f, m_fMinTorque = 0.0f;
  int32_t m_aiExhaust[kMaxExhausts] = {-1, -1, -1, -1, -1};
  int32_t m_iExhaustCount = 0;
  int32_t m_aiShift[4] = {-1, -1, -1, -1};
  int32_t m_iLastShift = -1;
  CKD_BackFireSound* m_poBackFire = nullptr;
  float m_fEngineAttenuation = 1.0f, m_fExhaustAttenuation = 1.0f, m_fTransmissionAttenuation = 1.0f;
  CKD_SoundComponent* m_poOwner = nullptr;
  float m_fRange = 100.0f;
  bool m_bAudible = true, m_bWasAudible = false, m_bNeedsSilencing = false, m_bPaused = false;
  float m_fSpeedKmh = 0.0f;
  int32_t m_iRandomState;
  VOS_TransmissionSound* m_poTransmission = nullptr;
  float m_fMasterAttenuation = 1.0f;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
};
