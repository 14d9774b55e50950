// The Direct3D memory-image archive: the resource file and the walk's
// resource lookups.
#include "engine/render/DX9Archive.h"

#include <cstring>
#include <vector>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourceFile.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9TextureBase.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/EffectWrapper.h"
#include "engine/render/MaterialImage.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/WholeFile.h"
#include "orv/SerializationRegistry.h"
#include "pl/gfx/image.h"

namespace ORV {

// Shared by every archive and read while LoadResourceFile creates textures, so a new threshold
// affects only loads started after it is set.
unsigned CDX9Archive::s_uSkipThreshold = 0;

namespace {

// Textures from the resource file are made in pool kind 3 (managed).
constexpr eTEXTUREMEMPOOL kDX9ArchiveTexturePool = TEXMEMPOOL_DYNAMIC;

// Inside and external entries share one kind. Both volume types fall to the default, so callers
// must filter out buffers and effects before they call.
eResourceType DX9ArchiveTextureKind(uint32_t type) {
  switch (type) {
    case DX9RES_TEXTURE2D:
    case DX9RES_EXTERNAL_TEXTURE2D: return eRESOURCE_TEXTURE2D;
    case DX9RES_CUBETEXTURE:
    case DX9RES_EXTERNAL_CUBETEXTURE: return eRESOURCE_CUBETEXTURE;
    default: return eRESOURCE_VOLUMETEXTURE;
  }
}

// Copies the bytes into the array type that the loader takes. Gives null for an empty block, a
// failed allocation or an image the loader refuses; otherwise the caller owns the reference
// returned.
pl::gfx::IBaseTexture* DX9ArchiveTextureFrom(uint32_t type, const uint8_t* data, uint32_t size, unsigned threshold) {
  CGrowableArray<signed char> bytes;
  if (!size || !bytes.resize(size)) return nullptr;
  std::memcpy(bytes.data(), data, size);
  pl::gfx::IBaseTexture* texture = nullptr;
  if (!PlatformSpecific_CreateFromFileInMemory(&texture, g_pFirstHardwareRenderDevice, DX9ArchiveTextureKind(type),
                                               bytes, kDX9ArchiveTexturePool,
                                               threshold))
    return nullptr;
  return texture;
}

// Copied bytewise because a word can follow a name of any length and need not be aligned.
uint32_t DX9ArchiveWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A buffer block: description words, then the bytes; null when the
// block is shorter than the size it states or the device refuses.
pl::gfx::IResource* DX9ArchiveBufferFrom(const DX9ResourceFileEntry& entry) {
  pl::gfx::IDevice* device = DX9Texture::FirstNativeDevice();
  const bool vertex = entry.type == DX9RES_VERTEXBUFFER;
  const uint32_t descSize = vertex ? kDX9VertexBufferDescSize : kDX9IndexBufferDescSize;
  if (!device || entry.size < descSize) return nullptr;
  // The words lie in the order BuildImagePair writes them: format at 0, resource type at 4 (not
  // read here), usage at 8, pool at 12, size at 16. A vertex buffer has one more at 20, passed to
  // its creation call.
  const uint32_t format = DX9ArchiveWord(entry.data), usage = DX9ArchiveWord(entry.data + 8),
                 pool = DX9ArchiveWord(entry.data + 12), size = DX9ArchiveWord(entry.data + 16);
  // Checked before the device sees the values. entry.size is at least descSize by now, so the
  // subtraction cannot wrap: an entry of 124 bytes with a 24-byte description allows at most 100
  // bytes of contents. The pool is bounded before its cast to the enum.
  if (size == 0 || size > entry.size - descSize || pool > 3) return nullptr;
  const uint8_t* bytes = entry.data + descSize;
  void* locked = nullptr;
  if (vertex) {
    pl::gfx::IVertexBuffer* buffer = nullptr;
    if (pl::gfx::Failed(device->CreateVertexBuffer(size, usage, DX9ArchiveWord(entry.data + 20),
                                                   static_cast<pl::gfx::Pool>(pool), &buffer)) ||
        !buffer)
      return nullptr;
    if (!pl::gfx::Failed(buffer->Lock(0, 0, &locked, 0)) && locked) {
      std::memcpy(locked, bytes, size);
      buffer->Unlock();
    }
    return buffer;
  }
  pl::gfx::IIndexBuffer* buffer = nullptr;
  if (pl::gfx::Failed(device->CreateIndexBuffer(size, usage, static_cast<pl::gfx::Format>(format),
                                                static_cast<pl::gfx::Pool>(pool), &buffer)) ||
      !buffer)
    return nullptr;
  if (!pl::gfx::Failed(buffer->Lock(0, 0, &locked, 0)) && locked) {
    std::memcpy(locked, bytes, size);
    buffer->Unlock();
  }
  return buffer;
}

// With folder "D:\game\", the relative name "tex\a.dds" and the other form
// "#ARCHIVEPATH#tex\a.dds" both give "D:\game\tex\a.dds". In relative mode the marker is not
// replaced, and in the other mode a name without the marker stays as it is. No separator is
// inserted, so the folder must end with one.
TString<char> DX9ArchiveResolveName(const char* text, const TString<char>& folder, bool relative) {
  TString<char> name(text);
  if (relative) return folder + name;
  name.Replace(TString<char>("#ARCHIVEPATH#"), folder);
  return name;
}

}  // namespace

CDX9Archive::CDX9Archive(const char* name) : GArchive(name) {}

// Gives back effect references still held when a load was never ended.
CDX9Archive::~CDX9Archive() { DropEffects(); }

GArchive* CDX9Archive::Create(const char* name) { return GMemNew<CDX9Archive>(gmem, "", 0, "", name); }

// Only m_effects owns references. The two id maps hold borrowed pointers, so they are emptied
// together with it and no id can lead to a released object.
void CDX9Archive::DropEffects() {
  for (EffectWrapper* effect : m_effects) {
    EffectWrapper* held = effect;
    ReleaseIfNotNull(held);
  }
  m_effects.clear();
  m_effectIds.clear();
  m_resources.clear();
}

// The order matters: effects of an earlier load go first, then the base loads the image, then the
// resource file is read, so that every id is known before the walk asks for it. The memory's type
// is tested before anything is changed.
int CDX9Archive::StartLoad(const TString<char>& path, GLoadArchiveMemory& memory) {
  CDX9ArchiveMemory* dx = dynamic_cast<CDX9ArchiveMemory*>(&memory);
  if (!dx) return GARCHIVE_READ_FAILED;
  DropEffects();
  const int loaded = GArchive::StartLoad(path, memory);
  if (loaded != GARCHIVE_OK) return loaded;
  TString<char> drive, folder, file, stem, extension;
  path.FindDrivePathFilename(drive, folder, file);
  file.FindFilenameExtension(stem, extension);
  // For "D:/maps/town.bin" the resource file becomes "D:\maps\town.res": drive and folder are
  // joined, slashes turned, and the stem gets its new extension in LoadResourceFile.
  TString<char> where = drive + folder;
  where.Replace('/', '\\');
  const int result = LoadResourceFile(where, stem, *dx);
  if (result != GARCHIVE_OK) {
    // Without its resources the image is given back, as any failed load
    // gives it, rather than left loaded for a caller that will not end it.
    EndLoad();
    memory.ReleaseMemory();
    DropEffects();
  }
  return result;
}

// Fails only when the file cannot be read or parsed. A single resource that cannot be created is
// recorded as null under its id and the load goes on, so objects must cope with a null member.
int CDX9Archive::LoadResourceFile(const TString<char>& folder, const TString<char>& stem, CDX9ArchiveMemory& memory) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile((folder + stem + ".res").c_str(), &bytes)) return GARCHIVE_CANNOT_OPEN;
  DX9ResourceFile file;
  const int parsed = ParseDX9ResourceFile(bytes.data(), bytes.size(), ClassId::CDX9Archive, file);
  // The parser answers 1 for success; its other codes go to the caller unchanged.
  if (parsed != 1) return parsed;
  // The mode applies to external texture names only. Effect names below are resolved with false
  // and so go through the marker.
  const bool relative = file.pathMode == 1;
  CDX9ResourceCache* cache = CDX9ResourceCache::GetInstance();
  // First pass: resources inside the file; external names wait.
  for (const DX9ResourceFileEntry& entry : file.entries) {
    if (!entry.complete) continue;
    pl::gfx::IResource* resource = nullptr;
    const char* text = nullptr;
    uint32_t end = 0;
    switch (entry.type) {
      case DX9RES_TEXTURE2D:
      case DX9RES_CUBETEXTURE:
      case DX9RES_VOLUMETEXTURE: resource = DX9ArchiveTextureFrom(entry.type, entry.data, entry.size, s_uSkipThreshold); break;
      case DX9RES_VERTEXBUFFER:
      case DX9RES_INDEXBUFFER: resource = DX9ArchiveBufferFrom(entry); break;
      case DX9RES_EFFECT: {
        EffectWrapper* effect = nullptr;
        // The name is followed by a byte count and the effect's bytes. Testing for 4 bytes left
        // keeps the later subtraction from wrapping: with size 100 and a name ending at 20, the
        // count is at 20 and may be at most 76.
        if (ReadDX9ResourceName(entry, &text, &end) && entry.size - end >= 4 && cache) {
          const uint32_t n = DX9ArchiveWord(entry.data + end);
          const TString<char> name = DX9ArchiveResolveName(text, folder, false);
          if (n && n <= entry.size - end - 4 &&
              pl::gfx::Failed(cache->CreateEffectFromMemory(entry.data + end + 4, n, name.c_str(), &effect,
                                                            SInitEffectParams::DEFAULT, eCreateEffectMode_Shared)))
            effect = nullptr;
        }
        // The archive owns one reference per effect entry, kept in m_effects until DropEffects. An
        // effect that cannot be listed there is released at once, as nothing else would give it
        // back.
        if (effect && !m_effects.push_back(effect)) ReleaseIfNotNull(effect);
        m_effectIds[entry.id] = effect;
        // Effects skip the lines below the switch: they belong to the archive, not to the load
        // memory.
        continue;
      }
      default: continue;
    }
    // The map only borrows the pointer. AddResource takes over the creation reference, which
    // therefore lasts as long as the load memory keeps it.
    m_resources[entry.id] = resource;
    memory.AddResource(resource);
  }
  // Second pass: external textures, in table order.
  for (const DX9ResourceFileEntry& entry : file.entries) {
    // The range test relies on the external texture types being numbered in one run, 2d first and
    // volume last.
    if (entry.type < DX9RES_EXTERNAL_TEXTURE2D || entry.type > DX9RES_EXTERNAL_VOLUMETEXTURE) continue;
    const char* text = nullptr;
    uint32_t end = 0;
    pl::gfx::IResource* resource = nullptr;
    std::vector<uint8_t> image;
    // A name that cannot be read, or a missing, empty or oversized file, leaves the resource null,
    // and the id is still recorded.
    if (ReadDX9ResourceName(entry, &text, &end) &&
        ReadWholeFile(DX9ArchiveResolveName(text, folder, relative).c_str(), &image) && !image.empty() &&
        image.size() <= 0x7FFFFFFFu)
      resource = DX9ArchiveTextureFrom(entry.type, image.data(), static_cast<uint32_t>(image.size()), s_uSkipThreshold);
    m_resources[entry.id] = resource;
    memory.AddResource(resource);
  }
  // Third pass: external effects through the resource cache.
  for (const DX9ResourceFileEntry& entry : file.entries) {
    if (entry.type != DX9RES_EXTERNAL_EFFECT) continue;
    const char* text = nullptr;
    uint32_t end = 0;
    EffectWrapper* effect = nullptr;
    if (ReadDX9ResourceName(entry, &text, &end) && cache) {
      const TString<char> name = DX9ArchiveResolveName(text, folder, false);
      // An empty name, or one of kResourceCacheNameLength characters or more, is refused before
      // the cache is asked.
      if (name.IsEmpty() || name.Length() >= kResourceCacheNameLength ||
          pl::gfx::Failed(
              cache->CreateEffectFromFile(name.c_str(), &effect, SInitEffectParams::DEFAULT, eCreateEffectMode_Shared)))
        effect = nullptr;
    }
    if (effect && !m_effects.push_back(effect)) ReleaseIfNotNull(effect);
    m_effectIds[entry.id] = effect;
  }
  // Id 0 is what a null member is stored as. Setting it last makes it null even if the table has
  // an entry with that id.
  m_resources[0] = nullptr;
  return GARCHIVE_OK;
}

