// A resource pack of device resources: the textures and effects that the
// objects of one stream archive refer to, each held once under a small id.
// Its record stores each texture or effect either inside the archive (a
// copy of its file, or a DDS image of a texture made in memory) or as the
// path of an external file, which loading resolves through the context's
// folders and path macros.
//
// Packs are outside input when loaded: every count is checked against the
// stream before anything is allocated, a failed entry never stops the
// record from being read to its end, and the failure comes back as code 2
// with its message.
#pragma once

#include <cstdint>
#include <map>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/ResourcePackBase.h"
#include "engine/render/Texture.h"
#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace pl::gfx {
class IBaseTexture;
class IVertexBuffer;
class IIndexBuffer;
}  // namespace pl::gfx

namespace ORV {

class CRenderDevice;
class EffectWrapper;

struct ORV_API ExternalResourceInfo {
  uint32_t m_uId = 0;
  eResourceType m_eType = eRESOURCE_OTHER;
  TString<char> m_sPath;
};

class ORV_API DX9ResourcePack : public ResourcePackBase {
 public:
  template <class V>
  using Map = std::map<uint32_t, V, std::less<uint32_t>, StlAllocator<std::pair<const uint32_t, V>>>;

  DX9ResourcePack() : m_uLastUsedId(0) {}
  ~DX9ResourcePack() override;
  unsigned GetClassId() const override;
  static ResourcePackBase* Create();

  // The resource's id, adding it under a new id (one reference taken) when
  // absent.
  unsigned AddOnce(pl::gfx::IBaseTexture* texture);
  unsigned AddOnce(pl::gfx::IVertexBuffer* buffer);
  unsigned AddOnce(pl::gfx::IIndexBuffer* buffer);
  unsigned AddOnce(EffectWrapper* effect);
  // Puts a resource under a given id, giving up one held there before.
  void SetResource(unsigned id, pl::gfx::IBaseTexture* texture);
  void SetResource(unsigned id, pl::gfx::IVertexBuffer* buffer);
  void SetResource(unsigned id, pl::gfx::IIndexBuffer* buffer);
  void SetResource(unsigned id, EffectWrapper* effect);
  // No reference added; null when absent.
  pl::gfx::IBaseTexture* GetTexture(unsigned id) const;
  pl::gfx::IVertexBuffer* GetVertexBuffer(unsigned id) const;
  pl::gfx::IIndexBuffer* GetIndexBuffer(unsigned id) const;
  EffectWrapper* GetEffect(unsigned id) const;
  const Map<pl::gfx::IBaseTexture*>& GetTextures() const { return m_textures; }
  const Map<pl::gfx::IVertexBuffer*>& GetVertexBuffers() const { return m_vertexBuffers; }
  const Map<pl::gfx::IIndexBuffer*>& GetIndexBuffers() const { return m_indexBuffers; }
  const Map<EffectWrapper*>& GetEffects() const { return m_effects; }

  void Clear() override;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 private:
  unsigned GetUnusedResourceId() { return ++m_uLastUsedId; }
  void NotifyLastUsedResourceId(unsigned id) {
    if (id > m_uLastUsedId) m_uLastUsedId = id;
  }

  bool SaveTextures(ArchiveStream& stream, CGrowableArray<ExternalResourceInfo>& external,
                    CGrowableArray<signed char>& buffer) const;
  bool SaveEffects(ArchiveStream& stream, CGrowableArray<ExternalResourceInfo>& external,
                   CGrowableArray<signed char>& buffer) const;
  bool LoadInternalTextures(ArchiveStream& stream, unsigned version, CGrowableArray<signed char>& buffer);
  bool LoadInternalEffects(ArchiveStream& stream, unsigned version, CGrowableArray<signed char>& buffer);
  bool LoadExternalTextures(CRenderDevice* device, const CGrowableArray<ExternalResourceInfo>& list,
                            const TString<char>& folder, const CGrowableArray<PathMacro>& macros,
                            CGrowableArray<signed char>& buffer, eTEXTUREMEMPOOL pool, unsigned threshold);
  bool LoadExternalEffects(CRenderDevice* device, const CGrowableArray<ExternalResourceInfo>& list,
                           const TString<char>& folder, const CGrowableArray<PathMacro>& macros,
                           CGrowableArray<signed char>& buffer);
  bool PlatformSpecific_SaveToFileInMemory(ArchiveStream& stream, pl::gfx::IBaseTexture* texture,
                                           CGrowableArray<signed char>& buffer) const;

  Map<pl::gfx::IBaseTexture*> m_textures;
  Map<pl::gfx::IVertexBuffer*> m_vertexBuffers;
  Map<pl::gfx::IIndexBuffer*> m_indexBuffers;
  Map<EffectWrapper*> m_effects;
  uint32_t m_uLastUsedId;
};

// Creates a device texture of a resource type (1 2d, 2 cube, 3 volume) from
// a file image, in the pool kind given (2d: with the size threshold). False
// for other types and for images the device layer refuses.
ORV_API bool PlatformSpecific_CreateFromFileInMemory(pl::gfx::IBaseTexture** out, CRenderDevice* device,
                                                     eResourceType type, CGrowableArray<signed char>& bytes,
                                                     eTEXTUREMEMPOOL pool, unsigned threshold);

}  // namespace ORV
