/*
 * Creates, loads, locks, restores and saves 2d device textures. Initialize and InitializeFromFile
 * share one order: obtain the new device texture, release the old one with Uninitialize, then let
 * Adopt refill the recorded size, format, pool and surfaces. A call that cannot obtain a texture
 * therefore leaves the object as it was. OnResetDevice feeds those recorded values, and the source
 * path if there is one, back into the same two methods.
 */
#include "engine/render/DX9Texture2d.h"

#include "engine/render/D3DConversions.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {

using DX9Texture::FirstNativeDevice;

CDX9Texture2d::CDX9Texture2d() : TDX9DeviceTexture("D3DTexture2d") {}

CDX9Texture2d::~CDX9Texture2d() { Uninitialize(); }

ITexture* CDX9Texture2d::Create() { return GMemNew<CDX9Texture2d>(gmem, "", 0, ""); }

unsigned CDX9Texture2d::GetClassId() const { return ClassId::CDX9Texture2d; }
pl::gfx::ISurface* CDX9Texture2d::GetNativeSurface(unsigned a, unsigned) const {
  return a < m_surfaces.size() ? m_surfaces[a] : nullptr;
}

// Stores the pointer without adding a reference, so the caller's reference passes to this object.
// The old pointer is overwritten, not released, which is why Uninitialize has to run first. Size,
// format, pool and level count are read back from the texture, so they can differ from what was
// requested.
void CDX9Texture2d::Adopt(pl::gfx::ITexture* texture, unsigned flags) {
  m_pTexture = texture;
  pl::gfx::SurfaceDesc desc{};
  texture->GetLevelDesc(0, &desc);
  m_eFormat = GetEngineTEXTUREFORMAT(desc.format);
  m_uWidth = desc.width;
  m_uHeight = desc.height;
  m_uLevels = texture->GetLevelCount();
  m_ePool = GetRecordedMemPool(desc.pool);
  m_uFlags = flags;
  m_surfaces.clear();
  // One surface per mip level, in level order, so the index GetNativeSurface takes is the level.
  for (unsigned l = 0; l < m_uLevels; ++l) {
    pl::gfx::ISurface* s = nullptr;
    texture->GetSurfaceLevel(l, &s);
    m_surfaces.push_back(s);
  }
}

eTEXTURERESULT CDX9Texture2d::Initialize(unsigned width, unsigned height, unsigned mipLevels, eTEXTUREFORMAT format,
                                         ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool, unsigned flags, unsigned,
                                         eMultisampleType) {
  pl::gfx::IDevice* native = FirstNativeDevice();
  if (!native) return TEXRESULT_FAILURE;
  // Both top values become 0 for the creation call. The count kept in m_uLevels is the one the
  // finished texture reports.
  if (mipLevels == 0xFFFFFFFFu || mipLevels == 0xFFFFFFFEu) mipLevels = 0;
  pl::gfx::ITexture* texture = DX9Texture::CreateInPool<pl::gfx::ITexture>(
      pool, flags, [&](pl::gfx::Pool d3dPool, uint32_t usage, pl::gfx::ITexture** out) {
        return pl::gfx::CreateTexture(native, width, height, mipLevels, usage, GetD3DFORMAT(format), d3dPool, out);
      });
  if (!texture) return TEXRESULT_FAILURE;
  Uninitialize();
  Adopt(texture, flags);
  m_uPaletteFormat = static_cast<uint32_t>(palette);
  // An empty source path makes OnResetDevice recreate this texture empty instead of loading a
  // file.
  m_sSourcePath = TString<char>();
  RegisterIfDefaultPool();
  return TEXRESULT_SUCCESS;
}

eTEXTURERESULT CDX9Texture2d::InitializeFromFile(const TString<char>& path, const TString<char>& name,
                                                 unsigned mipLevels, eTEXTUREMEMPOOL pool, unsigned flags) {
  pl::gfx::IDevice* native = FirstNativeDevice();
  if (!native) return TEXRESULT_FAILURE;
  TString<char> candidates[3];
  const unsigned count = DX9Texture::FileCandidates(path, candidates);
  pl::gfx::Pool d3dPool;
  uint32_t usage;
  GetD3DPoolAndUsage(pool, flags, &d3dPool, &usage);
  // Files come through the resource cache, which shares one device texture
  // between every object that loads the same file with the same values.
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  if (!cache) return TEXRESULT_FAILURE;
  SPaletteEntry palette[256];
  for (unsigned i = 0; i < count; ++i) {
    pl::gfx::ITexture* texture = nullptr;
    pl::gfx::Pool tryPool = d3dPool;
    uint32_t tryUsage = usage;
    // A second attempt happens only when a dynamic texture was asked for and the answer was
    // kErrNotAvailable; it uses system memory without the dynamic usage bit. Any other result,
    // success included, leaves the loop. The next candidate starts again from the original pool
    // and usage.
    for (int attempt = 0; attempt < 2 && !texture; ++attempt) {
      pl::gfx::Result r = cache->CreateTextureFromGFileEx(
          candidates[i].c_str(), pl::gfx::kDefault, pl::gfx::kDefault, mipLevels, tryUsage, pl::gfx::Format::Unknown,
          tryPool, pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr, palette, &texture);
      if (pl::gfx::Failed(r)) texture = nullptr;
      if (r != pl::gfx::kErrNotAvailable || pool != TEXMEMPOOL_DYNAMIC) break;
      tryPool = pl::gfx::Pool::SystemMem;
      tryUsage &= ~pl::gfx::kUsageDynamic;
    }
    if (!texture) continue;
    Uninitialize();
    Adopt(texture, flags);
    m_oId.SetName(name);
    // Keeps the candidate that loaded, not the path asked for, together with the requested mip
    // count, so a reset repeats the same load.
    m_sSourcePath = candidates[i];
    m_uFileMipLevels = mipLevels;
    RegisterIfDefaultPool();
    return TEXRESULT_SUCCESS;
  }
  return TEXRESULT_FAILURE;
}

