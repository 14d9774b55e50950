// The resource cache's texture side: textures loaded from files, shared by
// key; the cache-aware release; the registry of texture objects; and the
// device events.
#include <cctype>
#include <cstring>
#include <vector>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/Texture.h"
#include "engine/render/WholeFile.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Loads textures from files once per key and tells registered texture objects about device events.
// The public creators fill a key and pass it to LoadTexture, which returns a cached texture or
// makes and enters a new one. The caller gets one reference and the cache keeps its own, which is
// how SafeRelease recognises the last holder. Registered objects are plain pointers without
// references, so they must unregister before they die. The texture lock guards both lists, and the
// device events take the effect lock after it.
constexpr uint32_t kMipsFromFile = 0xFFFFFFFEu;  // -2: as many levels as the file holds

// Compares what was requested, not what was created: the same file asked for with width 256 and
// with kDefault has two entries. The filters and the colour key are not part of the key, so
// requests that differ just in those share one texture.
bool SameKey(const DX9ResourceCache_Texture& a, const DX9ResourceCache_Texture& b) {
  if (a.m_eType != b.m_eType || std::strcmp(a.m_szPath, b.m_szPath) != 0) return false;
  if (a.m_uWidth != b.m_uWidth || a.m_uMipLevels != b.m_uMipLevels || a.m_uUsage != b.m_uUsage ||
      a.m_eFormat != b.m_eFormat || a.m_ePool != b.m_ePool)
    return false;
  if (a.m_eType == pl::gfx::ResourceType::CubeTexture) return true;  // the edge is stored as the width
  if (a.m_uHeight != b.m_uHeight) return false;
  // Depth counts for volume textures alone; the other creators leave it at 0.
  return a.m_eType != pl::gfx::ResourceType::VolumeTexture || a.m_uDepth == b.m_uDepth;
}

}  // namespace

int CDX9ResourceCache::FindTextureEntry(const DX9ResourceCache_Texture& key) const {
  for (unsigned i = 0; i < m_aTextures.size(); ++i)
    if (SameKey(m_aTextures[i], key)) return static_cast<int>(i);
  return -1;
}

int CDX9ResourceCache::FindTextureEntry(const pl::gfx::IBaseTexture* texture) const {
  for (unsigned i = 0; i < m_aTextures.size(); ++i)
    if (m_aTextures[i].m_pTexture == texture) return static_cast<int>(i);
  return -1;
}

