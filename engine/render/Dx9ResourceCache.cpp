// The resource cache: the object, its effect side and the shared-parameter
// links. Textures and device events: Dx9ResourceCacheTextures.cpp.
#include "engine/render/Dx9ResourceCache.h"

#include <cstring>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/SharedEffectParams.h"
#include "engine/render/Texture.h"
#include "engine/render/WholeFile.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// The render device's events reach the cache and the shared parameters.
void SinkCreate(CRenderDevice*) { TSingleton<CDX9ResourceCache>::GetInstance(); }
// The cache goes first, so its textures and effects have had their reset call by the time the
// shared-parameter manager gets its own.
void SinkReset(CRenderDevice* device) {
  if (CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance()) cache->OnResetDevice(device);
  if (CSharedParamManager* shared = TSingleton<CSharedParamManager>::GetInstance()) shared->OnResetDevice(device);
}
void SinkLost(CRenderDevice* device) {
  if (CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance()) cache->OnLostDevice(device);
}
void SinkDestroy(CRenderDevice* device) {
  if (CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance()) cache->OnDestroyDevice(device);
}
// The sinks are matched by position (create, reset, lost, destroy). They have the same signature,
// so two swapped entries would still compile.
const SRenderDeviceEventSinks kSinks = {SinkCreate, SinkReset, SinkLost, SinkDestroy};
// The constructor of the global object installs the sinks during static initialisation, with no
// call needed elsewhere. kSinks has static storage, so the pointer handed over stays valid.
struct InstallSinks {
  InstallSinks() { CRenderDevice::SetEventSinks(&kSinks); }
} g_installSinks;

// The upper-cased file stem of a name (no folder, no extension), and the
// upper-cased drive and folder.
void SplitName(const char* name, TString<char>* folder, TString<char>* stem) {
  TString<char> upper(name);
  // Entries are compared with strcmp, so upper-casing here is what lets "Dualpass.fxobj" and
  // "DUALPASS.FXOBJ" share one entry.
  upper.ToUpperCase();
  TString<char> drive, dir, file, extension;
  upper.FindDrivePathFilename(drive, dir, file);
  file.FindFilenameExtension(*stem, extension);
  *folder = drive + dir;
}

}  // namespace

// Reads a file into the vector and closes it on success and failure alike. An empty file counts as
// success with an empty vector, so callers that need data test for that themselves. After a short
// read the vector is already resized, so its contents mean nothing when the result is false.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  GFile* f = ORV::fopen(path, "rb");
  if (!f) return false;
  int64_t size = ORV::fsize(f);
  // The upper limit of 2 GB less one byte keeps the later casts of the size to unsigned lossless.
  bool ok = size >= 0 && size <= 0x7FFFFFFF;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = size == 0 || ORV::fread(bytes->data(), 1, static_cast<unsigned>(size), f) == static_cast<unsigned>(size);
  }
  ORV::fclose(f);
  return ok;
}

CDX9ResourceCache::CDX9ResourceCache()
    : m_sEffectWorkingDirectory("Media\\Shaders\\"), m_apSharedParamEffects{}, m_pEffectPool(nullptr) {
  m_oTextureLock.Setup();
  m_oEffectLock.Setup();
  // The pointer may stay null if no pool can be made; AddEffect then skips the shared parameters.
  pl::gfx::CreateEffectPool(&m_pEffectPool);
}

CDX9ResourceCache::~CDX9ResourceCache() {
  {
    CMutexAutoLock lock(m_oEffectLock);
    // These extra references are given back before DropAllEffects judges from the reference counts
    // who still holds an effect.
    for (auto& e : m_apSharedParamEffects) pl::gfx::SafeRelease(e);
    DropAllEffects();
  }
  {
    // The cache's own texture references go with it.
    CMutexAutoLock lock(m_oTextureLock);
    for (unsigned i = m_aTextures.size(); i-- > 0;) pl::gfx::SafeRelease(m_aTextures[i].m_pTexture);
    m_aTextures.clear();
    m_aRegisteredTextures.clear();
  }
  // The pool goes last, after the effects that were created in it have been given up.
  pl::gfx::SafeRelease(m_pEffectPool);
}

// Null while there is no hardware render device; the loaders answer that with kErrInvalidCall.
pl::gfx::IDevice* CDX9ResourceCache::GetNativeDevice() {
  return g_pFirstHardwareRenderDevice ? g_pFirstHardwareRenderDevice->GetNativeDevice() : nullptr;
}

