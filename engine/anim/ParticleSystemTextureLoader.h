// ORV::ParticleSystemTextureLoader: plays a numbered sequence of texture
// files ("<base>0.tga", "<base>1.tga", ...) on a particle system, one file
// further per Load, and stops at the first number that has no file.
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CParticleSystem;

class ORV_API ParticleSystemTextureLoader {
 public:
  // The system is not owned and must be initialised before Load.
  ParticleSystemTextureLoader(CParticleSystem* system, const TString<char>& baseName)
      : m_strBaseName(baseName), m_poSystem(system) {}
  ParticleSystemTextureLoader(const ParticleSystemTextureLoader&) = default;
  ParticleSystemTextureLoader& operator=(const ParticleSystemTextureLoader&) = default;

  // Sets the next file of the sequence as the system's particle texture;
  // false (nothing changes) when that file is missing or cannot be read.
  bool Load();
  uint32_t GetNextNumber() const { return m_uNext; }

 private:
  TString<char> m_strBaseName;
  CParticleSystem* m_poSystem;
  uint32_t m_uNext = 0;
};

}  // namespace ORV
