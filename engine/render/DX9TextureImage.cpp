// The memory-image walks of device textures (through the Direct3D
// archive): the object part, the device texture as a resource id at 8, the
// surface array at 12 (fetched again from the texture, so written empty),
// width, height, levels, format, pool and flags from 24, the attributes at
// 48, the id at 100 and the palette word at 116. 2d and cube textures are
// 128 bytes; volume textures add their depth at 120 (made again from the
// device texture) and are 136 bytes. The walk reaches the textures'
// private parts as the stream record does.
#include "engine/render/DX9Archive.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "orv/SerializationRegistry.h"

namespace ORV {

struct DX9TextureImageTag;
template <class>
struct TTextureRecord;

template <>
struct TTextureRecord<DX9TextureImageTag> {
  template <class T, class Native, unsigned Size>
  static unsigned Walk(Object& object, GArchive& archive) {
    T& t = static_cast<T&>(object);
    t.Object::Serialize(archive);
    if (archive.GetMode() == GArchive::Mode::Sizing) return Size;
    CDX9Archive* dx = dynamic_cast<CDX9Archive*>(&archive);
    if (!dx) {
      // Device textures live only in Direct3D images.
      archive.FailWalk();
      return Size;
    }
    const bool loading = archive.IsLoading();
    if (loading) t.Uninitialize();
    Native* texture = t.m_pTexture;
    dx->DeserializeDX9Resource(8, texture);
    for (unsigned at = 12; at < 24; at += 4) archive.Blank(at);
    uint32_t words[6] = {t.m_uWidth, t.m_uHeight, t.m_uLevels, static_cast<uint32_t>(t.m_eFormat),
                         static_cast<uint32_t>(t.m_ePool), t.m_uFlags};
    for (unsigned i = 0; i < 6; ++i) archive.Plain(24 + 4 * i, words[i]);
    for (unsigned i = 0; i < TEXATTR_COUNT; ++i) archive.Plain(48 + 4 * i, t.m_auAttributes[i]);
    archive.Member(100, t.m_oId);
    archive.Plain(116, t.m_uPaletteFormat);
    if constexpr (Size > 128) {
      // Adopt reads the depth from the device texture.
      uint32_t depth = t.m_uDepth;
      archive.Plain(120, depth);
    }
    if (loading) {
      if (texture && !archive.WalkFailed()) {
        t.Adopt(texture, words[5]);
        t.RegisterIfDefaultPool();
      } else {
        DX9Texture::ReleaseThroughCache(texture);
        t.m_uFlags = words[5];
      }
    }
    return Size;
  }
};

void RegisterTextureImageClasses() {
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (!registry) return;
  using Record = TTextureRecord<DX9TextureImageTag>;
  registry->Register(ClassId::CDX9Texture2d, 128, []() -> Object* { return CDX9Texture2d::Create(); },
                     &Record::Walk<CDX9Texture2d, pl::gfx::ITexture, 128>);
  registry->Register(ClassId::CDX9CubeTexture, 128, []() -> Object* { return CDX9CubeTexture::Create(); },
                     &Record::Walk<CDX9CubeTexture, pl::gfx::ICubeTexture, 128>);
  registry->Register(ClassId::CDX9Texture3d, 136, []() -> Object* { return CDX9Texture3d::Create(); },
                     &Record::Walk<CDX9Texture3d, pl::gfx::IVolumeTexture, 136>);
}

}  // namespace ORV
