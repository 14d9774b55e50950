/*
 * Converts a car effect's particle record between an ini section and a plain struct. Read resets
 * the record and fills it key by key, and Write lists the same keys in the same order, so a change
 * to a key or field belongs in both methods.
 */
#include "gamelib/racerender/effects/SKD_ParticleTypeFile.h"

#include <cstring>

#include "gamelib/files/IniFile.h"
#include "gamelib/racerender/effects/CarEffectIniText.h"

void SKD_ParticleTypeFile::Read(CKD_IniFile* file) {
  *this = SKD_ParticleTypeFile();
  // Checked after the reset, so a null file yields a default record and not the previous contents.
  if (!file) return;
  const char* s = kSection;
  file->GetString(s, "name", m_szName, kNameSize);
  file->GetString(s, "texture", m_szTexture, kNameSize);
  // The last argument is the length of the member array, two for sizes and four for colours, and
  // has to follow the header here and in Write.
  file->GetFloatArray(s, "sizeStart", m_afSizeStart, 2);
  file->GetFloatArray(s, "sizeStartBias", m_afSizeStartBias, 2);
  file->GetFloatArray(s, "sizeEnd", m_afSizeEnd, 2);
  file->GetFloatArray(s, "sizeEndBias", m_afSizeEndBias, 2);
  file->GetFloatArray(s, "colorStart", m_afColorStart, 4);
  file->GetFloatArray(s, "colorEnd", m_afColorEnd, 4);
  file->GetFloat(s, "ageLimit", &m_fAgeLimit);
  file->GetFloat(s, "rotationSpeed", &m_fRotationSpeed);
  file->GetFloat(s, "rotationSpeedBias", &m_fRotationSpeedBias);
  file->GetFloat(s, "rotationStart", &m_fRotationStart);
  file->GetFloat(s, "rotationStartBias", &m_fRotationStartBias);
  file->GetBool(s, "Blur", &m_bBlur);
  file->GetFloat(s, "BlurSize", &m_fBlurSize);
  file->GetFloat(s, "BlurDensity", &m_fBlurDensity);
  file->GetUInt(s, "srcBlend", &m_uSrcBlend);
  file->GetUInt(s, "dstBlend", &m_uDstBlend);
}

std::string SKD_ParticleTypeFile::Write() const {
  RaceRenderIni::CarEffectIniText t(kSection);
  // One buffer serves both texts: each copy overwrites all 32 bytes, so nothing of the name
  // remains behind the texture, and the extra last byte stays zero as the terminator.
  char text[kNameSize + 1] = {};
  std::memcpy(text, m_szName, kNameSize);
  t.Text("name", text);
  std::memcpy(text, m_szTexture, kNameSize);
  t.Text("texture", text);
  t.Floats("sizeStart", m_afSizeStart, 2);
  t.Floats("sizeStartBias", m_afSizeStartBias, 2);
  t.Floats("sizeEnd", m_afSizeEnd, 2);
  t.Floats("sizeEndBias", m_afSizeEndBias, 2);
  t.Floats("colorStart", m_afColorStart, 4);
  t.Floats("colorEnd", m_afColorEnd, 4);
  t.Floats("ageLimit", &m_fAgeLimit, 1);
  t.Floats("rotationSpeed", &m_fRotationSpeed, 1);
  t.Floats("rotationSpeedBias", &m_fRotationSpeedBias, 1);
  t.Floats("rotationStart", &m_fRotationStart, 1);
  t.Floats("rotationStartBias", &m_fRotationStartBias, 1);
  t.Bool("Blur", m_bBlur);
  t.Floats("BlurSize", &m_fBlurSize, 1);
  t.Floats("BlurDensity", &m_fBlurDensity, 1);
  t.UInt("srcBlend", m_uSrcBlend);
  t.UInt("dstBlend", m_uDstBlend);
  return t.Get();
}
