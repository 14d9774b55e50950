// Stream-archive records of the texture classes and of the texture manager,
// and the registration of every type a world's archives hold: textures,
// resource packs, the engine context.
//
// A texture record stores its device texture as an id in the resource pack
// of the archive's engine context, so that a texture shared by many objects
// is stored once.
#include <cstring>
#include <type_traits>

#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/TextureArchive.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/ClassIds.h"
#include "orv/Registry.h"
#include "orv/TypeRegistry.h"
#include "pl/gfx/device.h"

namespace ORV {

// Gives templates that know only the static type ITexture its class id at compile time. A
// specialization must be declared before the first use that would instantiate the general
// template, so keep it ahead of the code below.
template <>
struct ArchiveClassIdOf<ITexture> {
  static constexpr uint32_t value = ClassId::ITexture;
};

namespace {

constexpr const char* kNoTextureContext = "Engine Context NOT found in the Archive.";
constexpr const char* kRecordShort = "Data content error: texture record cut short.";

// The fields every texture record carries after its base record.
struct TextureFields {
  // Only positive ids are looked up on loading; 0 or less leaves the record without a device
  // texture.
  int32_t resourceId = 0;
  uint32_t flags = 0;
  uint32_t attributes[TEXATTR_COUNT] = {};
  CObjectId id;
  uint32_t paletteFormat = 0;
};

// Compares the class id before the static_cast, because casting a pack of another class would be
// undefined behaviour. A missing context, a missing pack and a foreign pack all give null: saving
// then writes resource id 0, and loading takes no device texture.
DX9ResourcePack* PackOf(const DX9EngineStreamContext* context) {
  ResourcePackBase* pack = context ? context->GetResourcePack() : nullptr;
  return pack && pack->GetClassId() == ClassId::DX9ResourcePack ? static_cast<DX9ResourcePack*>(pack) : nullptr;
}

// Writes the part of the record that ReadFields reads back. The two must keep the same fields in
// the same order, since nothing in the record marks where a field starts.
void WriteFields(ArchiveStream& stream, DX9ResourcePack* pack, pl::gfx::IBaseTexture* texture, uint32_t flags,
                 const uint32_t* attributes, const CObjectId& id, uint32_t palette) {
  // Pack ids start at 1: 0 is a texture without a device texture.
  const int32_t resourceId = texture && pack ? static_cast<int32_t>(pack->AddOnce(texture)) : 0;
  // The lost bit is masked out of the stored word: flags 0x4000004 go out as 0x4, the
  // render-target flag alone.
  stream << resourceId << (flags & ~TEXFLAG_LOST);
  for (unsigned i = 0; i < TEXATTR_COUNT; ++i) stream << attributes[i];
  // The attributes go out a second time, now as one block of 13 four-byte words. ReadFields
  // expects both copies, so dropping either one changes the record layout and shifts the id and
  // palette word behind it.
  stream << OutputStream::RawData{attributes, TEXATTR_COUNT, 4};
  stream << id << palette;
}

// Reads everything first and asks the stream once at the end whether it could continue. On false
// the fields may be only partly filled, so the caller must not use them.
bool ReadFields(ArchiveStream& stream, TextureFields& f) {
  stream >> f.resourceId >> f.flags;
  for (unsigned i = 0; i < TEXATTR_COUNT; ++i) stream >> f.attributes[i];
  // The block copy is read just to move the stream past it; the values read one by one above are
  // the ones that count.
  uint32_t copy[TEXATTR_COUNT];
  stream >> InputStream::RawData{copy, TEXATTR_COUNT, 4};
  stream >> f.id >> f.paletteFormat;
  return stream.CanContinue();
}

// The pack's device texture of the id when it is of the kind the record
// needs (a pack entry of another kind is never handed to the wrong class).
pl::gfx::IBaseTexture* TakeFromPack(const DX9EngineStreamContext* context, int32_t id, pl::gfx::ResourceType kind) {
  DX9ResourcePack* pack = PackOf(context);
  // The sign test comes before the cast, since an id of -1 would otherwise become 4294967295. A
  // null pack is caught in the same expression.
  pl::gfx::IBaseTexture* texture = pack && id > 0 ? pack->GetTexture(static_cast<unsigned>(id)) : nullptr;
  if (!texture || texture->GetType() != kind) return nullptr;
  // This reference belongs to the caller, and the record's Load passes it on to Adopt. It is added
  // after the kind check, so the early return has nothing to release.
  texture->AddRef();
  return texture;
}

}  // namespace

// ================================================================ interfaces
SerializeResult ITexture::Load(ArchiveStream& stream, unsigned) {
  // Each class stores its direct base as a record under the base's own class id. A 2d texture's
  // record therefore nests ITexture2d, then ITexture, then Object, and Load and Save must go
  // through the same chain.
  stream.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
  // The result carries the class id, a code and a message. Code 0 without a message is success;
  // the failures reported in this file use code 2 with a text.
  return {ClassId::ITexture, 0, nullptr};
}
SerializeResult ITexture::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
  return {ClassId::ITexture, 0, nullptr};
}
SerializeResult ITexture2d::Load(ArchiveStream& stream, unsigned) {
  // The cast and the class id name the same base and have to be changed together; the same holds
  // for the matching Save and for the cube and volume interfaces below.
  stream.GetOwner()->LoadBase(static_cast<ITexture*>(this), ClassId::ITexture);
  return {ClassId::ITexture2d, 0, nullptr};
}
SerializeResult ITexture2d::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const ITexture*>(this), ClassId::ITexture);
  return {ClassId::ITexture2d, 0, nullptr};
}
SerializeResult ICubeTexture::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<ITexture*>(this), ClassId::ITexture);
  return {ClassId::ICubeTexture, 0, nullptr};
}
SerializeResult ICubeTexture::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const ITexture*>(this), ClassId::ITexture);
  return {ClassId::ICubeTexture, 0, nullptr};
}
SerializeResult ITexture3d::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<ITexture*>(this), ClassId::ITexture);
  return {ClassId::ITexture3d, 0, nullptr};
}
SerializeResult ITexture3d::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const ITexture*>(this), ClassId::ITexture);
  return {ClassId::ITexture3d, 0, nullptr};
}