// The base ends the load first, while the effects are still held. Afterwards no resource id
// resolves, but textures and buffers live on in the load memory.
int CDX9Archive::EndLoad() {
  const int result = GArchive::EndLoad();
  DropEffects();
  return result;
}

// The mask removes the type stored above the id. A resource of the wrong kind is caught by the
// caller's dynamic_cast, not here.
pl::gfx::IResource* CDX9Archive::FindResource(uint32_t stored) const {
  auto it = m_resources.find(stored & kDX9ResourceIdMask);
  return it == m_resources.end() ? nullptr : it->second;
}

// Returns the bytes handled: 4 for a stored word, 0 when sizing, after a failure or without a
// valid offset. An unknown id loads as null.
unsigned CDX9Archive::DeserializeDX9Effect(unsigned offset, EffectWrapper*& effect) {
  if (GetMode() == Mode::Sizing || WalkFailed()) return 0;
  uint32_t at = 0;
  if (!MemberOffset(offset, 4, at)) return 0;
  if (IsBuilding()) {
    uint32_t key = 0;
    if (effect) {
      auto it = m_buildKeys.find(effect);
      if (it != m_buildKeys.end()) {
        key = it->second;
      } else {
        // Effects are numbered in one sequence with the device resources. Both lists grow at each
        // new key, one of them with null, so that id n stays at index n - 1 in both.
        key = DX9RES_EXTERNAL_EFFECT << 28 | (m_buildKeys.size() + 1);
        m_buildKeys[effect] = key;
        m_buildEffects.push_back(effect);
        m_buildResources.push_back(nullptr);
      }
    }
    WriteWord(at, key);
    return 4;
  }
  auto it = m_effectIds.find(ReadWord(at) & kDX9ResourceIdMask);
  effect = it == m_effectIds.end() ? nullptr : it->second;
  return 4;
}