// Finds or loads the texture that the key describes and writes the upper-cased path into that key.
// The lock is held for the lookup and again for the entry, but not while the file is read and
// decoded, so other threads can use the cache meanwhile.
pl::gfx::Result CDX9ResourceCache::LoadTexture(const char* path, DX9ResourceCache_Texture& key, unsigned long filter,
                                               unsigned long mipFilter, unsigned long colorKey,
                                               pl::gfx::ImageInfo* info, SPaletteEntry* palette,
                                               pl::gfx::IBaseTexture** out) {
  if (!path || !out) return pl::gfx::kErrInvalidCall;
  size_t length = std::strlen(path);
  // An entry holds 260 characters with the terminator.
  if (length >= kResourceCacheNameLength) return pl::gfx::kErrInvalidCall;
  // The loop runs up to and including length, which copies the terminator; a path of 259
  // characters just fills the array. The cast to unsigned char is needed because toupper is
  // undefined for negative values other than EOF.
  for (size_t i = 0; i <= length; ++i)
    key.m_szPath[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[i])));
  {
    CMutexAutoLock lock(m_oTextureLock);
    int i = FindTextureEntry(key);
    if (i >= 0) {
      pl::gfx::IBaseTexture* cached = m_aTextures[static_cast<unsigned>(i)].m_pTexture;
      // Taken under the lock, so that SafeRelease on another thread cannot drop the last reference
      // first. A hit returns without touching info or palette.
      cached->AddRef();
      *out = cached;
      return pl::gfx::kOk;
    }
  }
  std::vector<uint8_t> bytes;
  // An unreadable file and an empty one give the same result, and the file is opened by its
  // upper-cased path.
  if (!ReadWholeFile(key.m_szPath, &bytes) || bytes.empty()) return pl::gfx::kErrInvalidData;
  pl::gfx::IDevice* device = GetNativeDevice();
  if (!device) return pl::gfx::kErrInvalidCall;
  // The level count is worked out in a local, so the key keeps the value that was asked for and
  // the next equal request matches. For a file with 5 levels and a request of -2, mips becomes 5
  // while the key still holds 0xFFFFFFFE.
  uint32_t mips = key.m_uMipLevels;
  if (mips == 0 || mips == pl::gfx::kDefault) {
    mips = pl::gfx::kDefault;
  } else if (mips == kMipsFromFile) {
    pl::gfx::ImageInfo fileInfo{};
    if (pl::gfx::Result r = pl::gfx::GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), &fileInfo);
        pl::gfx::Failed(r))
      return r;
    mips = fileInfo.mipLevels;
  }
  pl::gfx::Result r = pl::gfx::kErrInvalidCall;
  pl::gfx::IBaseTexture* made = nullptr;
  const auto colour = static_cast<pl::gfx::Color>(colorKey);
  const auto f = static_cast<uint32_t>(filter), mf = static_cast<uint32_t>(mipFilter);
  // The creators set one of three types, so the default branch is the volume texture.
  switch (key.m_eType) {
    case pl::gfx::ResourceType::Texture: {
      pl::gfx::ITexture* t = nullptr;
      r = pl::gfx::CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), key.m_uWidth, key.m_uHeight,
                                                   mips, key.m_uUsage, key.m_eFormat, key.m_ePool, f, mf, colour,
                                                   info, palette, &t);
      made = t;
      break;
    }
    case pl::gfx::ResourceType::CubeTexture: {
      pl::gfx::ICubeTexture* t = nullptr;
      r = pl::gfx::CreateCubeTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), key.m_uWidth, mips,
                                                       key.m_uUsage, key.m_eFormat, key.m_ePool, f, mf, colour, info,
                                                       palette, &t);
      made = t;
      break;
    }
    default: {
      pl::gfx::IVolumeTexture* t = nullptr;
      r = pl::gfx::CreateVolumeTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), key.m_uWidth,
                                                         key.m_uHeight, key.m_uDepth, mips, key.m_uUsage,
                                                         key.m_eFormat, key.m_ePool, f, mf, colour, info, palette, &t);
      made = t;
      break;
    }
  }
  // A call that reports success but yields no texture is turned into kErrFail, so success always
  // comes with a pointer.
  if (pl::gfx::Failed(r) || !made) return pl::gfx::Failed(r) ? r : pl::gfx::kErrFail;
  CMutexAutoLock lock(m_oTextureLock);
  // Another thread may have loaded the same key meanwhile: one texture per
  // key, the first one stays.
  int i = FindTextureEntry(key);
  if (i >= 0) {
    // The duplicate has just its creation reference so far, so one release gives it up.
    made->Release();
    pl::gfx::IBaseTexture* cached = m_aTextures[static_cast<unsigned>(i)].m_pTexture;
    cached->AddRef();
    *out = cached;
    return pl::gfx::kOk;
  }
  key.m_pTexture = made;
  // The count is now 2: the creation reference, which becomes the caller's, and the cache's. If
  // the list cannot grow, both have to be released.
  made->AddRef();  // the cache's own
  if (!m_aTextures.push_back(key)) {
    made->Release();
    made->Release();
    return pl::gfx::kErrOutOfMemory;
  }
  *out = made;
  return pl::gfx::kOk;
}

pl::gfx::Result CDX9ResourceCache::CreateTextureFromGFileEx(const char* path, unsigned width, unsigned height,
                                                            unsigned mipLevels, unsigned long usage,
                                                            pl::gfx::Format format, pl::gfx::Pool pool,
                                                            unsigned long filter, unsigned long mipFilter,
                                                            unsigned long colorKey, pl::gfx::ImageInfo* info,
                                                            SPaletteEntry* palette, pl::gfx::ITexture** out) {
  // Checked here because LoadTexture receives the address of a local and cannot see a null out.
  if (!out) return pl::gfx::kErrInvalidCall;
  DX9ResourceCache_Texture key{};
  key.m_uWidth = width;
  key.m_uHeight = height;
  key.m_uMipLevels = mipLevels;
  key.m_uUsage = static_cast<uint32_t>(usage);
  key.m_eFormat = format;
  key.m_ePool = pool;
  key.m_eType = pl::gfx::ResourceType::Texture;
  pl::gfx::IBaseTexture* t = nullptr;
  pl::gfx::Result r = LoadTexture(path, key, filter, mipFilter, colorKey, info, palette, &t);
  // The downcast holds because SameKey compares the type first: a cube texture cached under the
  // same path cannot come back from this request.
  if (pl::gfx::Succeeded(r)) *out = static_cast<pl::gfx::ITexture*>(t);
  return r;
}