// ---------------------------------------------------------------- effects
int CDX9ResourceCache::FindEffectEntry(const char* stem, const SInitEffectParams& params) const {
  for (unsigned i = 0; i < m_aEffects.size(); ++i) {
    const DX9ResourceCache_Effect& e = m_aEffects[i];
    if (e.m_uReserved == 0 && e.m_oParams == params && std::strcmp(e.m_szName, stem) == 0) return static_cast<int>(i);
  }
  return -1;
}

int CDX9ResourceCache::FindEffectEntry(const EffectWrapper* wrapper) const {
  for (unsigned i = 0; i < m_aEffects.size(); ++i)
    if (m_aEffects[i].m_pWrapper == wrapper) return static_cast<int>(i);
  return -1;
}

// Looks in the cache, then reads and creates the effect without the lock, so a slow load does not
// block other threads. AddEffect therefore repeats the lookup before it enters the result. Modes
// other than shared skip both lookups and get a wrapper of their own.
pl::gfx::Result CDX9ResourceCache::CreateEffectFromFile(const char* name, EffectWrapper** out,
                                                        const SInitEffectParams& params, eCreateEffectMode mode) {
  if (!name || !out) return pl::gfx::kErrInvalidCall;
  TString<char> folder, stem;
  SplitName(name, &folder, &stem);
  // An entry holds 260 characters with the terminator.
  if (stem.Length() >= kResourceCacheNameLength) return pl::gfx::kErrInvalidCall;
  if (mode == eCreateEffectMode_Shared) {
    CMutexAutoLock lock(m_oEffectLock);
    int i = FindEffectEntry(stem.c_str(), params);
    if (i >= 0) {
      EffectWrapper* w = m_aEffects[static_cast<unsigned>(i)].m_pWrapper;
      // The caller's reference is taken while the lock is held; otherwise a Remove on another
      // thread could free the wrapper in between.
      AddRefIfNotNull(w);
      *out = w;
      return pl::gfx::kOk;
    }
  }
  TString<char> candidates[2];
  unsigned count = 0;
  // The extension given by the caller is dropped. With the default directory, "Dualpass.fxobj" has
  // one candidate, "Media\Shaders\DUALPASS.FXOBJ"; a name with a folder tries that folder first.
  // If both fail, the caller gets the result of the last one.
  if (!folder.IsEmpty()) candidates[count++] = folder + stem + TString<char>(".FXOBJ");
  candidates[count++] = m_sEffectWorkingDirectory + stem + TString<char>(".FXOBJ");
  pl::gfx::Result result = pl::gfx::kErrFail;
  pl::gfx::IEffect* effect = nullptr;
  std::vector<uint8_t> bytes;
  for (unsigned i = 0; i < count && !effect; ++i) {
    if (!ReadWholeFile(candidates[i].c_str(), &bytes)) {
      result = pl::gfx::kErrFail;
      continue;
    }
    pl::gfx::IBlob* errors = nullptr;
    pl::gfx::IDevice* device = GetNativeDevice();
    result = device && !bytes.empty()
                 ? pl::gfx::CreateEffect(device, bytes.data(), bytes.size(), nullptr, nullptr, 0, m_pEffectPool,
                                         &effect, &errors)
                 : (device ? pl::gfx::kErrInvalidData : pl::gfx::kErrInvalidCall);
    pl::gfx::SafeRelease(errors);
    if (pl::gfx::Failed(result)) effect = nullptr;
  }
  if (!effect) return result;
  return AddEffect(effect, stem.c_str(), out, params, mode);
}

// There is no lookup before the effect is created. In shared mode AddEffect may then discard the
// new effect for a cached one with the same stem and variant; the data itself is not compared.
pl::gfx::Result CDX9ResourceCache::CreateEffectFromMemory(const void* data, unsigned size, const char* name,
                                                          EffectWrapper** out, const SInitEffectParams& params,
                                                          eCreateEffectMode mode) {
  if (!name || !out) return pl::gfx::kErrInvalidCall;
  TString<char> folder, stem;
  SplitName(name, &folder, &stem);
  if (stem.Length() >= kResourceCacheNameLength) return pl::gfx::kErrInvalidCall;
  pl::gfx::IDevice* device = GetNativeDevice();
  if (!device || !data) return pl::gfx::kErrInvalidCall;
  pl::gfx::IEffect* effect = nullptr;
  pl::gfx::IBlob* errors = nullptr;
  pl::gfx::Result r =
      pl::gfx::CreateEffect(device, data, size, nullptr, nullptr, 0, m_pEffectPool, &effect, &errors);
  pl::gfx::SafeRelease(errors);
  if (pl::gfx::Failed(r)) return r;
  return AddEffect(effect, stem.c_str(), out, params, mode);
}

