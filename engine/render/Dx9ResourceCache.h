// The process-wide owner of the graphics resources several engine objects
// share: loaded effects (keyed by the upper-cased file stem and the variant)
// and textures loaded from files (keyed by the upper-cased path and the
// creation values); the list of texture objects that must hear of device
// loss, reset and destruction; and the links of the shared effect
// parameters. Everything is created on the graphics device of the first
// render device.
//
// Results are the device layer's codes: kOk, kErrInvalidCall (0x8876086C),
// kErrFail (0x80004005), kErrInvalidData (0x88760B59).
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/Singleton.h"
#include "orv/TString.h"
#include "orv/Thread.h"
#include "pl/gfx/device.h"
#include "pl/gfx/effect.h"
#include "pl/gfx/image.h"

namespace ORV {

class CRenderDevice;
class ITexture;

// Names and paths are stored in entries of this many characters, the
// terminator included; longer ones are refused.
constexpr unsigned kResourceCacheNameLength = 260;

struct DX9ResourceCache_Effect {
  char m_szName[kResourceCacheNameLength];  // upper-cased file stem
  uint32_t m_uReserved;                     // 0 for every entry the cache makes
  SInitEffectParams m_oParams;
  EffectWrapper* m_pWrapper;
};

struct DX9ResourceCache_Texture {
  char m_szPath[kResourceCacheNameLength];  // upper-cased path as requested
  uint32_t m_uWidth, m_uHeight, m_uDepth, m_uMipLevels, m_uUsage;
  pl::gfx::Format m_eFormat;
  pl::gfx::Pool m_ePool;
  pl::gfx::ResourceType m_eType;   // Texture, VolumeTexture or CubeTexture
  pl::gfx::IBaseTexture* m_pTexture;  // the cache's own reference
};

// A palette of 256 entries (red, green, blue, flags), accepted and unused.
struct SPaletteEntry {
  uint8_t red, green, blue, flags;
};

class ORV_API CDX9ResourceCache : public TSingleton<CDX9ResourceCache> {
 public:
  using SetterCallback = void (*)(unsigned index, void* handle, void* value, unsigned count);

  CDX9ResourceCache();
  ~CDX9ResourceCache() override;
  CDX9ResourceCache(const CDX9ResourceCache&) = delete;
  CDX9ResourceCache& operator=(const CDX9ResourceCache&) = delete;

  // ---- effects (EffectWrapper::CreateEffectFromFile and
  // CreateEffectFromFileInMemory lead here)
  // Shared mode reuses a cached effect of the same stem and variant (one
  // more reference); otherwise reads "<folder><STEM>.FXOBJ" from the folder
  // the name gives and then from the working directory.
  pl::gfx::Result CreateEffectFromFile(const char* name, EffectWrapper** out, const SInitEffectParams& params,
                                       eCreateEffectMode mode);
  pl::gfx::Result CreateEffectFromMemory(const void* data, unsigned size, const char* name, EffectWrapper** out,
                                         const SInitEffectParams& params, eCreateEffectMode mode);
  // Gives back one reference: true when that freed the effect and its
  // wrapper.
  bool Remove(EffectWrapper* wrapper);
  bool Find(EffectWrapper* wrapper, DX9ResourceCache_Effect& entry) const;
  void SetEffectWorkingDirectory(const TString<char>& path);
  const TString<char>& GetEffectWorkingDirectory() const { return m_sEffectWorkingDirectory; }
  unsigned GetEffectCount() const;

  // ---- shared effect parameters
  static void SetterCallbackForVectors(unsigned index, void* handle, void* value, unsigned count);
  static void SetterCallbackForMatrices(unsigned index, void* handle, void* value, unsigned count);
  static void SetterCallbackForTextures(unsigned index, void* handle, void* value, unsigned count);
  void AttachSetterCallback(EffectWrapper* wrapper, unsigned index, SetterCallback setter);
  void ParseSharedParams(EffectWrapper* wrapper);
  pl::gfx::IEffectPool* GetEffectPool() const { return m_pEffectPool; }

