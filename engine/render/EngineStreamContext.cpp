// The engine context of stream archives, its device form, path macros and
// the abstract resource pack.
#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/EffectWrapper.h"
#include "engine/render/PathMacro.h"
#include "engine/render/ResourcePackBase.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "orv/Registry.h"
#include "pl/gfx/device.h"

namespace ORV {

const char* const CArchiveLoadOption::MACRO_ARCHIVEPATH = "#ARCHIVEPATH#";

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Returns drive and directory with a closing separator, so a file name can be appended directly.
// An empty directory gets none, since a lone backslash would turn a relative path into one from
// the root.
TString<char> PathMacro::GetDirectory(const TString<char>& path) {
  TString<char> drive, directory, file;
  path.FindDrivePathFilename(drive, directory, file);
  if (!directory.IsEmpty() && !IsSeparator(directory[directory.Length() - 1])) directory += '\\';
  return drive + directory;
}

// ================================================================ resource pack base
ResourcePackBase::~ResourcePackBase() {}
unsigned ResourcePackBase::GetClassId() const { return ClassId::ResourcePackBase; }

// The class stores no fields of its own: it loads the Object base and reports its own class id.
// Save must write the same base, or the two would no longer match.
SerializeResult ResourcePackBase::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
  return {ClassId::ResourcePackBase, 0, nullptr};
}

SerializeResult ResourcePackBase::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
  return {ClassId::ResourcePackBase, 0, nullptr};
}

// Gives null both when the registry does not exist and when classId has no create function, so
// callers must test the result.
ResourcePackBase* ResourcePackBase::Create(unsigned classId) {
  TRegistry<ResourcePackBase>* registry = TRegistry<ResourcePackBase>::GetInstance();
  if (!registry) return nullptr;
  TRegistry<ResourcePackBase>::CreateFunc create = registry->GetCreateFunc(classId);
  return create ? create() : nullptr;
}

// ================================================================ context base
EngineStreamContextBase::~EngineStreamContextBase() { ReleaseAndClear(m_pResourcePack); }

void EngineStreamContextBase::SetResourcePack(ResourcePackBase* pack) {
  // The order matters when pack is already the current one: releasing first could drop its last
  // reference and free it before AddRef.
  if (pack) pack->AddRef();
  if (m_pResourcePack) m_pResourcePack->Release();
  m_pResourcePack = pack;
}

EngineStreamContextBase* EngineStreamContextBase::Create(unsigned id) {
  TRegistry<EngineStreamContextBase>* registry = TRegistry<EngineStreamContextBase>::GetInstance();
  if (!registry) return nullptr;
  TRegistry<EngineStreamContextBase>::CreateFunc create = registry->GetCreateFunc(id);
  return create ? create() : nullptr;
}

EngineStreamContextBase* EngineStreamContextBase::FromStream(const ArchiveStream& stream) {
  ArchiveStreamContext* context = stream.GetContext(kEngineStreamContextId);
  // dynamic_cast gives null for a null context as well as for one of another type, so both cases
  // look the same to the caller.
  return dynamic_cast<EngineStreamContextBase*>(context);
}

// ================================================================ device context
DX9EngineStreamContext::~DX9EngineStreamContext() {}
unsigned DX9EngineStreamContext::GetClassId() const { return ClassId::DX9EngineStreamContext; }

EngineStreamContextBase* DX9EngineStreamContext::Create() {
  return GMemNew<DX9EngineStreamContext>(gmem, "", 0, "");
}

DX9EngineStreamContext* DX9EngineStreamContext::FromStream(const ArchiveStream& stream) {
  return dynamic_cast<DX9EngineStreamContext*>(stream.GetContext(kEngineStreamContextId));
}

// Create takes no arguments, so device, pack and byte order arrive here. A null pack leaves the
// current one in place instead of clearing it.
void DX9EngineStreamContext::Initialize(CRenderDevice* device, ResourcePackBase* pack, eEndianness endianness) {
  m_pRenderDevice = device;
  if (pack) SetResourcePack(pack);
  GetConfig().m_eEndianness = endianness;
}

bool DX9EngineStreamContext::PlatformSpecific_IsRenderTarget(pl::gfx::IBaseTexture* texture) {
  if (!texture) return false;
  pl::gfx::SurfaceDesc desc{};
  // The level description is read through the concrete texture type, so the type has to be known
  // before the cast. Volume textures and other kinds answer false, as does a failed query.
  const pl::gfx::ResourceType type = texture->GetType();
  if (type == pl::gfx::ResourceType::Texture) {
    if (pl::gfx::Failed(static_cast<pl::gfx::ITexture*>(texture)->GetLevelDesc(0, &desc))) return false;
  } else if (type == pl::gfx::ResourceType::CubeTexture) {
    if (pl::gfx::Failed(static_cast<pl::gfx::ICubeTexture*>(texture)->GetLevelDesc(0, &desc))) return false;
  } else {
    return false;
  }
  // Either bit is enough, so a depth-stencil texture counts as a render target too.
  return (desc.usage & (pl::gfx::kUsageRenderTarget | pl::gfx::kUsageDepthStencil)) != 0;
}