// A resource met again gets its first key, so it is written once and shared on load. The third
// distinct one met, if a vertex buffer, gets DX9RES_VERTEXBUFFER << 28 | 3 and lies at index 2.
// Any other device type fails the walk.
uint32_t CDX9Archive::BuildResourceKey(pl::gfx::IResource* resource) {
  if (!resource) return 0;
  auto it = m_buildKeys.find(resource);
  if (it != m_buildKeys.end()) return it->second;
  uint32_t type = 0;
  switch (resource->GetType()) {
    case pl::gfx::ResourceType::Texture: type = DX9RES_TEXTURE2D; break;
    case pl::gfx::ResourceType::CubeTexture: type = DX9RES_CUBETEXTURE; break;
    case pl::gfx::ResourceType::VolumeTexture: type = DX9RES_VOLUMETEXTURE; break;
    case pl::gfx::ResourceType::VertexBuffer: type = DX9RES_VERTEXBUFFER; break;
    case pl::gfx::ResourceType::IndexBuffer: type = DX9RES_INDEXBUFFER; break;
    default: FailWalk(); return 0;
  }
  const uint32_t key = type << 28 | static_cast<uint32_t>(m_buildKeys.size() + 1);
  m_buildKeys[resource] = key;
  m_buildResources.push_back(resource);
  m_buildEffects.push_back(nullptr);
  return key;
}

