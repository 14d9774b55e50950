// CKD_3DCockpit: the first-person cockpit of the human rider's bike. It
// takes the parts of a cockpit model by their dummy names (chassis,
// handlebar, throttle grip, clutch and brake levers, screen, gauges, the
// two needles, up to 81 digit segments and 60 rev-bar elements) into its
// 156 part slots, builds the instruments over them and drives everything
// from its bike each frame: instruments, the clutch lever through a down
// shift, the smoothed throttle grip and the brake lever that holds at half
// travel while braking hard. The root follows the bike with the onboard
// camera's shake added.
//
// Matrices and visibility reach the scene objects at the synchronisation
// point through the cockpit's job (CCockpitSyncThread). The gloved hands
// are the preloaded hands' two skinned models, hung in place of the hand
// dummies and dressed in the rider's glove set; their players shift,
// throttle and brake on the same timing as the levers and the grip.
#pragma once

#include <cstdint>
#include <string>

#include "gamelib/racerender/cockpit/SKD_CockpitInputs.h"
#include "orv/GMatrix.h"

class CKD_3DNeedle;
class CKD_Digital3DDisplay;
class CKD_RPM_DigitalBar;
class CCockpitSyncThread;

namespace ORV {
class CAnimation;
class CKD_SkelAnimPlayer;
class CObject3d;
class CWorld;
class ITexture;
}  // namespace ORV

// The names a rider's cockpit is loaded by.
struct SKD_CockpitModel {
  const char* m_pCockpitModel = "";  // the archive "Cockpit\<name>.bin"
  const char* m_pRootName = "";      // the cockpit model's root object
  int32_t m_iGlove = 0;              // the hands archive "Cockpit\Hands<nn>.bin"
};

class CKD_3DCockpit {
 public:
  enum { kSlots = 156, kFirstDigitSlot = 10, kLastDigitSlot = 90, kFirstBarSlot = 91, kBarElements = 60 };
  enum {
    kSlotChassis = 0, kSlotHandle, kSlotThrottle, kSlotClutch, kSlotBrake, kSlotGlass, kSlotDisplay, kSlotGauge,
    kSlotSpeedNeedle, kSlotRevNeedle
  };

  CKD_3DCockpit();
  ~CKD_3DCockpit();
  CKD_3DCockpit(const CKD_3DCockpit&) = delete;
  CKD_3DCockpit& operator=(const CKD_3DCockpit&) = delete;

  // The qualifier of a root name: its last n characters, n being the
  // position of the first '@' ("" without one).
  static std::string QualifierOf(const char* rootName);

  // The race world the cockpit is loaded into (only a race world is).
  void SetWorld(ORV::CWorld* world) { m_pWorld = world; }
  ORV::CWorld* GetWorld() const { return m_pWorld; }
  // Loads the cockpit archive and the hands' textures into the world
  // through the race resources, finds the root, widens its bounds three
  // times and sets the parts up; false (nothing set up) without a race
  // world or a root.
  bool Load(const SKD_CockpitModel& model);
  int32_t GetCockpitArchive() const { return m_iCockpitArchive; }
  int32_t GetHandsArchive() const { return m_iHandsArchive; }
  ORV::CObject3d* GetRoot() const { return m_pRoot; }

  // Finds the named object under root into slot; null when it is missing or
  // the slot is out of range (nothing stored then). A filled slot is
  // reported and replaced.
  ORV::CObject3d* SetPartModel(const char* name, int32_t slot, ORV::CObject3d* root, uint8_t flag);
  // Fills the slots and builds the instruments from the dummies under root.
  void SetupParts(const char* qualifier, ORV::CObject3d* root);
  // The bike (null: none); the instruments read its readings.
  void BindVehicle(const SKD_CockpitInputs* inputs);
  void SetActive(bool active);
  // At the race's start or restart: the next shown frame is a new
  // activation, the needles read their ranges, the shake starts over.
  void Activate();
  // The hands' animation lengths in seconds (0: that animation is absent).
  // Load sets them from the hands' animations.
  void SetHandAnimations(float shift, float throttle, float brake);
  // The left (0) or right (1) glove; null for any other index or when the
  // hands are not loaded.
  ORV::CObject3d* GetGlove(int32_t index) const { return index == 0 || index == 1 ? m_apGloves[index] : nullptr; }
  ORV::CKD_SkelAnimPlayer* GetHandPlayer(int32_t index) const {
    return index == 0 || index == 1 ? m_apHandPlayers[index] : nullptr;
  }
  // Puts the hand model's own glove pictures back on both gloves.
  void RestoreGloveTextures();
  void Update(float dt);
  void FollowBike(float steerRadians);
  void UpdateShake(float dt, const SKD_CockpitShake* shake);
  void SetVisible(bool visible);
  void ApplyVisibility(bool changed, bool visible);
  // Writes the five matrices into their parts (the job does, at the sync
  // point).
  void ApplyMatrices();
  // The cockpit's job (CCockpitSyncThread) in its race world; Load
  // registers it, Release removes it.
  void RegisterRenderJobs();
  void UnregisterRenderJobs();
  CCockpitSyncThread* GetRenderJob() const { return m_pJob; }
  // Gives every part back and frees the instruments.
  void Release();

