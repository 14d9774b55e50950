/*
 * Keeps textures, vertex buffers, index buffers and effects under numeric ids, and carries the
 * textures and effects through an archive. Save writes the base part, a section of internal
 * textures, a section of internal effects, then the lists of external textures and external
 * effects; Load reads them in that same order. File images pass through one buffer that the steps
 * share. The maps own a reference on each non-null value, and a resource that fails to load keeps
 * its id with a null value. Both directions need a DX9EngineStreamContext on the archive.
 */
#include "engine/render/DX9ResourcePack.h"

#include <vector>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/EffectWrapper.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureFromMemory.h"
#include "engine/render/WholeFile.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {

namespace {

constexpr const char* kNoContext = "Engine Context NOT found in the Archive.";
constexpr const char* kTexturesFailed = "Some texture files could not be loaded/streamed.";
constexpr const char* kEffectsNotStreamed = "Some effects could not be streamed.";
constexpr const char* kEffectFilesFailed = "Some effect files could not be loaded/streamed.";
constexpr const char* kExternalEffectsFailed = "Some effects files could not be loaded/streamed.";

// The same value opens a section and ends it, so no entry may have the id -1: ReadEntry would take
// it for the end.
constexpr int32_t kSectionMarker = -1;

void ReleaseEffect(EffectWrapper* effect) {
  if (!effect) return;
  // Effects are given back through the cache instead of by a Release call; with no cache in
  // existence nothing is done.
  if (CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance()) cache->Remove(effect);
}

template <class V>
void ReleaseValue(V* value) {
  if (value) value->Release();
}
// This plain overload wins over the template for effects, which lets the map helpers below treat
// all four kinds of resource alike.
void ReleaseValue(EffectWrapper* value) { ReleaseEffect(value); }
template <class V>
void AddRefValue(V* value) {
  if (value) value->AddRef();
}
void AddRefValue(EffectWrapper* value) { AddRefIfNotNull(value); }

// A whole file of the engine's file system into buffer. Names longer than
// the resource cache takes are refused as the cache refuses them.
bool ReadFileInto(const TString<char>& path, CGrowableArray<signed char>& buffer) {
  buffer.clear();
  if (path.IsEmpty() || path.Length() >= kResourceCacheNameLength) return false;
  std::vector<uint8_t> bytes;
  // An empty file counts as a failure, because a zero-length image is how the save code marks a
  // resource whose bytes it could not get. The buffer was cleared first, so such a failure leaves
  // it empty.
  if (!ReadWholeFile(path.c_str(), &bytes) || bytes.empty()) return false;
  if (!buffer.resize(static_cast<unsigned>(bytes.size()))) return false;
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return true;
}

// The stored path resolved for loading: into the kind's folder when one is
// set, then every path macro applied in order.
TString<char> ResolvePath(const TString<char>& stored, const TString<char>& folder,
                          const CGrowableArray<PathMacro>& macros) {
  // With a folder set, only the file name of the stored path is kept: "ART\ROCK" with the folder
  // "data" becomes "data\ROCK". Without one, the stored path is used as it is.
  TString<char> path = stored;
  if (!folder.IsEmpty()) {
    TString<char> drive, directory, file;
    stored.FindDrivePathFilename(drive, directory, file);
    path = folder;
    const char last = folder[folder.Length() - 1];
    if (last != '\\' && last != '/') path += '\\';
    path += file;
  }
  // Macros run over the result of the ones before, so a later macro can act on text that an
  // earlier one, or the folder, put in. Order therefore matters. Empty names are passed over.
  for (unsigned i = 0; i < macros.size(); ++i)
    if (!macros[i].m_sName.IsEmpty()) path.Replace(macros[i].m_sName, macros[i].m_sValue);
  return path;
}

// A file image: its byte count, then the bytes.
void WriteImage(ArchiveStream& stream, const CGrowableArray<signed char>& buffer) {
  // An empty buffer writes just the count 0, which the loaders read back as an empty image.
  stream << static_cast<int32_t>(buffer.size());
  if (buffer.size()) stream << OutputStream::RawData{buffer.data(), buffer.size(), 1};
}

// One entry of an internal section, read whole whatever happens to it.
struct SectionEntry {
  int32_t id = 0;
  int32_t type = 0;
  TString<char> path;
  int32_t renderTarget = 0;
};

}  // namespace

