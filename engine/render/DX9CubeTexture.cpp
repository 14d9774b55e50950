/*
 * Creates, loads, locks and restores a cube texture, and gives the view matrix for rendering into
 * a face. Both initializers make the new device texture first, drop the old one with Uninitialize,
 * and hand the new one to Adopt, which fills the description and surface list that the other
 * methods read. Faces are square, so m_uHeight holds the current face instead of a height. Loading
 * keeps the file's path and level count for OnResetDevice, while Initialize clears the path, so
 * such a texture comes back empty.
 */
#include "engine/render/DX9CubeTexture.h"

#include "engine/render/D3DConversions.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {

using DX9Texture::FirstNativeDevice;

CDX9CubeTexture::CDX9CubeTexture() : TDX9DeviceTexture("DX9CubeTexture") {}

CDX9CubeTexture::~CDX9CubeTexture() { Uninitialize(); }

ITexture* CDX9CubeTexture::Create() { return GMemNew<CDX9CubeTexture>(gmem, "", 0, ""); }

unsigned CDX9CubeTexture::GetClassId() const { return ClassId::CDX9CubeTexture; }

// Surfaces lie face by face: with 5 levels, level 3 of face 2 is at 2 * 5 + 3 = 13. No reference
// is added for the caller.
pl::gfx::ISurface* CDX9CubeTexture::GetNativeSurface(unsigned level, unsigned face) const {
  if (level >= m_uLevels || face >= 6) return nullptr;
  const unsigned i = face * m_uLevels + level;
  return i < m_surfaces.size() ? m_surfaces[i] : nullptr;
}

// Takes over the caller's reference. Call Uninitialize first, because the old texture pointer and
// surface list are overwritten here without being released.
void CDX9CubeTexture::Adopt(pl::gfx::ICubeTexture* texture, unsigned flags) {
  m_pTexture = texture;
  pl::gfx::SurfaceDesc desc{};
  texture->GetLevelDesc(0, &desc);
  m_eFormat = GetEngineTEXTUREFORMAT(desc.format);
  m_uWidth = desc.width;
  // Starts at face 0; this member is the current sub-texture, not a height.
  m_uHeight = 0;
  m_uLevels = texture->GetLevelCount();
  // Records the pool the device reports, which can differ from the one asked for.
  m_ePool = GetRecordedMemPool(desc.pool);
  m_uFlags = flags;
  m_surfaces.clear();
  for (unsigned f = 0; f < 6; ++f)
    for (unsigned l = 0; l < m_uLevels; ++l) {
      // A surface that cannot be had is still stored, as null, so that the index of the later ones
      // stays right.
      pl::gfx::ISurface* s = nullptr;
      texture->GetCubeMapSurface(static_cast<pl::gfx::CubeFace>(f), l, &s);
      m_surfaces.push_back(s);
    }
}

// On failure the object keeps its present texture, since nothing is released before the new one
// exists.
eTEXTURERESULT CDX9CubeTexture::Initialize(unsigned edge, unsigned mipLevels, eTEXTUREFORMAT format,
                                           ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool, unsigned flags, unsigned,
                                           eMultisampleType) {
  pl::gfx::IDevice* native = FirstNativeDevice();
  if (!native) return TEXRESULT_FAILURE;
  if (mipLevels == 0xFFFFFFFFu || mipLevels == 0xFFFFFFFEu) mipLevels = 0;
  pl::gfx::ICubeTexture* texture = DX9Texture::CreateInPool<pl::gfx::ICubeTexture>(
      pool, flags, [&](pl::gfx::Pool d3dPool, uint32_t usage, pl::gfx::ICubeTexture** out) {
        return pl::gfx::CreateCubeTexture(native, edge, mipLevels, usage, GetD3DFORMAT(format), d3dPool, out);
      });
  if (!texture) return TEXRESULT_FAILURE;
  Uninitialize();
  Adopt(texture, flags);
  m_uPaletteFormat = static_cast<uint32_t>(palette);
  m_sSourcePath = TString<char>();
  RegisterIfDefaultPool();
  return TEXRESULT_SUCCESS;
}

