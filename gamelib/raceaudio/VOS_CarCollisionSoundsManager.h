// VOS_CarCollisionSoundsManager: the impact and scrape sounds of one
// vehicle. A collision script names a sound library and describes up to 22
// surfaces, one per contact kind of the physics. The vehicle's contacts
// arrive as events (one pending at a time; the physics may also post a
// plain impact); Process, run by the sound component every frame, turns
// the pending event into the state of the surface it lands on and runs
// every surface. Silent for two seconds after construction or StopAll, so
// the bikes settling on the grid make no noise.
#pragma once

#include <cstdint>

#include "gamelib/files/StructScript.h"
#include "orv/GVector.h"

class CKD_SoundComponent;
class CKD_SoundLib;
class VOS_CarCollisionSurface;

struct SKD_CollisionEvent {
  static constexpr int32_t kImpactKind = 20;  // posted by AddImpact
  static constexpr int32_t kFree = -1;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
  float m_fStrength = 0.0f;
  int32_t m_iWord = 0;  // contact data of the physics
  int32_t m_iKind = kFree;
  bool m_bGrazing = false;
  bool m_bValid = false;
  ORV::GVector3 m_vNormal{0.0f, 0.0f, 0.0f};
};

// The main structure of a collision script.
struct SKD_CollisionScript {
  char m_szFilename[128];
  int32_t m_iSurfaces = 0;
  float m_fMinDist = 0.0f, m_fMaxDist = 0.0f, m_fMinDistTV = 0.0f, m_fMaxDistTV = 0.0f;
  SKD_CollisionScript();
  static const SStructDesc* Desc();
};

class VOS_CarCollisionSoundsManager {
 public:
  static constexpr int kSurfaces = 22;
  static constexpr int32_t kWarmUpMs = 2000;
  // Event kinds that also land on a surface of kind 21 (the generic hull
  // scrape) when no surface of their own comes first.
  static constexpr int32_t kGenericSurfaceKind = 21;

  explicit VOS_CarCollisionSoundsManager(const char* name = "Engine");
  ~VOS_CarCollisionSoundsManager();
  VOS_CarCollisionSoundsManager(const VOS_CarCollisionSoundsManager&) = delete;
  VOS_CarCollisionSoundsManager& operator=(const VOS_CarCollisionSoundsManager&) = delete;

  // False for a missing script or a library that does not load.
  bool ReadScript(const char* script, bool showMissing);
  VOS_CarCollisionSoundsManager* Clone() const;

  // Ignored while another event is pending.
  void AddEvent(const SKD_CollisionEvent& event);
  void AddImpact(const ORV::GVector3& position, float strength);
  void Process(const ORV::GVector3& position, uint32_t dtMs);

  void ActivateTVDistances(bool tv);
  void SetAttenuationMode(float value);
  void SetMasterAttenuation(float value);
  void SetPaused(bool paused);
  void StopAll();
  void SetSoundsPriority(float priority);
  void SetOwner(CKD_SoundComponent* owner) { m_poOwner = owner; }
  void SetExternal(bool external) { m_bExternal = external; }

  const char* GetScriptName() const { return m_szScriptName; }
  const char* GetName() const { return m_szName; }
  int32_t GetSurfaceCount() const { return m_oScript.m_iSurfaces; }
  VOS_CarCollisionSurface* GetSurface(int i) const { return i >= 0 && i < kSurfaces ? m_apoSurfaces[i] : nullptr; }
  bool HasPendingEvent() const { return m_iEvents > 0; }
  const SKD_CollisionEvent& GetPendingEvent() const { return m_oEvent; }
  float GetRange() const { return m_fRange; }
  bool IsAudible() const { return m_bAudible; }
  bool IsLoaded() const { return m_bLoaded; }

 private:
  bool LoadSurfaceSounds(VOS_CarCollisionSurface& surface, const struct SKD_CollisionSurfaceScript& r);
  bool IsPlayerVehicle() const;
  void ApplyEvent();
  void IdleFrom(int first, int last);

  VOS_CarCollisionSurface* m_apoSurfaces[kSurfaces] = {};
  bool m_bLoaded = false;
  char m_szName[128];
  char m_szScriptName[128];
  CKD_SoundLib* m_poLibrary = nullptr;
  SKD_CollisionScript m_oScript;
  float m_fAttenuation = 1.0f;
  ORV::GVector3 m_vMovement{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vPreviousPosition{0.0f, 0.0f, 0.0f};
  CKD_SoundComponent* m_poOwner = nullptr;
  SKD_CollisionEvent m_oEvent;
  int32_t m_iEvents = 0;
  float m_fEventStrength = 0.0f, m_fEventSpeedKmh = 0.0f;
  bool m_bExternal = false;
  float m_fRange = 0.0f;
  bool m_bAudible = true, m_bNeedsSilencing = false, m_bPaused = false;
  int32_t m_iElapsed = 0;
  int32_t m_iWarmUp = 0;
  float m_fMasterAttenuation = 1.0f;
};