bool PlatformSpecific_CreateFromFileInMemory(pl::gfx::IBaseTexture** out, CRenderDevice* device, eResourceType type,
                                             CGrowableArray<signed char>& bytes, eTEXTUREMEMPOOL pool,
                                             unsigned threshold) {
  *out = nullptr;
  pl::gfx::IDevice* native = device ? device->GetNativeDevice() : nullptr;
  // From here on a false answer leaves *out null. On success the caller owns the texture's
  // reference.
  if (!native || bytes.size() == 0) return false;
  pl::gfx::Result r = pl::gfx::kErrFail;
  switch (type) {
    case eRESOURCE_TEXTURE2D:
      // Only the 2D loader takes the size threshold; cube and volume textures are created without
      // it.
      r = CreateTexture2dFromFileInMemory(native, bytes.data(), bytes.size(), out, pool, threshold);
      break;
    case eRESOURCE_CUBETEXTURE:
      r = CreateCubeTextureFromFileInMemory(native, bytes.data(), bytes.size(), out, pool);
      break;
    case eRESOURCE_VOLUMETEXTURE:
      r = CreateVolumeTextureFromFileInMemory(native, bytes.data(), bytes.size(), out, pool);
      break;
    // The type may be a number cast straight from a stream, so values outside the three texture
    // kinds end here.
    default:
      return false;
  }
  if (pl::gfx::Failed(r)) pl::gfx::SafeRelease(*out);
  // The pointer decides, not the result code: a call that reports success but yields no texture is
  // still a failure.
  return *out != nullptr;
}

DX9ResourcePack::~DX9ResourcePack() { Clear(); }
unsigned DX9ResourcePack::GetClassId() const { return ClassId::DX9ResourcePack; }
ResourcePackBase* DX9ResourcePack::Create() { return GMemNew<DX9ResourcePack>(gmem, "", 0, ""); }

// ================================================================ ids
namespace {

template <class V>
unsigned AddOnceTo(DX9ResourcePack::Map<V>& map, V value, unsigned newId) {
  for (const auto& entry : map)
    if (entry.second == value) return entry.first;
  // A reference is taken only when the value is new to the map; adding a value again just returns
  // its id.
  AddRefValue(value);
  map[newId] = value;
  return newId;
}

template <class V>
void SetIn(DX9ResourcePack::Map<V>& map, unsigned id, V value) {
  // The new reference comes before the old one is released. Setting an id to the object it already
  // holds then moves the count 1, 2, 1; the other order would pass through 0 and destroy it.
  AddRefValue(value);
  auto found = map.find(id);
  if (found == map.end()) {
    map[id] = value;
    return;
  }
  V old = found->second;
  found->second = value;
  ReleaseValue(old);
}

template <class V>
V GetFrom(const DX9ResourcePack::Map<V>& map, unsigned id) {
  // An unknown id and an entry whose load failed both answer null. No reference is added, so a
  // caller that keeps the pointer must take one.
  auto found = map.find(id);
  return found == map.end() ? nullptr : found->second;
}

template <class V>
unsigned FindIn(const DX9ResourcePack::Map<V>& map, V value) {
  for (const auto& entry : map)
    if (entry.second == value) return entry.first;
  // 0 means not found, and the AddOnce methods test for it, so an entry stored under id 0 looks
  // absent to them.
  return 0;
}

}  // namespace

unsigned DX9ResourcePack::AddOnce(pl::gfx::IBaseTexture* t) {
  // The search comes first so that GetUnusedResourceId is called only for a new value. As an
  // argument of AddOnceTo it would be evaluated before that function's own search.
  if (unsigned id = FindIn(m_textures, t)) return id;
  return AddOnceTo(m_textures, t, GetUnusedResourceId());
}
unsigned DX9ResourcePack::AddOnce(pl::gfx::IVertexBuffer* b) {
  if (unsigned id = FindIn(m_vertexBuffers, b)) return id;
  return AddOnceTo(m_vertexBuffers, b, GetUnusedResourceId());
}
unsigned DX9ResourcePack::AddOnce(pl::gfx::IIndexBuffer* b) {
  if (unsigned id = FindIn(m_indexBuffers, b)) return id;
  return AddOnceTo(m_indexBuffers, b, GetUnusedResourceId());
}
unsigned DX9ResourcePack::AddOnce(EffectWrapper* e) {
  if (unsigned id = FindIn(m_effects, e)) return id;
  return AddOnceTo(m_effects, e, GetUnusedResourceId());
}