// Tries the candidate files in order and keeps the first that loads. If none does, the present
// texture stays untouched. The requested pool matters only for the fallback below.
eTEXTURERESULT CDX9CubeTexture::InitializeFromFile(const TString<char>& path, const TString<char>& name,
                                                   unsigned mipLevels, eTEXTUREMEMPOOL pool, unsigned flags) {
  if (!FirstNativeDevice()) return TEXRESULT_FAILURE;
  TString<char> candidates[3];
  const unsigned count = DX9Texture::FileCandidates(path, candidates);
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  if (!cache) return TEXRESULT_FAILURE;
  const uint32_t usage = (flags & TEXFLAG_RENDERTARGET) ? pl::gfx::kUsageRenderTarget : 0;
  pl::gfx::Pool d3dPool = pl::gfx::Pool::Default;
  SPaletteEntry palette[256];
  for (unsigned i = 0; i < count; ++i) {
    pl::gfx::ICubeTexture* texture = nullptr;
    const pl::gfx::Result r = cache->CreateCubeTextureFromGFileEx(
        candidates[i].c_str(), pl::gfx::kDefault, mipLevels, usage, pl::gfx::Format::Unknown, d3dPool,
        pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr, palette, &texture);
    if (pl::gfx::Failed(r) || !texture) {
      // Out of video memory for a dynamic texture: the remaining files go to
      // system memory.
      if (r == pl::gfx::kErrNotAvailable && pool == TEXMEMPOOL_DYNAMIC) d3dPool = pl::gfx::Pool::SystemMem;
      continue;
    }
    Uninitialize();
    Adopt(texture, flags);
    m_oId.SetName(name);
    // Stores the candidate that loaded, not the path asked for, so a reset starts from the file
    // that was really used.
    m_sSourcePath = candidates[i];
    m_uFileMipLevels = mipLevels;
    RegisterIfDefaultPool();
    return TEXRESULT_SUCCESS;
  }
  return TEXRESULT_FAILURE;
}

eTEXTURERESULT CDX9CubeTexture::LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned level, unsigned face) {
  if (!m_pTexture || !rect || level >= m_uLevels || face >= 6) return TEXRESULT_FAILURE;
  uint32_t flags = 0;
  if (lock == TEXLOCK_READONLY) flags = pl::gfx::kLockReadOnly;
  // Discard lets the device hand out fresh memory, so a writer to a default-pool texture must fill
  // the whole surface and not count on the old contents.
  if (lock == TEXLOCK_WRITE && m_ePool == TEXMEMPOOL_DEFAULT) flags = pl::gfx::kLockDiscard;
  pl::gfx::LockedRect r;
  if (pl::gfx::Failed(m_pTexture->LockRect(static_cast<pl::gfx::CubeFace>(face), level, &r, nullptr, flags)))
    return TEXRESULT_FAILURE;
  rect->pitch = r.pitch;
  rect->bits = r.bits;
  return TEXRESULT_SUCCESS;
}

eTEXTURERESULT CDX9CubeTexture::UnlockSurface(unsigned level, unsigned face) {
  if (!m_pTexture || face >= 6) return TEXRESULT_FAILURE;
  // The device takes the face before the level, the reverse of this method's parameters.
  return pl::gfx::Succeeded(m_pTexture->UnlockRect(static_cast<pl::gfx::CubeFace>(face), level)) ? TEXRESULT_SUCCESS
                                                                                                : TEXRESULT_FAILURE;
}

void CDX9CubeTexture::OnResetDevice(CRenderDevice*) {
  if (!(m_uFlags & TEXFLAG_LOST)) return;
  // The new texture is created with these flags, so the lost mark must not travel with them.
  const unsigned flags = m_uFlags & ~TEXFLAG_LOST;
  // A texture that came from a file comes back with its contents.
  const TString<char> source = m_sSourcePath;
  // Path and name are copies because InitializeFromFile takes references and replaces the members
  // they come from.
  const TString<char> name = m_oId.DebugGetName();
  // Without a source file, or when reloading fails, an empty texture of the same edge, levels,
  // format and pool kind takes its place.
  if (source.Length() == 0 ||
      InitializeFromFile(source, name, m_uFileMipLevels, m_ePool, flags) != TEXRESULT_SUCCESS)
    Initialize(m_uWidth, m_uLevels, m_eFormat, static_cast<ePALETTEFORMAT>(m_uPaletteFormat), m_ePool, flags, 0,
               MULTISAMPLE_NONE);
  m_uFlags &= ~TEXFLAG_LOST;
}

void CDX9CubeTexture::GetFaceViewMatrix(unsigned face, GMatrix& view) const {
  static const float kDirections[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The up vector must not be parallel to the direction. Faces 2 and 3 look along the y axis, so
  // they use -z and +z; the others use +y.
  static const float kUps[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  // A face number above 5 is treated as the last face, which keeps the table lookups in range.
  if (face > 5) face = 5;
  // LookAt places a camera at the origin facing the face; the view is its
  // inverse (a pure rotation: the transpose).
  GMatrix placement;
  placement.LookAt(GVector3(0, 0, 0), GVector3(kDirections[face][0], kDirections[face][1], kDirections[face][2]),
                   GVector3(kUps[face][0], kUps[face][1], kUps[face][2]));
  placement.GetInverseON(view);
}

}  // namespace ORV