  // ---- textures from files of the engine's file system. Mip levels: 0 and
  // -1 make a full chain, -2 takes the file's count. Failures leave out
  // untouched; a file that cannot be read answers kErrInvalidData.
  pl::gfx::Result CreateTextureFromGFileEx(const char* path, unsigned width, unsigned height, unsigned mipLevels,
                                           unsigned long usage, pl::gfx::Format format, pl::gfx::Pool pool,
                                           unsigned long filter, unsigned long mipFilter, unsigned long colorKey,
                                           pl::gfx::ImageInfo* info, SPaletteEntry* palette, pl::gfx::ITexture** out);
  pl::gfx::Result CreateCubeTextureFromGFileEx(const char* path, unsigned size, unsigned mipLevels,
                                               unsigned long usage, pl::gfx::Format format, pl::gfx::Pool pool,
                                               unsigned long filter, unsigned long mipFilter, unsigned long colorKey,
                                               pl::gfx::ImageInfo* info, SPaletteEntry* palette,
                                               pl::gfx::ICubeTexture** out);
  pl::gfx::Result CreateVolumeTextureFromGFileEx(const char* path, unsigned width, unsigned height, unsigned depth,
                                                 unsigned mipLevels, unsigned long usage, pl::gfx::Format format,
                                                 pl::gfx::Pool pool, unsigned long filter, unsigned long mipFilter,
                                                 unsigned long colorKey, pl::gfx::ImageInfo* info,
                                                 SPaletteEntry* palette, pl::gfx::IVolumeTexture** out);
  pl::gfx::Result CreateTextureFromGFile(const char* path, pl::gfx::ITexture** out);
  pl::gfx::Result CreateCubeTextureFromGFile(const char* path, pl::gfx::ICubeTexture** out);
  pl::gfx::Result CreateVolumeTextureFromGFile(const char* path, pl::gfx::IVolumeTexture** out);
  // Releases the caller's reference and clears the pointer; true when that
  // left the cache as the texture's only holder, so the texture was
  // destroyed and its entry erased.
  bool SafeRelease(pl::gfx::IBaseTexture*& texture);
  bool SafeRelease(pl::gfx::ICubeTexture*& texture);
  bool Find(pl::gfx::IBaseTexture* const texture, DX9ResourceCache_Texture& entry) const;
  unsigned GetTextureCount() const;

  // ---- texture objects that hear of device events (no references held)
  void RegisterTexture(ITexture* const texture);
  void UnregisterTexture(ITexture* const texture);
  unsigned GetRegisteredTextureCount() const;

  // ---- device events: texture lock, then effect lock; always 0.
  long OnLostDevice(CRenderDevice* device);
  long OnResetDevice(CRenderDevice* device);
  long OnDestroyDevice(CRenderDevice* device);

  // The graphics device resources are made on: the first render device's.
  static pl::gfx::IDevice* GetNativeDevice();

  // The cache when it exists, without making one (null before the first
  // GetInstance and after ReleaseInstance): texture objects that go away
  // unregister and give their textures back through it.
  static CDX9ResourceCache* GetExistingInstance() { return IsReleased() ? nullptr : m_poSingleton; }

 private:
  friend struct ResourceCacheTestAccess;

  // The effect a shared parameter is pushed through (null when none).
  static pl::gfx::IEffect* SharedEffect(unsigned index);
  // Entries of the effect list (effect lock held).
  int FindEffectEntry(const char* stem, const SInitEffectParams& params) const;
  int FindEffectEntry(const EffectWrapper* wrapper) const;
  // Makes the wrapper of a new effect and enters it (or, in shared mode,
  // takes the entry another thread made meanwhile).
  pl::gfx::Result AddEffect(pl::gfx::IEffect* effect, const char* stem, EffectWrapper** out,
                            const SInitEffectParams& params, eCreateEffectMode mode);
  // The cache's own reference to every entry goes; wrappers that holders
  // still use stay alive as orphans (effect lock held).
  void DropAllEffects();
  int FindTextureEntry(const DX9ResourceCache_Texture& key) const;
  int FindTextureEntry(const pl::gfx::IBaseTexture* texture) const;
  pl::gfx::Result LoadTexture(const char* path, DX9ResourceCache_Texture& key, unsigned long filter,
                              unsigned long mipFilter, unsigned long colorKey, pl::gfx::ImageInfo* info,
                              SPaletteEntry* palette, pl::gfx::IBaseTexture** out);

  mutable CMutex m_oTextureLock;
  mutable CMutex m_oEffectLock;
  CGrowableArray<ITexture*> m_aRegisteredTextures;
  TString<char> m_sEffectWorkingDirectory;
  CGrowableArray<DX9ResourceCache_Effect> m_aEffects;
  CGrowableArray<DX9ResourceCache_Texture> m_aTextures;
  pl::gfx::IEffect* m_apSharedParamEffects[3];
  pl::gfx::IEffectPool* m_pEffectPool;
};

}  // namespace ORV