void DX9ResourcePack::SetResource(unsigned id, pl::gfx::IBaseTexture* t) {
  // A null texture is stored as well. Its id stays in the map, and SaveTextures later writes it as
  // an entry without an image.
  SetIn(m_textures, id, t);
  NotifyLastUsedResourceId(id);
}
void DX9ResourcePack::SetResource(unsigned id, pl::gfx::IVertexBuffer* b) {
  SetIn(m_vertexBuffers, id, b);
  NotifyLastUsedResourceId(id);
}
void DX9ResourcePack::SetResource(unsigned id, pl::gfx::IIndexBuffer* b) {
  SetIn(m_indexBuffers, id, b);
  NotifyLastUsedResourceId(id);
}
void DX9ResourcePack::SetResource(unsigned id, EffectWrapper* e) {
  SetIn(m_effects, id, e);
  NotifyLastUsedResourceId(id);
}

pl::gfx::IBaseTexture* DX9ResourcePack::GetTexture(unsigned id) const { return GetFrom(m_textures, id); }
pl::gfx::IVertexBuffer* DX9ResourcePack::GetVertexBuffer(unsigned id) const { return GetFrom(m_vertexBuffers, id); }
pl::gfx::IIndexBuffer* DX9ResourcePack::GetIndexBuffer(unsigned id) const { return GetFrom(m_indexBuffers, id); }
EffectWrapper* DX9ResourcePack::GetEffect(unsigned id) const { return GetFrom(m_effects, id); }

void DX9ResourcePack::Clear() {
  // The maps hold plain pointers, so clearing them alone would drop the pack's references without
  // releasing them.
  for (auto& e : m_textures) ReleaseValue(e.second);
  for (auto& e : m_vertexBuffers) ReleaseValue(e.second);
  for (auto& e : m_indexBuffers) ReleaseValue(e.second);
  for (auto& e : m_effects) ReleaseValue(e.second);
  m_textures.clear();
  m_vertexBuffers.clear();
  m_indexBuffers.clear();
  m_effects.clear();
  m_uLastUsedId = 0;
}

// ================================================================ saving
bool DX9ResourcePack::PlatformSpecific_SaveToFileInMemory(ArchiveStream&, pl::gfx::IBaseTexture* texture,
                                                          CGrowableArray<signed char>& buffer) const {
  buffer.clear();
  std::vector<uint8_t> bytes;
  // Used for textures with no source path. DDS is a whole file image, so loading takes the same
  // route as for an image copied from disk.
  if (!texture || pl::gfx::Failed(pl::gfx::SaveTextureToFileInMemory(&bytes, pl::gfx::ImageFileFormat::Dds,
                                                                     texture, nullptr)))
    return false;
  // UINT32_MAX / 2 is 2147483647, the largest size that WriteImage can store in its int32_t count.
  if (bytes.empty() || bytes.size() > UINT32_MAX / 2 || !buffer.resize(static_cast<unsigned>(bytes.size())))
    return false;
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return true;
}