// The image must be built first, since its walk fills the lists written here. They hold plain
// pointers without references, so the object graph must stay alive until this returns. On false
// the outputs may be partly filled.
bool CDX9Archive::BuildImagePair(const Object* root, CGrowableArray<uint8_t>& image,
                                 CGrowableArray<uint8_t>& resources) {
  m_buildKeys.clear();
  m_buildResources.clear();
  m_buildEffects.clear();
  if (!BuildImage(root, image)) return false;
  DX9ResourceFileWriter writer;
  CDX9ResourceCache* cache = CDX9ResourceCache::GetInstance();
  for (unsigned i = 0; i < m_buildResources.size(); ++i) {
    const uint32_t id = i + 1;
    // A non-null effect marks the slot as an effect; otherwise the same index in m_buildResources
    // holds the resource.
    if (EffectWrapper* effect = m_buildEffects[i]) {
      DX9ResourceCache_Effect entry{};
      const bool named = cache && cache->Find(effect, entry);
      if (!writer.AddName(DX9RES_EXTERNAL_EFFECT, id, named ? entry.m_szName : "")) return false;
      continue;
    }
    pl::gfx::IResource* resource = m_buildResources[i];
    const pl::gfx::ResourceType kind = resource->GetType();
    if (kind == pl::gfx::ResourceType::VertexBuffer || kind == pl::gfx::ResourceType::IndexBuffer) {
      pl::gfx::BufferDesc desc{};
      void* data = nullptr;
      const bool vertex = kind == pl::gfx::ResourceType::VertexBuffer;
      auto* vb = vertex ? static_cast<pl::gfx::IVertexBuffer*>(resource) : nullptr;
      auto* ib = vertex ? nullptr : static_cast<pl::gfx::IIndexBuffer*>(resource);
      if (pl::gfx::Failed(vertex ? vb->GetDesc(&desc) : ib->GetDesc(&desc)) ||
          pl::gfx::Failed(vertex ? vb->Lock(0, 0, &data, pl::gfx::kLockReadOnly)
                                 : ib->Lock(0, 0, &data, pl::gfx::kLockReadOnly)))
        return false;
      const uint32_t words[6] = {static_cast<uint32_t>(desc.format), static_cast<uint32_t>(desc.type), desc.usage,
                                 static_cast<uint32_t>(desc.pool), desc.size, 0};
      // The writer reads from locked memory, so the result is kept and tested only after Unlock. A
      // failed add thus still leaves the buffer unlocked.
      const bool added =
          writer.AddBuffer(vertex ? DX9RES_VERTEXBUFFER : DX9RES_INDEXBUFFER, id, words, data, desc.size);
      vertex ? vb->Unlock() : ib->Unlock();
      if (!added) return false;
      continue;
    }
    std::vector<uint8_t> dds;
    if (pl::gfx::Failed(pl::gfx::SaveTextureToFileInMemory(&dds, pl::gfx::ImageFileFormat::Dds,
                                                           static_cast<pl::gfx::IBaseTexture*>(resource), nullptr)) ||
        dds.size() > 0x7FFFFFFFu)
      return false;
    // The top four bits of the key are the type chosen by BuildResourceKey, so table and image
    // agree on it.
    const uint32_t type = m_buildKeys[resource] >> 28;
    if (!writer.Add(type, id, dds.data(), static_cast<uint32_t>(dds.size()))) return false;
  }
  return writer.Write(ClassId::CDX9Archive, resources);
}

// The class id registered for the factory is also the one given to the resource file's parser and
// writer. Without a registry instance that step is skipped and the image classes are still
// registered.
void RegisterRenderImageClasses() {
  RegisterCoreImageClasses();
  if (TRegistry<GArchive>* archives = TRegistry<GArchive>::GetInstance())
    archives->Register(ClassId::CDX9Archive, &CDX9Archive::Create);
  RegisterTextureImageClasses();
  RegisterBufferImageClasses();
  RegisterSurfaceImageClasses();
  RegisterMaterialImageClasses();
}

}  // namespace ORV