pl::gfx::Result CDX9ResourceCache::AddEffect(pl::gfx::IEffect* effect, const char* stem, EffectWrapper** out,
                                             const SInitEffectParams& params, eCreateEffectMode mode) {
  EffectWrapper* wrapper = GMemNew<EffectWrapper>(gmem, __FILE__, __LINE__, __func__);
  if (!wrapper) {
    effect->Release();
    return pl::gfx::kErrOutOfMemory;
  }
  wrapper->SetEffect(effect);
  wrapper->BuildParamTable();
  DX9ResourceCache_Effect entry{};
  // The entry starts zeroed and at most 259 characters are copied, so the terminator is in place.
  std::strncpy(entry.m_szName, stem, kResourceCacheNameLength - 1);
  entry.m_uReserved = 0;
  entry.m_oParams = params;
  entry.m_pWrapper = wrapper;
  // A new effect now counts two references: the one from its creation, which passes to the caller,
  // and this one. Remove relies on that split.
  effect->AddRef();  // the cache's own
  CMutexAutoLock lock(m_oEffectLock);
  int i = mode == eCreateEffectMode_Shared ? FindEffectEntry(stem, params) : -1;
  if (i >= 0 || !m_aEffects.push_back(entry)) {
    // Another thread entered the same key meanwhile (or the list is full).
    effect->Release();
    // Both references go, the one from creation and the one taken for the cache, before the unused
    // wrapper is deleted.
    effect->Release();
    GMemDelete(gmem, wrapper);
    if (i < 0) return pl::gfx::kErrOutOfMemory;
    EffectWrapper* cached = m_aEffects[static_cast<unsigned>(i)].m_pWrapper;
    AddRefIfNotNull(cached);
    *out = cached;
    return pl::gfx::kOk;
  }
  *out = wrapper;
  // The effect lock is still held here and AttachSetterCallback takes it again, so this depends on
  // CMutex letting its owner re-enter.
  if (m_pEffectPool) ParseSharedParams(wrapper);
  return pl::gfx::kOk;
}

bool CDX9ResourceCache::Remove(EffectWrapper* wrapper) {
  if (!wrapper) return false;
  CMutexAutoLock lock(m_oEffectLock);
  int i = FindEffectEntry(wrapper);
  pl::gfx::IEffect* effect = wrapper->GetEffect();
  if (i < 0) {
    // A wrapper that outlived its entry: its last holder frees it.
    if (!wrapper->IsOrphan() || !effect) return false;
    uint32_t own = 0;
    for (pl::gfx::IEffect* e : m_apSharedParamEffects) own += e == effect ? 1u : 0u;
    // The cache's entry reference is already gone for an orphan, but the shared-parameter slots
    // may still hold the effect. With one holder and one slot the count falls from 2 to 1, which
    // equals own, so the wrapper is freed while the effect lives on in the slot.
    if (effect->Release() > own) return false;
    GMemDelete(gmem, wrapper);
    return true;
  }
  // One remaining reference means that just the cache holds the effect. With two holders the count
  // is 3: the first Remove leaves 2 and returns false, the second leaves 1 and goes on to free it.
  // An effect that is also in a shared-parameter slot stays above 1 and so remains cached.
  if (effect->Release() != 1) return false;
  uint32_t left = effect->Release();  // the cache's own
  m_aEffects.erase(m_aEffects.begin() + i);
  if (left != 0) {
    // Someone took a reference behind the cache's back: the entry is gone,
    // the wrapper lives on until that holder lets go.
    wrapper->SetOrphan();
    return false;
  }
  GMemDelete(gmem, wrapper);
  return true;
}

bool CDX9ResourceCache::Find(EffectWrapper* wrapper, DX9ResourceCache_Effect& entry) const {
  CMutexAutoLock lock(m_oEffectLock);
  int i = FindEffectEntry(wrapper);
  if (i < 0) return false;
  // The copy carries no reference, so its wrapper pointer is good only as long as the caller holds
  // one.
  entry = m_aEffects[static_cast<unsigned>(i)];
  return true;
}

unsigned CDX9ResourceCache::GetEffectCount() const {
  CMutexAutoLock lock(m_oEffectLock);
  return m_aEffects.size();
}