// ================================================================ device textures
// The record of every device texture kind: its interface record, then the
// device texture as an id in the archive's resource pack, flags, attributes,
// id and palette word. A loaded texture is never lost, and takes the pack's
// device texture when the pack holds one.
template <class Texture>
struct TTextureRecord {
  template <class Interface>
  static SerializeResult Save(const Texture& t, ArchiveStream& stream, uint32_t id, uint32_t interfaceId) {
    // The context is looked up before anything is written, so a stream without one gets no partial
    // record from here. A context without a usable pack is no error: the record is still written,
    // with resource id 0.
    const DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
    if (!context) return {id, 2, kNoTextureContext};
    stream.GetOwner()->SaveBase(static_cast<const Interface*>(&t), interfaceId);
    WriteFields(stream, PackOf(context), t.m_pTexture, t.m_uFlags, t.m_auAttributes, t.m_oId, t.m_uPaletteFormat);
    return {id, 0, nullptr};
  }

  // Reads the whole record before changing the texture's own fields, so a short record or a
  // missing context leaves them as they were; only the base part has been loaded by then. When the
  // pack yields no texture of the right kind, the call still succeeds: attributes, id, palette
  // word and flags are set, but no new device texture is taken over.
  template <class Interface>
  static SerializeResult Load(Texture& t, ArchiveStream& stream, uint32_t id, uint32_t interfaceId,
                              pl::gfx::ResourceType type) {
    stream.GetOwner()->LoadBase(static_cast<Interface*>(&t), interfaceId);
    TextureFields f;
    if (!ReadFields(stream, f)) return {id, 2, kRecordShort};
    const DX9EngineStreamContext* context = DX9EngineStreamContext::FromStream(stream);
    if (!context) return {id, 2, kNoTextureContext};
    std::memcpy(t.m_auAttributes, f.attributes, sizeof t.m_auAttributes);
    t.m_oId = f.id;
    t.m_uPaletteFormat = f.paletteFormat;
    // Set here as well as through Adopt, because Adopt is skipped when the pack yields no texture.
    t.m_uFlags = f.flags & ~TEXFLAG_LOST;
    if (pl::gfx::IBaseTexture* texture = TakeFromPack(context, f.resourceId, type)) {
      // Has to run before Adopt; in the other order it would act on the texture just taken over.
      t.Uninitialize();
      // The downcast to the pointer type of m_pTexture holds because TakeFromPack has compared the
      // resource type with the one this class asked for. The requires test that follows compiles
      // the path reset only for classes that have an m_sSourcePath.
      t.Adopt(static_cast<std::remove_pointer_t<decltype(t.m_pTexture)>*>(texture), f.flags & ~TEXFLAG_LOST);
      // A texture from the pack has no file to load again on a reset.
      if constexpr (requires { t.m_sSourcePath.Clear(); }) t.m_sSourcePath.Clear();
      t.RegisterIfDefaultPool();
    }
    return {id, 0, nullptr};
  }
};

