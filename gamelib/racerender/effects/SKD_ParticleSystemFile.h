// SKD_ParticleSystemFile: a car effect's system description (".pst"), the
// emission side of the effect: particles per emitter, rate, launch
// direction and speed with their random spread, gravity and how soft the
// particles meet the ground. Read from the ini section "pSystem000"; a key
// that is missing keeps its default, so a missing file gives a working
// (if invisible) effect. Write gives the same record back as ini text.
#pragma once

#include <string>

class CKD_IniFile;

struct SKD_ParticleSystemFile {
  static constexpr const char* kSection = "pSystem000";
  enum { kNameSize = 32 };

  char m_szTypeName[kNameSize] = {};
  unsigned m_uMaxEmitterParticle = 1;
  bool m_bWorldSpaceSystem = true;
  float m_fRate = 0.0f;
  float m_fRateBias = 0.0f;
  float m_afDirection[3] = {0, 0, 0};
  float m_afDirectionBias[3] = {0, 0, 0};
  bool m_bDirectionBiasCentered = true;
  float m_fVelocity = 0.0f;
  float m_fVelocityBias = 0.0f;
  bool m_bVelocityBiasCentered = true;
  float m_fInheritVelocity = 0.0f;
  float m_fInheritPosition = 0.0f;
  float m_fGravity = -9.81f;
  float m_afPositionBias[3] = {0, 0, 0};
  bool m_bPositionBiasCentered = true;
  float m_fParticleSoftness = 10.0f;

  // Resets to the defaults, then takes every key the file has (null: all
  // defaults). Texts longer than their field are cut.
  void Read(CKD_IniFile* file);
  std::string Write() const;
};
