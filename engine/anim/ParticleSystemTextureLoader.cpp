#include "engine/anim/ParticleSystemTextureLoader.h"

#include <cstdio>
#include <string>

#include "engine/anim/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "orv/ClassIds.h"
#include "orv/FileSystem.h"

namespace ORV {

bool ParticleSystemTextureLoader::Load() {
  if (!m_poSystem) return false;
  char number[16];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(m_uNext));
  const std::string name = std::string(m_strBaseName.c_str()) + number + ".tga";
  GFile* file = ORV::fopen(name.c_str(), "r");
  if (!file) return false;
  ORV::fclose(file);
  ++m_uNext;

  ITexture* made = CTextureManager::Create(ClassId::CDX9Texture2d);
  ITexture2d* texture = made && made->GetClassId() == ClassId::CDX9Texture2d ? static_cast<ITexture2d*>(made) : nullptr;
  if (!texture) {
    if (made) made->Release();
    return false;
  }
  // The file is counted as played even when it cannot be read, so a broken
  // frame does not stall the sequence.
  bool set = false;
  if (texture->InitializeFromFile(TString<char>(name.c_str()), TString<char>(""), 0xFFFFFFFEu,
                                  static_cast<eTEXTUREMEMPOOL>(0), 0) == TEXRESULT_SUCCESS)
    set = m_poSystem->SetTexture(*texture);
  texture->Release();
  return set;
}

}  // namespace ORV