pl::gfx::Result CDX9ResourceCache::CreateCubeTextureFromGFileEx(const char* path, unsigned size, unsigned mipLevels,
                                                                unsigned long usage, pl::gfx::Format format,
                                                                pl::gfx::Pool pool, unsigned long filter,
                                                                unsigned long mipFilter, unsigned long colorKey,
                                                                pl::gfx::ImageInfo* info, SPaletteEntry* palette,
                                                                pl::gfx::ICubeTexture** out) {
  if (!out) return pl::gfx::kErrInvalidCall;
  DX9ResourceCache_Texture key{};
  // The edge length goes into the width; height and depth stay 0 from the initialiser and are not
  // compared for cubes.
  key.m_uWidth = size;
  key.m_uMipLevels = mipLevels;
  key.m_uUsage = static_cast<uint32_t>(usage);
  key.m_eFormat = format;
  key.m_ePool = pool;
  key.m_eType = pl::gfx::ResourceType::CubeTexture;
  pl::gfx::IBaseTexture* t = nullptr;
  pl::gfx::Result r = LoadTexture(path, key, filter, mipFilter, colorKey, info, palette, &t);
  if (pl::gfx::Succeeded(r)) *out = static_cast<pl::gfx::ICubeTexture*>(t);
  return r;
}

pl::gfx::Result CDX9ResourceCache::CreateVolumeTextureFromGFileEx(
    const char* path, unsigned width, unsigned height, unsigned depth, unsigned mipLevels, unsigned long usage,
    pl::gfx::Format format, pl::gfx::Pool pool, unsigned long filter, unsigned long mipFilter, unsigned long colorKey,
    pl::gfx::ImageInfo* info, SPaletteEntry* palette, pl::gfx::IVolumeTexture** out) {
  if (!out) return pl::gfx::kErrInvalidCall;
  DX9ResourceCache_Texture key{};
  key.m_uWidth = width;
  key.m_uHeight = height;
  // Depth is part of the key here, so the same volume file requested at two depths gives two
  // textures.
  key.m_uDepth = depth;
  key.m_uMipLevels = mipLevels;
  key.m_uUsage = static_cast<uint32_t>(usage);
  key.m_eFormat = format;
  key.m_ePool = pool;
  key.m_eType = pl::gfx::ResourceType::VolumeTexture;
  pl::gfx::IBaseTexture* t = nullptr;
  pl::gfx::Result r = LoadTexture(path, key, filter, mipFilter, colorKey, info, palette, &t);
  if (pl::gfx::Succeeded(r)) *out = static_cast<pl::gfx::IVolumeTexture*>(t);
  return r;
}

// These defaults become part of the key, so a call to the Ex form with the same values shares the
// entry.
pl::gfx::Result CDX9ResourceCache::CreateTextureFromGFile(const char* path, pl::gfx::ITexture** out) {
  return CreateTextureFromGFileEx(path, pl::gfx::kDefault, pl::gfx::kDefault, kMipsFromFile, 0,
                                  pl::gfx::Format::Unknown, pl::gfx::Pool::Managed, pl::gfx::kDefault,
                                  pl::gfx::kDefault, 0, nullptr, nullptr, out);
}

pl::gfx::Result CDX9ResourceCache::CreateCubeTextureFromGFile(const char* path, pl::gfx::ICubeTexture** out) {
  return CreateCubeTextureFromGFileEx(path, pl::gfx::kDefault, kMipsFromFile, 0, pl::gfx::Format::Unknown,
                                      pl::gfx::Pool::Managed, pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr,
                                      nullptr, out);
}

pl::gfx::Result CDX9ResourceCache::CreateVolumeTextureFromGFile(const char* path, pl::gfx::IVolumeTexture** out) {
  return CreateVolumeTextureFromGFileEx(path, pl::gfx::kDefault, pl::gfx::kDefault, pl::gfx::kDefault, kMipsFromFile,
                                        0, pl::gfx::Format::Unknown, pl::gfx::Pool::Managed, pl::gfx::kDefault,
                                        pl::gfx::kDefault, 0, nullptr, nullptr, out);
}

bool CDX9ResourceCache::SafeRelease(pl::gfx::IBaseTexture*& texture) {
  if (!texture) return false;
  pl::gfx::IBaseTexture* own = nullptr;
  {
    CMutexAutoLock lock(m_oTextureLock);
    // The lookup comes before the release, because a texture outside the cache may be destroyed by
    // it.
    int i = FindTextureEntry(texture);
    uint32_t left = texture->Release();
    texture = nullptr;
    // With two holders the count is 3: the first release leaves 2 and returns false, the second
    // leaves 1, the cache's own, and the entry goes. A texture without an entry is simply
    // released, and the answer is false even if that destroyed it.
    if (i < 0 || left != 1) return false;
    own = m_aTextures[static_cast<unsigned>(i)].m_pTexture;
    m_aTextures.erase(m_aTextures.begin() + i);
  }
  // Done after the lock is dropped; with the entry erased, no lookup can hand the texture out
  // again.
  own->Release();
  return true;
}

bool CDX9ResourceCache::SafeRelease(pl::gfx::ICubeTexture*& texture) {
  // A reference to a base pointer cannot bind to a cube pointer, so the call goes through a local
  // and the caller's pointer is cleared by hand. Null passes through and gives false.
  pl::gfx::IBaseTexture* base = texture;
  texture = nullptr;
  return SafeRelease(base);
}