// The template argument picks the interface whose record is written first, and the last class id
// must belong to that same interface.
SerializeResult CDX9Texture2d::Save(ArchiveStream& stream) const {
  return TTextureRecord<CDX9Texture2d>::Save<ITexture2d>(*this, stream, ClassId::CDX9Texture2d, ClassId::ITexture2d);
}

// The version is ignored because this class is registered at version 1, while the cube and volume
// textures are at 2 and have an older record to tell apart.
SerializeResult CDX9Texture2d::Load(ArchiveStream& stream, unsigned) {
  return TTextureRecord<CDX9Texture2d>::Load<ITexture2d>(*this, stream, ClassId::CDX9Texture2d, ClassId::ITexture2d,
                                                         pl::gfx::ResourceType::Texture);
}

SerializeResult CDX9CubeTexture::Save(ArchiveStream& stream) const {
  return TTextureRecord<CDX9CubeTexture>::Save<ICubeTexture>(*this, stream, ClassId::CDX9CubeTexture,
                                                             ClassId::ICubeTexture);
}

SerializeResult CDX9CubeTexture::Load(ArchiveStream& stream, unsigned version) {
  // Must be decided before the shared reader runs: a version 1 record has none of the fields, so
  // reading them would run past its end.
  if (version < 2) {
    // The first record held nothing: an empty 32-texel cube stands in.
    Initialize(32, 0, TEXFMT_R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE);
    return {ClassId::CDX9CubeTexture, 0, nullptr};
  }
  return TTextureRecord<CDX9CubeTexture>::Load<ICubeTexture>(*this, stream, ClassId::CDX9CubeTexture,
                                                             ClassId::ICubeTexture, pl::gfx::ResourceType::CubeTexture);
}

SerializeResult CDX9Texture3d::Save(ArchiveStream& stream) const {
  return TTextureRecord<CDX9Texture3d>::Save<ITexture3d>(*this, stream, ClassId::CDX9Texture3d, ClassId::ITexture3d);
}

// A version 1 record leaves the object as it is and reports success, whereas the cube texture
// initializes an empty one in that case.
SerializeResult CDX9Texture3d::Load(ArchiveStream& stream, unsigned version) {
  // The first record stored nothing.
  if (version < 2) return {ClassId::CDX9Texture3d, 0, nullptr};
  return TTextureRecord<CDX9Texture3d>::Load<ITexture3d>(*this, stream, ClassId::CDX9Texture3d, ClassId::ITexture3d,
                                                         pl::gfx::ResourceType::VolumeTexture);
}

// ================================================================ manager
unsigned CTextureManager::GetClassId() const { return ClassId::CTextureManager; }

// The layout of the list is decided by ReadManager and WriteManager, so a change to one of them
// needs the same change in the other.
SerializeResult CTextureManager::Load(ArchiveStream& stream, unsigned) {
  ReadManager(stream, *this);
  return {ClassId::CTextureManager, 0, nullptr};
}

SerializeResult CTextureManager::Save(ArchiveStream& stream) const {
  WriteManager(stream, *this);
  return {ClassId::CTextureManager, 0, nullptr};
}