// A texture whose image cannot be made is written with an empty image (it
// loads as a missing texture) and the section still gets its end marker, so
// that the record stays readable; the failure is reported all the same.
bool DX9ResourcePack::SaveTextures(ArchiveStream& stream, CGrowableArray<ExternalResourceInfo>& external,
                                   CGrowableArray<signed char>& buffer) const {
  // The context is used without a null test; Save has checked it before calling.
  const DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  bool ok = true;
  // A section with one texture of id 7 reads: -1, 7, type, path, 0, byte count, bytes, -1.
  stream << kSectionMarker;
  for (const auto& entry : m_textures) {
    ResourceInfo info;
    PathStrings parts;
    context->GetResourceInfo(&info, entry.second, parts);
    if (!info.m_bInternal && entry.second) {
      ExternalResourceInfo e;
      e.m_uId = entry.first;
      e.m_eType = static_cast<eResourceType>(info.m_eType);
      e.m_sPath = info.m_sSavedPath;
      // External textures are only noted here. Save writes the list after both internal sections,
      // so nothing of them may enter the stream now.
      external.push_back(e);
      continue;
    }
    // An empty entry (a texture that failed to load) stays empty.
    const bool renderTarget = info.m_bRenderTarget || !entry.second;
    stream << static_cast<int32_t>(entry.first) << static_cast<int32_t>(info.m_eType) << info.m_sSavedPath
           << static_cast<int32_t>(renderTarget ? 1 : 0);
    // No image follows an entry with the flag set. LoadInternalTextures skips its image read on
    // the same flag, so both must change together or the stream falls out of step.
    if (renderTarget) continue;
    // With a source path the original file goes in byte for byte; without one the texture's
    // present contents are encoded.
    bool imaged = info.m_sSourcePath.IsEmpty() ? PlatformSpecific_SaveToFileInMemory(stream, entry.second, buffer)
                                               : ReadFileInto(info.m_sSourcePath, buffer);
    if (!imaged) {
      ok = false;
      buffer.clear();
    }
    WriteImage(stream, buffer);
  }
  stream << kSectionMarker;
  return ok;
}

bool DX9ResourcePack::SaveEffects(ArchiveStream& stream, CGrowableArray<ExternalResourceInfo>& external,
                                  CGrowableArray<signed char>& buffer) const {
  const DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  bool ok = true;
  stream << kSectionMarker;
  for (const auto& entry : m_effects) {
    ResourceInfo info;
    PathStrings parts;
    context->GetResourceInfo(&info, entry.second, parts);
    if (!info.m_bInternal) {
      ExternalResourceInfo e;
      e.m_uId = entry.first;
      e.m_eType = eRESOURCE_EFFECT;
      e.m_sPath = info.m_sSavedPath;
      external.push_back(e);
      continue;
    }
    // The closing 0 fills the place of the render-target flag, as ReadEntry reads one header
    // layout for both sections. For effects an image always follows.
    stream << static_cast<int32_t>(entry.first) << static_cast<int32_t>(eRESOURCE_EFFECT) << info.m_sSavedPath
           << int32_t(0);
    // The effect's file: by its name, then in the cache's working folder.
    bool read = ReadFileInto(info.m_sSourcePath, buffer);
    if (!read)
      if (CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance())
        read = ReadFileInto(cache->GetEffectWorkingDirectory() + info.m_sSourcePath, buffer);
    if (!read) {
      ok = false;
      buffer.clear();
    }
    WriteImage(stream, buffer);
  }
  stream << kSectionMarker;
  return ok;
}

namespace {

ArchiveStream& WriteExternal(ArchiveStream& stream, const CGrowableArray<ExternalResourceInfo>& list) {
  // The count is written even when the list is empty, since ReadExternal always expects one.
  stream << static_cast<int32_t>(list.size());
  for (unsigned i = 0; i < list.size(); ++i)
    stream << static_cast<int32_t>(list[i].m_uId) << static_cast<int32_t>(list[i].m_eType) << list[i].m_sPath;
  return stream;
}

// An id, a type and a string of at least one byte: 12 bytes at least.
bool ReadExternal(ArchiveStream& stream, CGrowableArray<ExternalResourceInfo>& list) {
  uint32_t count = 0;
  stream >> count;
  // Load passes the same list for textures and then effects, so the earlier entries must go first.
  list.clear();
  if (!stream.CanContinue() || !stream.CheckCount(count, 12)) return false;
  // A stream that breaks midway ends the loop and the function answers false. The list may then
  // hold a half-read entry, and Load does not use it.
  for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
    ExternalResourceInfo e;
    int32_t id = 0, type = 0;
    stream >> id >> type >> e.m_sPath;
    e.m_uId = static_cast<uint32_t>(id);
    e.m_eType = static_cast<eResourceType>(type);
    if (!list.push_back(e)) {
      stream.SetError(eARCHIVE_LOAD_FAILED);
      return false;
    }
  }
  return stream.CanContinue();
}

}  // namespace