void CDX9ResourceCache::SetEffectWorkingDirectory(const TString<char>& path) {
  m_sEffectWorkingDirectory = path;
  unsigned n = path.Length();
  // File names are appended directly to this string, so "Media\Fx" becomes "Media\Fx\". An empty
  // path stays empty and gives bare file names.
  if (n && path[n - 1] != '\\' && path[n - 1] != '/') m_sEffectWorkingDirectory += '\\';
}

void CDX9ResourceCache::DropAllEffects() {
  for (unsigned i = m_aEffects.size(); i-- > 0;) {
    EffectWrapper* w = m_aEffects[i].m_pWrapper;
    pl::gfx::IEffect* effect = w->GetEffect();
    // References the cache keeps for the shared parameters are its own too.
    uint32_t own = 0;
    for (pl::gfx::IEffect* e : m_apSharedParamEffects) own += e && e == effect ? 1u : 0u;
    // This gives back the entry's reference. A count above own means holders outside the cache,
    // and deleting the wrapper would leave them with a dangling pointer.
    if (effect && effect->Release() > own) {
      // Materials still hold it: it stays alive until they give it back.
      w->SetOrphan();
      continue;
    }
    GMemDelete(gmem, w);
  }
  m_aEffects.clear();
}

// ---------------------------------------------------------------- shared parameters
void CDX9ResourceCache::ParseSharedParams(EffectWrapper* wrapper) {
  if (!m_pEffectPool) return;
  AttachSetterCallback(wrapper, 1, SetterCallbackForVectors);
  AttachSetterCallback(wrapper, 0, SetterCallbackForTextures);
}

void CDX9ResourceCache::AttachSetterCallback(EffectWrapper* wrapper, unsigned index, SetterCallback setter) {
  CSharedParamManager* shared = TSingleton<CSharedParamManager>::GetInstance();
  // Once an index is linked, effects loaded later leave it alone.
  if (!shared || !wrapper || index >= kSharedParamCount || shared->HasShaderParamLink(index)) return;
  HwHandle h = CSharedParamManager::GetParamHandleFromFx(index, wrapper);
  const EffectWrapper::SFXParam* param = wrapper->GetParam(h);
  if (!param) return;
  pl::gfx::FxParameterDesc desc{};
  wrapper->GetEffect()->GetParameterDesc(param->m_hParam, &desc);
  CMutexAutoLock lock(m_oEffectLock);
  // The new reference is taken before the old one is released, so the effect survives if the slot
  // already held this same one.
  wrapper->GetEffect()->AddRef();
  pl::gfx::SafeRelease(m_apSharedParamEffects[index]);
  m_apSharedParamEffects[index] = wrapper->GetEffect();
  // The setters push a value through the one effect kept for the index, so a link is made just for
  // a parameter that the effect flags as shared.
  if (desc.flags & pl::gfx::kFxParamShared)
    shared->SetShaderParamLink(index, reinterpret_cast<void*>(param->m_hParam), setter);
}

pl::gfx::IEffect* CDX9ResourceCache::SharedEffect(unsigned index) {
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  return cache && index < kSharedParamCount ? cache->m_apSharedParamEffects[index] : nullptr;
}

void CDX9ResourceCache::SetterCallbackForVectors(unsigned index, void* handle, void* value, unsigned) {
  pl::gfx::IEffect* effect = SharedEffect(index);
  if (effect && value) effect->SetVector(reinterpret_cast<pl::gfx::FxHandle>(handle), static_cast<const float*>(value));
}

void CDX9ResourceCache::SetterCallbackForMatrices(unsigned index, void* handle, void* value, unsigned) {
  pl::gfx::IEffect* effect = SharedEffect(index);
  if (!effect || !value) return;
  // The value arrives as an untyped pointer; copying it into a local matrix avoids relying on its
  // alignment.
  pl::gfx::Matrix m;
  std::memcpy(&m, value, sizeof m);
  effect->SetMatrix(reinterpret_cast<pl::gfx::FxHandle>(handle), m);
}

void CDX9ResourceCache::SetterCallbackForTextures(unsigned index, void* handle, void* value, unsigned) {
  pl::gfx::IEffect* effect = SharedEffect(index);
  if (!effect || !value) return;
  // The value points to a texture pointer, not to the texture itself. A null value is ignored
  // above, while a null pointer stored in it sets the parameter to no texture.
  ITexture* texture;
  std::memcpy(&texture, value, sizeof texture);
  effect->SetTexture(reinterpret_cast<pl::gfx::FxHandle>(handle), texture ? texture->GetNativeTexture() : nullptr);
}

}  // namespace ORV