eResourceType DX9EngineStreamContext::PlatformSpecific_GetResourceType(pl::gfx::IBaseTexture* texture) {
  if (!texture) return eRESOURCE_OTHER;
  switch (texture->GetType()) {
    case pl::gfx::ResourceType::Texture: return eRESOURCE_TEXTURE2D;
    case pl::gfx::ResourceType::CubeTexture: return eRESOURCE_CUBETEXTURE;
    case pl::gfx::ResourceType::VolumeTexture: return eRESOURCE_VOLUMETEXTURE;
    default: return eRESOURCE_OTHER;
  }
}

bool DX9EngineStreamContext::PlatformSpecific_GetSourcePath(pl::gfx::IBaseTexture* texture, TString<char>* path) {
  CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance();
  DX9ResourceCache_Texture entry;
  // On failure path is left untouched. GetResourceInfo relies on this: it clears the string
  // beforehand and so ends with an empty one.
  if (!texture || !cache || !cache->Find(texture, entry)) return false;
  *path = entry.m_szPath;
  return true;
}

// The cache entry holds the effect's name, and the extension is added to form a file path: an
// entry named Water gives Water.FXOBJ.
bool DX9EngineStreamContext::PlatformSpecific_GetSourcePath(EffectWrapper* effect, TString<char>* path) {
  CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance();
  DX9ResourceCache_Effect entry;
  if (!effect || !cache || !cache->Find(effect, entry)) return false;
  *path = entry.m_szName;
  *path += ".FXOBJ";
  return true;
}

// Builds the stored path from a configured folder and a bare file name. Folder "/Tex/sub" with
// "A.DDS" gives "TEX\SUB\A.DDS", a folder "///" gives "\A.DDS", and an empty folder gives just
// "A.DDS".
TString<char> DX9EngineStreamContext::SavedPath(const TString<char>& folder, const TString<char>& fileName) {
  unsigned start = 0;
  while (start < folder.Length() && IsSeparator(folder[start])) ++start;
  // A folder made of separators only keeps its last one.
  if (start == folder.Length() && start > 0) start = folder.Length() - 1;
  TString<char> saved = folder.Mid(start);
  // The empty test comes first because Length() - 1 would wrap around on an empty string.
  if (!saved.IsEmpty() && !IsSeparator(saved[saved.Length() - 1])) saved += '\\';
  saved.Replace('/', '\\');
  saved.ToUpperCase();
  // The file name is joined after the conversion, so it keeps the case the caller gave it.
  return saved + fileName;
}

void DX9EngineStreamContext::GetResourceInfo(ResourceInfo* info, pl::gfx::IBaseTexture* texture,
                                             PathStrings& parts) const {
  // Internal is the opposite of the keep-external option. With the default configuration textures
  // are internal and effects are external.
  info->m_bInternal = GetConfig().m_bKeepTexturesExternal == 0;
  info->m_bRenderTarget = PlatformSpecific_IsRenderTarget(texture);
  info->m_eType = static_cast<uint8_t>(PlatformSpecific_GetResourceType(texture));
  info->m_sSourcePath.Clear();
  info->m_sSavedPath.Clear();
  // A texture the cache does not know keeps both paths empty, and parts is not written. The flags
  // and the type above are valid even then.
  if (!PlatformSpecific_GetSourcePath(texture, &info->m_sSourcePath)) return;
  // Separators and case are normalised before the split, so the drive, directory and file name in
  // parts, and the saved path made from them, are in upper case as well.
  info->m_sSourcePath.Replace('/', '\\');
  info->m_sSourcePath.ToUpperCase();
  info->m_sSourcePath.FindDrivePathFilename(parts.m_sDrive, parts.m_sDirectory, parts.m_sFileName);
  info->m_sSavedPath = SavedPath(GetConfig().m_sTextureFolder, parts.m_sFileName);
}

void DX9EngineStreamContext::GetResourceInfo(ResourceInfo* info, EffectWrapper* effect, PathStrings& parts) const {
  info->m_bInternal = GetConfig().m_bKeepEffectsExternal == 0;
  info->m_bRenderTarget = false;
  info->m_eType = eRESOURCE_EFFECT;
  info->m_sSourcePath.Clear();
  info->m_sSavedPath.Clear();
  // Unlike for textures, the source path is split as it stands, so the file name keeps its case in
  // the saved path while SavedPath puts the folder in upper case.
  if (!PlatformSpecific_GetSourcePath(effect, &info->m_sSourcePath)) return;
  info->m_sSourcePath.FindDrivePathFilename(parts.m_sDrive, parts.m_sDirectory, parts.m_sFileName);
  info->m_sSavedPath = SavedPath(GetConfig().m_sEffectFolder, parts.m_sFileName);
}

}  // namespace ORV
