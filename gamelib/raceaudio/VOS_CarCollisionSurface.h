// VOS_CarCollisionSurface: the impact and scrape sounds of one contact kind
// of a vehicle (tarmac, wall, another bike...). It holds up to three
// impact samples of rising strength and one looping scrape, and the ranges
// that turn an event's strength or sliding speed into gain and pitch. The
// collision manager sets its status for the frame an event lands on it;
// its Process plays the impact once, keeps the scrape going while grazing
// events come and stops it 300 ms after the last one.
#pragma once

#include <cstdint>

#include "gamelib/files/StructScript.h"
#include "orv/GVector.h"

class CKD_Sound3D;

// One surface structure of a collision script (24 keys).
struct SKD_CollisionSurfaceScript {
  char m_szName[128] = {};
  int32_t m_iKind = 0;
  int32_t m_iSampleIndexImpact = 0;
  int32_t m_iSampleIndexImpactMed = 0;
  int32_t m_iSampleIndexImpactHard = 0;
  int32_t m_iSampleIndexScratch = 0;
  float m_fSoilLow = 0.1f, m_fSoilHigh = 0.8f;
  float m_fMinGainImpact = 0.0f, m_fMaxGainImpact = 0.0f;
  float m_fMinGainScratch = 0.0f, m_fMaxGainScratch = 0.0f;
  float m_fMinFreqImpact = 0.0f, m_fMaxFreqImpact = 0.0f;
  float m_fMinFreqScratch = 0.0f, m_fMaxFreqScratch = 0.0f;
  float m_fMinGainImpactInput = 0.0f, m_fMaxGainImpactInput = 0.0f;
  float m_fMinGainScratchInput = 0.0f, m_fMaxGainScratchInput = 0.0f;
  float m_fMinFreqImpactInput = 0.0f, m_fMaxFreqImpactInput = 0.0f;
  float m_fMinFreqScratchInput = 0.0f, m_fMaxFreqScratchInput = 0.0f;
  static const SStructDesc* Desc();
};

class VOS_CarCollisionSurface {
 public:
  enum EStatus { STATUS_IDLE = 0, STATUS_IMPACT = 1, STATUS_SCRATCH = 2 };
  enum ESlot { SLOT_LIGHT = 0, SLOT_MEDIUM = 1, SLOT_HARD = 2 };
  static constexpr int32_t kScratchTimeoutMs = 300;

  VOS_CarCollisionSurface() = default;
  // Gives the instances back to their templates.
  ~VOS_CarCollisionSurface();
  VOS_CarCollisionSurface(const VOS_CarCollisionSurface&) = delete;
  VOS_CarCollisionSurface& operator=(const VOS_CarCollisionSurface&) = delete;

  void SetStatus(int32_t status);
  int32_t GetStatus() const { return m_iStatus; }
  // Impacts play once, the scrape loops. A sound already in the place is
  // given back first.
  void SetSound(CKD_Sound3D* sound, bool isScratch, int slot);
  CKD_Sound3D* GetImpact(int slot) const { return slot >= 0 && slot < 3 ? m_apoImpact[slot] : nullptr; }
  CKD_Sound3D* GetScratch() const { return m_poScratch; }
  void SetRecord(const SKD_CollisionSurfaceScript& r) { m_oRecord = r; }
  const SKD_CollisionSurfaceScript& GetRecord() const { return m_oRecord; }
  void Process(uint32_t dtMs);

  void SetGainInput(float v) { m_fGainInput = v; }
  void SetFreqInput(float v) { m_fFreqInput = v; }
  float GetGainInput() const { return m_fGainInput; }
  float GetFreqInput() const { return m_fFreqInput; }
  void SetPosition(const ORV::GVector3& p) { m_vPosition = p; }
  void SetVelocity(const ORV::GVector3& v) { m_vVelocity = v; }
  const ORV::GVector3& GetPosition() const { return m_vPosition; }
  void SetAttenuation(float v) { m_fAttenuation = v; }
  void SetMasterAttenuation(float v) { m_fMasterAttenuation = v; }
  bool IsActive() const { return m_bActive; }

  // Stops the light impact and the scrape (the sounds a pause or silence
  // cuts); the medium and hard impacts end on their own.
  void StopMain();
  void SetPriority(float priority);
  void SetDistances(float minDist, float maxDist);
  // Copies the inputs, place, timers and attenuation of another surface.
  void CopyStateFrom(const VOS_CarCollisionSurface& o);

 private:
  // Gain and pitch of one range pair; false below the input's lower end.
  static bool Map(float input, float minIn, float maxIn, float minOut, float maxOut, float* out);
  void Place(CKD_Sound3D& s, float gain, float freq);

  CKD_Sound3D* m_apoImpact[3] = {};
  CKD_Sound3D* m_poScratch = nullptr;
  SKD_CollisionSurfaceScript m_oRecord;
  int32_t m_iStatus = STATUS_IDLE;
  float m_fGainInput = 0.0f, m_fFreqInput = 0.0f;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
  int32_t m_iScratchTimeout = kScratchTimeoutMs;
  int32_t m_iScratchTimer = 0;
  float m_fAttenuation = 1.0f;
  float m_fMasterAttenuation = 1.0f;
  bool m_bActive = false;
};