SerializeResult DX9ResourcePack::Save(ArchiveStream& stream) const {
  const uint32_t id = ClassId::DX9ResourcePack;
  if (!DX9EngineStreamContext::FromStream(stream)) return {id, 2, kNoContext};
  stream.GetOwner()->SaveBase(static_cast<const ResourcePackBase*>(this), ClassId::ResourcePackBase);
  CGrowableArray<ExternalResourceInfo> externalTextures, externalEffects;
  CGrowableArray<signed char> buffer;
  // Both sections and both lists are written whatever fails, so the record keeps its full layout.
  // The outcome is looked at only afterwards, and a texture failure takes precedence over an
  // effect failure.
  const bool textures = SaveTextures(stream, externalTextures, buffer);
  const bool effects = SaveEffects(stream, externalEffects, buffer);
  WriteExternal(stream, externalTextures);
  WriteExternal(stream, externalEffects);
  if (!textures) return {id, 2, kTexturesFailed};
  if (!effects) return {id, 2, kEffectsNotStreamed};
  return {id, 0, nullptr};
}

// ================================================================ loading
namespace {

// Reads one entry header; false at the end marker or after an error.
bool ReadEntry(ArchiveStream& stream, SectionEntry& entry) {
  // Preset to the marker so that a read which leaves id unchanged also ends the section. A false
  // answer covers both the end and an error; callers tell them apart with CanContinue.
  entry.id = kSectionMarker;
  stream >> entry.id;
  if (!stream.CanContinue() || entry.id == kSectionMarker) return false;
  stream >> entry.type >> entry.path >> entry.renderTarget;
  return stream.CanContinue();
}

}  // namespace

// Every entry is read to the end marker, so that a texture that cannot be
// made does not leave the rest of the record unread; the entries after a
// failure still load.
bool DX9ResourcePack::LoadInternalTextures(ArchiveStream& stream, unsigned, CGrowableArray<signed char>& buffer) {
  const DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  const EngineStreamContextBase::Config& config = context->GetConfig();
  int32_t marker = 0;
  stream >> marker;
  if (!stream.CanContinue()) return false;
  // A leading 0 stands for a section with nothing after it, not even an end marker. Any other
  // value is followed by entries.
  if (marker == 0) return true;
  bool ok = true;
  SectionEntry entry;
  while (ReadEntry(stream, entry)) {
    pl::gfx::IBaseTexture* texture = nullptr;
    // A render target's contents are not stored, so its id gets a null texture and this does not
    // count as a failure.
    if (entry.renderTarget == 0) {
      stream >> buffer;
      // Unlike a texture that cannot be made, a broken stream has no next entry to go on to, so
      // the section is given up at once.
      if (!stream.CanContinue()) return false;
      if (!PlatformSpecific_CreateFromFileInMemory(&texture, context->GetRenderDevice(),
                                                   static_cast<eResourceType>(entry.type), buffer,
                                                   config.m_eTextureMemoryPool, config.m_uTexture2dSizeThreshold))
        ok = false;
    }
    SetResource(static_cast<unsigned>(entry.id), texture);
    // SetResource took the pack's own reference; this gives back the one from creation and leaves
    // the pack as the holder.
    if (texture) texture->Release();
  }
  return ok && stream.CanContinue();
}

bool DX9ResourcePack::LoadInternalEffects(ArchiveStream& stream, unsigned, CGrowableArray<signed char>& buffer) {
  int32_t marker = 0;
  stream >> marker;
  if (!stream.CanContinue()) return false;
  if (marker == 0) return true;
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  bool ok = true;
  SectionEntry entry;
  while (ReadEntry(stream, entry)) {
    // The image is read before anything is decided about the effect, so a missing cache or a
    // failed creation still leaves the stream at the next entry.
    stream >> buffer;
    if (!stream.CanContinue()) return false;
    EffectWrapper* effect = nullptr;
    if (!cache || buffer.size() == 0 ||
        pl::gfx::Failed(cache->CreateEffectFromMemory(buffer.data(), buffer.size(), entry.path.c_str(), &effect,
                                                      SInitEffectParams::DEFAULT, eCreateEffectMode_Shared)))
      effect = nullptr;
    if (!effect) ok = false;
    SetResource(static_cast<unsigned>(entry.id), effect);
    // Returns the creation's hold through the cache, after SetResource has added the pack's own.
    ReleaseEffect(effect);
  }
  return ok && stream.CanContinue();
}