bool CDX9ResourceCache::Find(pl::gfx::IBaseTexture* const texture, DX9ResourceCache_Texture& entry) const {
  CMutexAutoLock lock(m_oTextureLock);
  int i = FindTextureEntry(texture);
  if (i < 0) return false;
  // The copied entry holds no additional reference to the texture.
  entry = m_aTextures[static_cast<unsigned>(i)];
  return true;
}

unsigned CDX9ResourceCache::GetTextureCount() const {
  CMutexAutoLock lock(m_oTextureLock);
  return m_aTextures.size();
}

// ---------------------------------------------------------------- registry
void CDX9ResourceCache::RegisterTexture(ITexture* const texture) {
  if (!texture) return;
  CMutexAutoLock lock(m_oTextureLock);
  // An object is listed once however often it registers, so a single UnregisterTexture removes it.
  for (ITexture* t : m_aRegisteredTextures)
    if (t == texture) return;
  m_aRegisteredTextures.push_back(texture);
}

// The pointer is compared but not dereferenced, so null or an unlisted object changes nothing.
void CDX9ResourceCache::UnregisterTexture(ITexture* const texture) {
  CMutexAutoLock lock(m_oTextureLock);
  for (unsigned i = 0; i < m_aRegisteredTextures.size(); ++i)
    if (m_aRegisteredTextures[i] == texture) {
      m_aRegisteredTextures.erase(m_aRegisteredTextures.begin() + i);
      return;
    }
}

unsigned CDX9ResourceCache::GetRegisteredTextureCount() const {
  CMutexAutoLock lock(m_oTextureLock);
  return m_aRegisteredTextures.size();
}

// ---------------------------------------------------------------- device events
// A texture object may unregister itself while it hears an event, so the
// list is walked over a copy.
long CDX9ResourceCache::OnLostDevice(CRenderDevice* device) {
  // Code that needs both locks must take them in this order; the reverse on another thread could
  // deadlock. A texture object that unregisters during the walk takes the texture lock again on
  // this thread, which depends on CMutex letting its owner re-enter.
  CMutexAutoLock textureLock(m_oTextureLock);
  CMutexAutoLock effectLock(m_oEffectLock);
  CGrowableArray<ITexture*> registered(m_aRegisteredTextures);
  for (ITexture* t : registered) t->OnLostDevice(device);
  for (const DX9ResourceCache_Effect& e : m_aEffects)
    if (e.m_pWrapper->GetEffect()) e.m_pWrapper->GetEffect()->OnLostDevice();
  // Direct3D 9 cannot reset a device while default-pool resources remain, so the cache gives up
  // its references to them; managed textures stay. Other holders must release theirs too, and
  // SafeRelease then finds no entry and does a plain release. Walking backwards keeps the erase
  // from shifting entries not yet visited.
  for (unsigned i = m_aTextures.size(); i-- > 0;)
    if (m_aTextures[i].m_ePool == pl::gfx::Pool::Default) {
      m_aTextures[i].m_pTexture->Release();
      m_aTextures.erase(m_aTextures.begin() + i);
    }
  return 0;
}

// Default-pool textures dropped on device loss are not reloaded here; the next request for such a
// key misses and reads the file again.
long CDX9ResourceCache::OnResetDevice(CRenderDevice* device) {
  CMutexAutoLock textureLock(m_oTextureLock);
  CMutexAutoLock effectLock(m_oEffectLock);
  CGrowableArray<ITexture*> registered(m_aRegisteredTextures);
  for (ITexture* t : registered) t->OnResetDevice(device);
  for (const DX9ResourceCache_Effect& e : m_aEffects)
    if (e.m_pWrapper->GetEffect()) e.m_pWrapper->GetEffect()->OnResetDevice();
  return 0;
}

long CDX9ResourceCache::OnDestroyDevice(CRenderDevice* device) {
  CMutexAutoLock textureLock(m_oTextureLock);
  CMutexAutoLock effectLock(m_oEffectLock);
  CGrowableArray<ITexture*> registered(m_aRegisteredTextures);
  for (ITexture* t : registered) t->OnDestroyDevice(device);
  // Cleared after the walk, so the objects hear of the destruction first. They get no further
  // events unless they register again.
  m_aRegisteredTextures.clear();
  DropAllEffects();
  // Unlike device loss, this covers textures of all pools. Just the cache's references go, so a
  // texture with other holders lives until they release it.
  for (unsigned i = m_aTextures.size(); i-- > 0;) m_aTextures[i].m_pTexture->Release();
  m_aTextures.clear();
  return 0;
}

}  // namespace ORV
