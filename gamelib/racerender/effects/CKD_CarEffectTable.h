// CKD_CarEffectTable: the race's car effects, one particle system per
// effect kind shared by all bikes. At race set-up it builds each kind's
// system from its pair of description files (the system's ".pst" and the
// particle's ".pt"): the picture and shader, the particle pool, one point
// emitter per bike slot, the affector that gives the kind its behaviour and
// the blend of its material, and hands the system to the race world. Bikes
// then take emitters from it, each emitter once.
//
// The table keeps one reference of every system it made (released by
// Release) and owns the affectors.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/racerender/effects/CarEffectRules.h"

class CKD_IniFile;

namespace ORV {
class CEngine;
class CGameWorld;
class CParticleSystem;
class CPointEmitter;
class ORV_SmokeAffector;
}  // namespace ORV

class CKD_CarEffectTable {
 public:
  CKD_CarEffectTable() = default;
  ~CKD_CarEffectTable() { Release(); }
  CKD_CarEffectTable(const CKD_CarEffectTable&) = delete;
  CKD_CarEffectTable& operator=(const CKD_CarEffectTable&) = delete;

  // kinds empty system slots; the engine gives the render device and the
  // threading mode (null: one buffer, no depth picture).
  void Init(unsigned kinds, ORV::CEngine* engine);
  // Builds the kind's system with emitters emitters from the two files
  // (null or unreadable: all defaults) and hands it to the world (may be
  // null). Emitters made are appended to out when given. Answers 0; a kind
  // outside the table or a system the engine cannot make leaves the slot
  // empty.
  int32_t CreateEffect(int32_t kind, ORV::CGameWorld* world, unsigned emitters, CKD_IniFile* systemFile,
                       CKD_IniFile* typeFile, std::vector<ORV::CPointEmitter*>* out);
  // The first free emitter of the kind, now taken; null when none is left.
  ORV::CPointEmitter* AcquireEmitter(int32_t kind);
  // Empties every system's particles (a restarted race).
  void ResetAll();
  // Destroys the affectors and gives up the systems.
  void Release();

  unsigned GetKindCount() const { return static_cast<unsigned>(m_apSystems.size()); }
  ORV::CParticleSystem* GetSystem(int32_t kind) const {
    return kind >= 0 && static_cast<size_t>(kind) < m_apSystems.size() ? m_apSystems[kind] : nullptr;
  }
  // The kind's affector (null without a system).
  ORV::ORV_SmokeAffector* GetAffector(int32_t kind) const;
  // The render-state set the kind's particles are drawn with ("" without a
  // system).
  const char* GetRenderStates(int32_t kind) const;
  unsigned GetFreeEmitterCount(int32_t kind) const;
  ORV::CEngine* GetEngine() const { return m_pEngine; }

 private:
  struct SKD_KindExtra {
    ORV::ORV_SmokeAffector* m_pAffector = nullptr;
    const char* m_pRenderStates = "";
  };

  std::vector<ORV::CParticleSystem*> m_apSystems;
  std::vector<std::vector<uint8_t>> m_aaEmitterUse;
  std::vector<ORV::ORV_SmokeAffector*> m_apAffectors;  // in creation order, owned
  std::vector<SKD_KindExtra> m_aExtra;
  ORV::CEngine* m_pEngine = nullptr;
};
