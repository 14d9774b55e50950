// CKD_SoundComponent: the sounds of one vehicle. It reads the vehicle's
// sound script (which names the engine, wheel and collision scripts and
// holds the per-camera attenuations), obtains the engine sound, wheel
// sets and collision sounds from the race sound manager's slot tables, and drives them every
// frame from the vehicle's sound record and the race camera. The player's
// component also places the audio listener and sets the mixer's send gain.
// The sets belong to the manager; the component only points at them.
#pragma once

#include <cstdint>

#include "gamelib/files/StructScript.h"
#include "orv/GVector.h"

class CKD_EnvironmentSoundComponent;
class CKD_SoundManager;
class IKD_SoundVehicle;
class VOS_CarCollisionSoundsManager;
class VOS_CarEngineSound;
class VOS_CarWheelsSoundManager;
struct SKD_VehicleSoundState;

// The vehicle sound script: five script names and the attenuation columns.
struct SKD_VehicleSoundScript {
  char szEngineScript[128] = {};
  char szAIEngineScript[128] = {};
  char szWheelsScript[128] = {};
  char szAIWheelsScript[128] = {};
  char szCollisionsScript[128] = {};
  // Columns: back distant, back near, cockpit, bonnet (AI, collision,
  // engine, exhaust, wheels each), then TV, brakes and transmission.
  float fBackFarAIAttenuator = 0.5f, fBackFarCollisionAttenuator = 0.5f, fBackFarEngineAttenuator = 0.5f,
        fBackFarExhaustAttenuator = 0.5f, fBackFarWheelsAttenuator = 0.5f;
  float fBackNearAIAttenuator = 0.8f, fBackNearCollisionAttenuator = 0.8f, fBackNearEngineAttenuator = 0.8f,
        fBackNearExhaustAttenuator = 0.8f, fBackNearWheelsAttenuator = 0.8f;
  float fCockpitAIAttenuator = 1.0f, fCockpitCollisionAttenuator = 1.0f, fCockpitEngineAttenuator = 1.0f,
        fCockpitExhaustAttenuator = 1.0f, fCockpitWheelsAttenuator = 1.0f;
  float fBonnetAIAttenuator = 0.9f, fBonnetCollisionAttenuator = 0.9f, fBonnetEngineAttenuator = 0.9f,
        fBonnetExhaustAttenuator = 0.9f, fBonnetWheelsAttenuator = 0.9f;
  float fTVEngineAttenuator = 1.0f, fTVExhaustAttenuator = 1.0f, fTVWheelsAttenuator = 1.0f,
        fTVCollisionAttenuator = 1.0f;
  float fInternalBrakeAttenuator = 0.5f, fExternalBrakeAttenuator = 1.0f;
  float fInternalTransmissionAttenuator = 1.0f, fExternalTransmissionAttenuator = 0.5f;
  static const SStructDesc* Desc();
};

class CKD_SoundComponent {
 public:
  // Component view codes.
  enum EView { VIEW_NONE = 0, VIEW_CHASE = 1, VIEW_FAR = 2, VIEW_COCKPIT = 3, VIEW_BONNET = 4, VIEW_TV = 5,
               VIEW_RACE_CAMERA = 6, VIEW_RIDER_OFF = 7 };

  explicit CKD_SoundComponent(IKD_SoundVehicle* owner);
  CKD_SoundComponent(const CKD_SoundComponent&) = delete;
  CKD_SoundComponent& operator=(const CKD_SoundComponent&) = delete;

  bool LoadScripts(const char* script, const char* environmentScript, bool showMissing);
  bool ReadScripts(const char* script, bool showMissing);
  void SetupFromVehicle();
  // dt: three frame times (seconds) for round-robin components.
  void Update(float dt, int32_t phaseCounter);
  void Process(uint32_t dtMs);
  void UpdateView();
  void SetListenerVehicle(bool isListener, bool externalListener);
  void ActivateTVDistances(bool on);
  void SetPaused(bool paused);
  void StopSounds();
  void PostContacts();

  bool IsPlayer() const { return m_bIsPlayer; }
  bool IsListener() const { return m_bIsListener; }
  // The player's view has been applied to its sets (others: not yet).
  bool IsViewApplied() const { return m_bIsPlayer ? m_bIsOther : !m_bIsOther; }
  bool IsPaused() const { return m_bPaused; }
  bool IsSetUp() const { return m_bSetUp; }
  int32_t GetView() const { return m_iView; }
  float GetSpeedKmh() const;
  void SetMasterAttenuation(float v) { m_fMasterAttenuation = v; }
  float GetMasterAttenuation() const { return m_fMasterAttenuation; }
  IKD_SoundVehicle* GetOwner() const { return m_poOwner; }
  const SKD_VehicleSoundState& State() const;
  VOS_CarEngineSound* GetEngine() const { return m_poEngine; }
  VOS_CarWheelsSoundManager* GetWheels() const { return m_poWheels; }
  VOS_CarWheelsSoundManager* GetAIWheels() const { return m_poWheelsAI; }
  VOS_CarCollisionSoundsManager* GetCollisions() const { return m_poCollisions; }
  // The track's environment sounds while this is the player's vehicle (the
  // manager's; it attaches and takes them back).
  CKD_EnvironmentSoundComponent* GetEnvironment() const { return m_poEnvironment; }
  void SetEnvironment(CKD_EnvironmentSoundComponent* e) { m_poEnvironment = e; }
  const SKD_VehicleSoundScript& GetScript() const { return m_oScript; }
  const char* GetWheelScriptName() const { return m_oScript.szWheelsScript; }

  // The attenuation of the other vehicles, set by the player's view.
  static float GetOtherAttenuation();
  // Forgets the values shared by all components (a new race).
  static void ResetShared();

 private:
  void Place(const ORV::GVector3& p, const ORV::GVector3& e, uint32_t dtMs);

  IKD_SoundVehicle* m_poOwner;
  VOS_CarEngineSound* m_poEngine = nullptr;
  VOS_CarWheelsSoundManager* m_poWheels = nullptr;
  float m_afAirRamp[4] = {0.0f, 0.2f, 0.1f, 1.2f};
  VOS_CarWheelsSoundManager* m_poWheelsAI = nullptr;
  VOS_CarCollisionSoundsManager* m_poCollisions = nullptr;
  CKD_EnvironmentSoundComponent* m_poEnvironment = nullptr;
  int32_t m_iView = -1, m_iPreviousView = -1;
  // The player's view application this (other) vehicle took last.
  uint32_t m_uViewGeneration = 0;
  char m_szScriptName[128] = {};
  SKD_VehicleSoundScript m_oScript;
  bool m_bIsPlayer = false;
  bool m_bIsOther = false;
  bool m_bIsListener = false;
  bool m_bTVDistances = false;
  bool m_bPaused = false, m_bWasPaused = false;
  bool m_bHiddenPause = false;  // paused by the vehicle's hidden flag
  float m_afSuspension[2] = {0.0f, 0.0f}, m_afPreviousSuspension[2] = {0.0f, 0.0f};
  int32_t m_iTunnel = 0, m_iPreviousTunnel = 0;
  // The audio configuration's view kind (0 to 5) whose reverb the listener
  // last asked for; -1 before the first.
  int32_t m_iReverbKind = -1;
  int32_t m_iPhase;
  int32_t m_iWarmUpCount = 0, m_iWarmUpFrames = 5;
  bool m_bWet = false;
  float m_fMasterAttenuation = 1.0f;
  bool m_bSetUp = false;
  CKD_SoundManager* m_poManager = nullptr;
};
