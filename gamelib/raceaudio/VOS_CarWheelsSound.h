// VOS_CarWheelsSound: one wheel of a vehicle's wheel sounds: its status of
// the frame (terrain, skid intensity, position, brake, bump), its own copy
// of the terrain wave-form table with its own sound instances, and its
// landing sound. The wheel set (VOS_CarWheelsSoundManager) fills and runs it.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class CKD_Sound;
class CKD_Sound3D;
class CKD_WaveForm;

class VOS_CarWheelsSound {
 public:
  static constexpr int kTerrains = 22;
  static constexpr int kForms = 4;
  static constexpr int kMaxSounds = 88;

  VOS_CarWheelsSound() {
    for (int32_t& id : m_aiTerrainIds) id = -1;
  }
  ~VOS_CarWheelsSound();
  VOS_CarWheelsSound(const VOS_CarWheelsSound&) = delete;
  VOS_CarWheelsSound& operator=(const VOS_CarWheelsSound&) = delete;

  // Appends the sound (looping on); false when the table is full.
  bool SetSound(CKD_Sound* sound);
  void SetID(int entry, int32_t terrain);
  int32_t GetID(int entry) const { return entry >= 0 && entry < kTerrains ? m_aiTerrainIds[entry] : -1; }
  // Puts a new wave form (owned from now on) in an empty place of the table.
  void SetForm(int entry, int form, CKD_WaveForm* waveForm);
  CKD_WaveForm* GetForm(int entry, int form) const {
    return entry >= 0 && entry < kTerrains && form >= 0 && form < kForms ? m_apoForms[entry][form] : nullptr;
  }
  // Every wave form of the table, in table order: the per-frame loops over
  // all of them need not walk the 88 places, mostly empty.
  int GetFormCount() const { return m_iForms; }
  CKD_WaveForm* GetFormAt(int k) const { return m_apoFormList[k]; }
  void SetLandingSound(CKD_Sound* sound);
  CKD_Sound3D* GetLandingSound() const { return m_poLanding; }
  void StopSounds();

  int32_t m_iTerrain = 0;
  float m_fIntensity = 0.0f;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  float m_fBrake = 0.0f;
  float m_fBump = 0.0f;

 private:
  CKD_Sound* m_apoSounds[kMaxSounds] = {};
  int32_t m_iSounds = 0;
  CKD_WaveForm* m_apoForms[kTerrains][kForms] = {};
  CKD_WaveForm* m_apoFormList[kTerrains * kForms] = {};
  int32_t m_iForms = 0;
  int32_t m_aiTerrainIds[kTerrains];
  CKD_Sound3D* m_poLanding = nullptr;
};
