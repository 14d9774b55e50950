/*
 * Converts a car effect's emission record between an ini section and a plain struct. Read starts
 * from the defaults and then asks the file for each field by key, while Write puts out the same
 * keys in the same order under the same section name. The key strings are spelled out separately
 * in the two methods, so a field that is added or renamed has to change in both or the written
 * text no longer matches what Read looks for.
 */
#include "gamelib/racerender/effects/SKD_ParticleSystemFile.h"

#include <cstring>

#include "gamelib/files/IniFile.h"
#include "gamelib/racerender/effects/CarEffectIniText.h"

void SKD_ParticleSystemFile::Read(CKD_IniFile* file) {
  *this = SKD_ParticleSystemFile();
  // The assignment above has already restored the defaults, so a null file also clears whatever an
  // earlier Read left here.
  if (!file) return;
  const char* s = kSection;
  file->GetString(s, "pTypeName", m_szTypeName, kNameSize);
  file->GetUInt(s, "maxEmitterParticle", &m_uMaxEmitterParticle);
  file->GetBool(s, "worldSpaceSystem", &m_bWorldSpaceSystem);
  file->GetFloat(s, "rate", &m_fRate);
  file->GetFloat(s, "rateBias", &m_fRateBias);
  file->GetFloatArray(s, "direction", m_afDirection, 3);
  file->GetFloatArray(s, "directionBias", m_afDirectionBias, 3);
  file->GetBool(s, "directionBiasCentered", &m_bDirectionBiasCentered);
  file->GetFloat(s, "velocity", &m_fVelocity);
  file->GetFloat(s, "velocityBias", &m_fVelocityBias);
  file->GetBool(s, "velocityBiasCentered", &m_bVelocityBiasCentered);
  file->GetFloat(s, "inheritVelocity", &m_fInheritVelocity);
  file->GetFloat(s, "inheritPosition", &m_fInheritPosition);
  file->GetFloat(s, "gravity", &m_fGravity);
  file->GetFloatArray(s, "positionBias", m_afPositionBias, 3);
  file->GetBool(s, "positionBiasCentered", &m_bPositionBiasCentered);
  file->GetFloat(s, "particleSoftness", &m_fParticleSoftness);
}

std::string SKD_ParticleSystemFile::Write() const {
  RaceRenderIni::CarEffectIniText t(kSection);
  // One byte longer than the field and zeroed, because the copy takes all 32 bytes and a name that
  // fills them would bring no terminator of its own.
  char name[kNameSize + 1] = {};
  std::memcpy(name, m_szTypeName, kNameSize);
  t.Text("pTypeName", name);
  t.UInt("maxEmitterParticle", m_uMaxEmitterParticle);
  t.Bool("worldSpaceSystem", m_bWorldSpaceSystem);
  t.Floats("rate", &m_fRate, 1);
  t.Floats("rateBias", &m_fRateBias, 1);
  t.Floats("direction", m_afDirection, 3);
  t.Floats("directionBias", m_afDirectionBias, 3);
  t.Bool("directionBiasCentered", m_bDirectionBiasCentered);
  t.Floats("velocity", &m_fVelocity, 1);
  t.Floats("velocityBias", &m_fVelocityBias, 1);
  t.Bool("velocityBiasCentered", m_bVelocityBiasCentered);
  t.Floats("inheritVelocity", &m_fInheritVelocity, 1);
  t.Floats("inheritPosition", &m_fInheritPosition, 1);
  t.Floats("gravity", &m_fGravity, 1);
  t.Floats("positionBias", m_afPositionBias, 3);
  t.Bool("positionBiasCentered", m_bPositionBiasCentered);
  t.Floats("particleSoftness", &m_fParticleSoftness, 1);
  return t.Get();
}