  // ---- inspection
  ORV::CObject3d* GetPart(int32_t slot) const { return slot >= 0 && slot < kSlots ? m_apParts[slot] : nullptr; }
  uint8_t GetPartFlag(int32_t slot) const { return slot >= 0 && slot < kSlots ? m_auFlags[slot] : 0; }
  bool IsActive() const { return m_bActive != 0; }
  const SKD_CockpitInputs* GetInputs() const { return m_pInputs; }
  const uint8_t* GetActiveFlag() const { return &m_bActive; }
  CKD_RPM_DigitalBar* GetBar() const { return m_pBar; }
  CKD_3DNeedle* GetRevNeedle() const { return m_pRevNeedle; }
  CKD_3DNeedle* GetSpeedNeedle() const { return m_pSpeedNeedle; }
  CKD_Digital3DDisplay* GetSpeedDisplay() const { return m_pSpeedDisplay; }
  CKD_Digital3DDisplay* GetGearDisplay() const { return m_pGearDisplay; }
  CKD_Digital3DDisplay* GetRevDisplay() const { return m_pRevDisplay; }
  const ORV::GMatrix& GetRootMatrix() const { return m_mRoot; }
  const ORV::GMatrix& GetHandleMatrix() const { return m_mHandle; }
  const ORV::GMatrix& GetClutchMatrix() const { return m_mClutch; }
  const ORV::GMatrix& GetBrakeMatrix() const { return m_mBrake; }
  const ORV::GMatrix& GetThrottleMatrix() const { return m_mThrottle; }
  const ORV::GVector3& GetShakeOffset() const { return m_vShake; }
  float GetSmoothedThrottle() const { return m_fThrottleSmooth; }
  float GetEffectiveThrottle() const { return m_fThrottleUsed; }
  float GetBrakeTime() const { return m_fBrakeTime; }
  float GetShiftTime() const { return m_fShiftTime; }
  int32_t GetLastGear() const { return m_iLastGear; }

 private:
  void FindGloveTextures(int32_t glove);
  void SetupGloves(const char* qualifier);
  void SetupHandPlayers();
  void UpdateShown(float dt);
  void UpdateHands();
  void ReleaseHands();

  ORV::GMatrix m_mRoot{ORV::IdentityFlag}, m_mHandle{ORV::IdentityFlag}, m_mClutch{ORV::IdentityFlag},
      m_mBrake{ORV::IdentityFlag}, m_mThrottle{ORV::IdentityFlag};
  ORV::CObject3d* m_pRoot = nullptr;
  ORV::CObject3d* m_apParts[kSlots] = {};
  uint8_t m_auFlags[kSlots];
  CKD_RPM_DigitalBar* m_pBar = nullptr;
  CKD_3DNeedle* m_pRevNeedle = nullptr;
  CKD_3DNeedle* m_pSpeedNeedle = nullptr;
  CKD_Digital3DDisplay* m_pSpeedDisplay = nullptr;
  CKD_Digital3DDisplay* m_pGearDisplay = nullptr;
  CKD_Digital3DDisplay* m_pRevDisplay = nullptr;
  ORV::GMatrix m_mHandleRest{ORV::IdentityFlag};
  ORV::GVector3 m_vHandlePivot{0, 0, 0};
  ORV::GVector3 m_vShake{0, 0, 0};
  ORV::GMatrix m_mClutchRest{ORV::IdentityFlag}, m_mBrakeRest{ORV::IdentityFlag}, m_mThrottleRest{ORV::IdentityFlag};
  float m_fShiftLength = 0.0f, m_fThrottleLength = 0.0f, m_fBrakeLength = 0.0f;
  float m_fShiftTime = 0.0f;
  float m_fThrottleSmooth = 0.0f;
  float m_fThrottleUsed = 0.0f;
  int32_t m_iLastGear = 0;
  float m_fBrakeTime = 0.0f;
  uint8_t m_bActive = 1;
  float m_fShakeLevel = 0.0f, m_fShakeTime = 0.0f;
  const SKD_CockpitInputs* m_pInputs = nullptr;
  ORV::CWorld* m_pWorld = nullptr;
  int32_t m_iCockpitArchive = 0;
  int32_t m_iHandsArchive = 0;
  CCockpitSyncThread* m_pJob = nullptr;
  // The hands: gloves and the dummies they stand in for (held while the
  // gloves hang in their place), the players and their animations, the
  // rider's glove pictures and the hand model's own (held).
  ORV::CObject3d* m_apGloves[2] = {};
  ORV::CObject3d* m_apHandDummies[2] = {};
  ORV::GMatrix m_amGloveRest[2] = {ORV::GMatrix(ORV::IdentityFlag), ORV::GMatrix(ORV::IdentityFlag)};
  bool m_bGlovesHung = false;
  ORV::CKD_SkelAnimPlayer* m_apHandPlayers[2] = {};
  ORV::CAnimation* m_pShiftAnimation = nullptr;
  ORV::CAnimation* m_pThrottleAnimation = nullptr;
  ORV::CAnimation* m_pBrakeAnimation = nullptr;
  ORV::ITexture* m_apGloveTextures[3] = {};
  ORV::ITexture* m_apOwnGloveTextures[3] = {};
};