bool DX9ResourcePack::LoadExternalTextures(CRenderDevice* device, const CGrowableArray<ExternalResourceInfo>& list,
                                           const TString<char>& folder, const CGrowableArray<PathMacro>& macros,
                                           CGrowableArray<signed char>& buffer, eTEXTUREMEMPOOL pool,
                                           unsigned threshold) {
  bool ok = true;
  for (unsigned i = 0; i < list.size(); ++i) {
    pl::gfx::IBaseTexture* texture = nullptr;
    const TString<char> path = ResolvePath(list[i].m_sPath, folder, macros);
    // If the file cannot be read, creation is not tried and texture stays null. The id is set all
    // the same and the loop goes on to the next file.
    if (!ReadFileInto(path, buffer) ||
        !PlatformSpecific_CreateFromFileInMemory(&texture, device, list[i].m_eType, buffer, pool, threshold))
      ok = false;
    SetResource(list[i].m_uId, texture);
    if (texture) texture->Release();
  }
  return ok;
}

bool DX9ResourcePack::LoadExternalEffects(CRenderDevice*, const CGrowableArray<ExternalResourceInfo>& list,
                                          const TString<char>& folder, const CGrowableArray<PathMacro>& macros,
                                          CGrowableArray<signed char>&) {
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  bool ok = true;
  for (unsigned i = 0; i < list.size(); ++i) {
    EffectWrapper* effect = nullptr;
    const TString<char> path = ResolvePath(list[i].m_sPath, folder, macros);
    // For textures ReadFileInto makes this length check. Effects skip that function, as the cache
    // opens the file itself, so the check is repeated here.
    if (!cache || path.Length() >= kResourceCacheNameLength ||
        pl::gfx::Failed(cache->CreateEffectFromFile(path.c_str(), &effect, SInitEffectParams::DEFAULT,
                                                    eCreateEffectMode_Shared)))
      effect = nullptr;
    if (!effect) ok = false;
    SetResource(list[i].m_uId, effect);
    ReleaseEffect(effect);
  }
  return ok;
}

// A failed step does not stop the read: the rest of the record is still
// read (and what it holds loaded), and the first failure is reported.
SerializeResult DX9ResourcePack::Load(ArchiveStream& stream, unsigned version) {
  const uint32_t id = ClassId::DX9ResourcePack;
  const DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
  if (!context) return {id, 2, kNoContext};
  // The base part was written first, so it has to be read before the sections.
  stream.GetOwner()->LoadBase(static_cast<ResourcePackBase*>(this), ClassId::ResourcePackBase);
  const EngineStreamContextBase::Config& config = context->GetConfig();
  CGrowableArray<signed char> buffer;
  const char* failure = nullptr;
  auto fail = [&failure](const char* message) {
    if (!failure) failure = message;
  };
  if (!LoadInternalTextures(stream, version, buffer)) fail(kTexturesFailed);
  // A false answer from a loader may only mean that one resource failed, with the stream still in
  // step. CanContinue therefore decides whether the next part can be read, not the answer of the
  // step before.
  if (stream.CanContinue() && !LoadInternalEffects(stream, version, buffer)) fail(kEffectFilesFailed);
  CGrowableArray<ExternalResourceInfo> list;
  if (stream.CanContinue()) {
    // The list is read even when it turns out empty, because its count is always in the record;
    // only the loading is skipped then.
    if (!ReadExternal(stream, list))
      fail(kTexturesFailed);
    else if (list.size() && !LoadExternalTextures(context->GetRenderDevice(), list, config.m_sTextureFolder,
                                                  config.m_aPathMacros, buffer, config.m_eTextureMemoryPool,
                                                  config.m_uTexture2dSizeThreshold))
      fail(kTexturesFailed);
  }
  if (stream.CanContinue()) {
    if (!ReadExternal(stream, list))
      fail(kExternalEffectsFailed);
    else if (list.size() && !LoadExternalEffects(context->GetRenderDevice(), list, config.m_sEffectFolder,
                                                 config.m_aPathMacros, buffer))
      fail(kExternalEffectsFailed);
  }
  // Covers a stream that broke while later steps were passed over. fail keeps the first message,
  // so an earlier, more exact one is not replaced.
  if (!stream.CanContinue()) fail(kTexturesFailed);
  if (failure) return {id, 2, failure};
  return {id, 0, nullptr};
}

}  // namespace ORV
