// The engine's stream-archive context: what texture, material and resource
// pack records reach during a load or a save (archive context id
// 0x58C04AA3): the resource pack and the options that decide where
// resources are stored and found. The device form, DX9EngineStreamContext,
// adds the render device.
#pragma once

#include <cstdint>

#include "engine/render/PathMacro.h"
#include "engine/render/Texture.h"
#include "orv/Archive.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class ResourcePackBase;

// The context id under which archives carry the engine context.
constexpr unsigned kEngineStreamContextId = 0x58C04AA3u;

enum eEndianness : int32_t { eENDIANNESS_LITTLE = 0, eENDIANNESS_BIG = 1 };

class ORV_API EngineStreamContextBase : public ArchiveStreamContext {
 public:
  struct ORV_API Config {
    uint32_t m_bKeepTexturesExternal = 0;  // list textures as external files when saving
    TString<char> m_sTextureFolder;        // put before a texture's file name in stored paths
    uint32_t m_bKeepEffectsExternal = 1;
    TString<char> m_sEffectFolder;
    uint32_t m_uTexture2dSizeThreshold = 0;  // see CreateTexture2dFromFileInMemory
    eEndianness m_eEndianness = eENDIANNESS_LITTLE;
    CGrowableArray<PathMacro> m_aPathMacros;
    eTEXTUREMEMPOOL m_eTextureMemoryPool = TEXMEMPOOL_DYNAMIC;
    uint32_t m_uFurtherOption = 1;
  };

  ~EngineStreamContextBase() override;

  Config& GetConfig() { return m_oConfig; }
  const Config& GetConfig() const { return m_oConfig; }
  ResourcePackBase* GetResourcePack() const { return m_pResourcePack; }
  // References the new pack before giving up the old one (they may be the
  // same); pack must not be null.
  void SetResourcePack(ResourcePackBase* pack);

  // A context of the registered class, or null when the id is not
  // registered.
  static EngineStreamContextBase* Create(unsigned id);
  // The engine context an archive carries, or null.
  static EngineStreamContextBase* FromStream(const ArchiveStream& stream);

 protected:
  EngineStreamContextBase() : m_pResourcePack(nullptr) {}

 private:
  ResourcePackBase* m_pResourcePack;
  Config m_oConfig;
};

}  // namespace ORV