// ================================================================ registration
namespace {

using namespace TypeInfoFunctions;

// Describes a class that is loaded and saved only as the base part of another record, so no create
// function is passed and the version is fixed at 1. The compiler cannot check that T and id name
// the same class.
template <class T>
void RegisterAbstract(TypeRegistry& registry, uint32_t id, const char* name) {
  TypeInfo info = MakeAbstractTypeInfo<T>(id, 1);
  info.SetName(name);
  registry.Register(info);
}

// For classes an archive can create itself, through CreateDefault. The version is what Load tells
// record layouts apart by, so raise it when the fields change and keep a branch in Load for the
// older number.
template <class T>
void RegisterCounted(TypeRegistry& registry, uint32_t id, uint32_t version, const char* name) {
  TypeInfo info = MakeCountedTypeInfo<T>(id, version, &CreateDefault<T, T>);
  info.SetName(name);
  registry.Register(info);
}

}  // namespace

// Fills two separate tables. The creation registries make an object from a class id, which is
// where CTextureManager::Create looks; the TypeRegistry describes how records are created, loaded
// and saved. A creation registry that has no instance is skipped, and the type records are
// registered all the same.
void RegisterTextureArchiveTypes() {
  if (TRegistry<ITexture>* textures = TRegistry<ITexture>::GetInstance()) {
    // The test keeps an entry that is already there, so a create function registered earlier for
    // the same id stays in force.
    if (!textures->IsRegistered(ClassId::CDX9Texture2d)) textures->Register(ClassId::CDX9Texture2d, &CDX9Texture2d::Create);
    if (!textures->IsRegistered(ClassId::CDX9CubeTexture))
      textures->Register(ClassId::CDX9CubeTexture, &CDX9CubeTexture::Create);
    if (!textures->IsRegistered(ClassId::CDX9Texture3d)) textures->Register(ClassId::CDX9Texture3d, &CDX9Texture3d::Create);
  }
  if (TRegistry<ResourcePackBase>* packs = TRegistry<ResourcePackBase>::GetInstance())
    if (!packs->IsRegistered(ClassId::DX9ResourcePack)) packs->Register(ClassId::DX9ResourcePack, &DX9ResourcePack::Create);
  if (TRegistry<EngineStreamContextBase>* contexts = TRegistry<EngineStreamContextBase>::GetInstance())
    if (!contexts->IsRegistered(ClassId::DX9EngineStreamContext))
      contexts->Register(ClassId::DX9EngineStreamContext, &DX9EngineStreamContext::Create);

  TypeRegistry& registry = TypeRegistry::Instance();
  RegisterAbstract<ITexture>(registry, ClassId::ITexture, "ITexture");
  RegisterAbstract<ITexture2d>(registry, ClassId::ITexture2d, "ITexture2d");
  RegisterAbstract<ICubeTexture>(registry, ClassId::ICubeTexture, "ICubeTexture");
  RegisterAbstract<ITexture3d>(registry, ClassId::ITexture3d, "ITexture3d");
  RegisterCounted<CDX9Texture2d>(registry, ClassId::CDX9Texture2d, 1, "CDX9Texture2d");
  // Version 2 for cube and volume textures goes with the version < 2 branches in their Load
  // methods.
  RegisterCounted<CDX9CubeTexture>(registry, ClassId::CDX9CubeTexture, 2, "DX9CubeTexture");
  RegisterCounted<CDX9Texture3d>(registry, ClassId::CDX9Texture3d, 2, "DX9Texture3d");
  RegisterAbstract<ResourcePackBase>(registry, ClassId::ResourcePackBase, "");
  RegisterCounted<DX9ResourcePack>(registry, ClassId::DX9ResourcePack, 1, "DX9ResourcePack");
  // The manager is a plain record, created and destroyed by the archive
  // unless handed out.
  TypeInfo manager = MakeTypeInfo(ClassId::CTextureManager, 1, false, &FixedClassId<ClassId::CTextureManager>,
                         &CreateDefault<CTextureManager>, &ReleasePlain<CTextureManager>, &LoadMember<CTextureManager>,
                         &SaveMember<CTextureManager>);
  manager.SetName("CTextureManager");
  registry.Register(manager);
}

}  // namespace ORV
