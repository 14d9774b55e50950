// SKD_ParticleTypeFile: a car effect's particle description (".pt"): the
// particle's picture, its size, colour and spin from birth to death, its
// lifetime, the optional motion trail and how it is blended. Read from the
// ini section "pType000" with a default for every missing key; Write gives
// it back as ini text.
#pragma once

#include <cstdint>
#include <string>

class CKD_IniFile;

struct SKD_ParticleTypeFile {
  static constexpr const char* kSection = "pType000";
  enum { kNameSize = 32 };

  char m_szName[kNameSize] = {};
  char m_szTexture[kNameSize] = {};
  float m_afSizeStart[2] = {0, 0};
  float m_afSizeStartBias[2] = {0, 0};
  float m_afSizeEnd[2] = {0, 0};
  float m_afSizeEndBias[2] = {0, 0};
  float m_afColorStart[4] = {0, 0, 0, 0};  // red, green, blue, alpha in 0..1
  float m_afColorEnd[4] = {0, 0, 0, 0};
  float m_fAgeLimit = 0.0f;  // seconds
  float m_fRotationSpeed = 0.0f;
  float m_fRotationSpeedBias = 0.0f;
  float m_fRotationStart = 0.0f;  // degrees
  float m_fRotationStartBias = 0.0f;
  bool m_bBlur = false;
  float m_fBlurSize = 0.0f;
  float m_fBlurDensity = 1.0f;
  uint32_t m_uSrcBlend = 5;
  uint32_t m_uDstBlend = 6;

  void Read(CKD_IniFile* file);
  std::string Write() const;
};