eTEXTURERESULT CDX9Texture2d::LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned) {
  if (!m_pTexture || !rect || a >= m_uLevels) return TEXRESULT_FAILURE;
  uint32_t flags = 0;
  if (lock == TEXLOCK_READONLY) flags = pl::gfx::kLockReadOnly;
  // Discard is requested only for a write lock on a default-pool texture; a write lock in another
  // pool goes through with flags 0.
  if (lock == TEXLOCK_WRITE && m_ePool == TEXMEMPOOL_DEFAULT) flags = pl::gfx::kLockDiscard;
  pl::gfx::LockedRect r;
  if (pl::gfx::Failed(m_pTexture->LockRect(a, &r, nullptr, flags))) return TEXRESULT_FAILURE;
  rect->pitch = r.pitch;
  rect->bits = r.bits;
  return TEXRESULT_SUCCESS;
}

eTEXTURERESULT CDX9Texture2d::UnlockSurface(unsigned a, unsigned) {
  if (!m_pTexture) return TEXRESULT_FAILURE;
  return pl::gfx::Succeeded(m_pTexture->UnlockRect(a)) ? TEXRESULT_SUCCESS : TEXRESULT_FAILURE;
}

void CDX9Texture2d::OnResetDevice(CRenderDevice*) {
  if (!(m_uFlags & TEXFLAG_LOST)) return;
  // Adopt stores the flags it is given, so the lost bit is removed before they are passed on.
  unsigned flags = m_uFlags & ~TEXFLAG_LOST;
  // A texture that came from a file comes back with its contents; the
  // candidate that loaded is tried first, as InitializeFromFile orders them.
  const TString<char> source = m_sSourcePath;
  // Path and name are local copies because InitializeFromFile takes them by reference and writes
  // m_sSourcePath and m_oId before it returns.
  const TString<char> name = m_oId.DebugGetName();
  // The empty texture is made only if there is no source or its load fails. When that succeeds,
  // Initialize clears the path, so later resets no longer try the file.
  if (source.IsEmpty() || InitializeFromFile(source, name, m_uFileMipLevels, m_ePool, flags) != TEXRESULT_SUCCESS)
    Initialize(m_uWidth, m_uHeight, m_uLevels, m_eFormat, static_cast<ePALETTEFORMAT>(m_uPaletteFormat), m_ePool,
               flags, 0, MULTISAMPLE_NONE);
  // Matters when both attempts failed: the bit is dropped anyway, and the next reset skips this
  // texture unless it is marked lost again.
  m_uFlags &= ~TEXFLAG_LOST;
}

eTEXTURERESULT CDX9Texture2d::SaveToFile(const TString<char>& path) {
  TString<char> stem, extension;
  path.FindFilenameExtension(stem, extension);
  extension.ToLowerCase();
  // The position in this table is cast straight to ImageFileFormat, so the order must match that
  // enum and the loop bound must match the length. For example "PNG" is lowered to "png" and gives
  // 3, and "dds" gives 4.
  static const char* const kExtensions[] = {"bmp", "jpg", "tga", "png", "dds", "ppm", "dib", "hdr", "pfm"};
  int format = -1;
  for (int i = 0; i < 9; ++i)
    if (extension == kExtensions[i]) format = i;
  if (format < 0 || !m_pTexture) return TEXRESULT_FAILURE;
  pl::gfx::Result r =
      pl::gfx::SaveTextureToFile(path.c_str(), static_cast<pl::gfx::ImageFileFormat>(format), m_pTexture, nullptr);
  // Only kOk counts as saved; another success code is reported as failure, unlike in the lock
  // methods.
  return r == pl::gfx::kOk ? TEXRESULT_SUCCESS : TEXRESULT_FAILURE;
}

}  // namespace ORV
