// The memory-image walks of vertex and index buffers. The layout (element
// list, count, pool) travels in the image; the device buffer is a resource
// of the Direct3D archive's resource file, found again by its id. A loaded
// buffer is refused when its device buffer is smaller than its layout says:
// every accessor trusts the two to agree.
#include "engine/render/DX9Archive.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "orv/SerializationRegistry.h"

namespace ORV {

namespace {

constexpr unsigned kVertexBufferImageSize = 40;
constexpr unsigned kDX9VertexBufferImageSize = 44;
constexpr unsigned kIndexBufferImageSize = 12;
constexpr unsigned kDX9IndexBufferImageSize = 20;
// More elements than any declaration holds is a damaged image.
constexpr unsigned kMaxImageVertexElements = 64;

bool BufferImagePoolIsKnown(int32_t pool) { return pool >= MEMPOOL_UNDEFINED && pool <= MEMPOOL_DYNAMIC; }

template <uint32_t Id>
Object* CreateVertexBufferImage() {
  return CreateVertexBuffer(Id);
}

template <uint32_t Id>
Object* CreateIndexBufferImage() {
  return CreateIndexBuffer(Id);
}

uint32_t NativeBufferBytes(pl::gfx::IVertexBuffer* vb, pl::gfx::IIndexBuffer* ib) {
  pl::gfx::BufferDesc desc{};
  if (vb && !pl::gfx::Failed(vb->GetDesc(&desc))) return desc.size;
  if (ib && !pl::gfx::Failed(ib->GetDesc(&desc))) return desc.size;
  return 0;
}

}  // namespace

unsigned IVertexBuffer::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kVertexBufferImageSize;
  const bool loading = archive.IsLoading();
  uint32_t size = m_uVertexSize, count = m_uVertexCount;
  int32_t pool = m_eMemPool;
  archive.Plain(8, size);
  archive.Plain(12, count);
  archive.Plain(16, pool);
  CGrowableArray<SVertexElement> elements;
  if (!loading) elements = m_elements;
  archive.Array(20, elements, 4, [](GArchive& a, SVertexElement& e) {
    a.Plain(0, e.offset);
    a.Plain(1, e.type);
    a.Plain(2, e.usage);
    a.Plain(3, e.usageIndex);
  });
  archive.Blank(32);  // lock pointer
  archive.Blank(36);  // editor
  if (loading && !archive.WalkFailed()) {
    // As a stream load checks: the list ends with its marker (every reader
    // stops there) and the vertex size is computed again from the layout
    // (a fixed format's own), never taken from the image.
    const SVertexElement* layout = GetFixedElements();
    const bool listed = !elements.empty() && elements.size() <= kMaxImageVertexElements && elements.back().IsEnd();
    const unsigned vertexSize = listed ? ComputeVertexSize(layout ? layout : elements.data()) : 0;
    if (!listed || vertexSize == 0 || uint64_t(count) * vertexSize > UINT32_MAX || !BufferImagePoolIsKnown(pool)) {
      archive.FailWalk();
    } else {
      OnUnlocked();
      IVertexBuffer::Init(count, layout ? layout : elements.data(), static_cast<eMEMPOOL>(pool));
    }
  }
  return kVertexBufferImageSize;
}

unsigned CDX9VertexBuffer::Serialize(GArchive& archive) {
  IVertexBuffer::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kDX9VertexBufferImageSize;
  CDX9Archive* dx = dynamic_cast<CDX9Archive*>(&archive);
  if (!dx) {
    // Device buffers live only in Direct3D images.
    archive.FailWalk();
    return kDX9VertexBufferImageSize;
  }
  if (!archive.IsLoading()) {
    dx->DeserializeDX9Resource(40, m_pNative);
    return kDX9VertexBufferImageSize;
  }
  pl::gfx::IVertexBuffer* native = nullptr;
  dx->DeserializeDX9Resource(40, native);
  const uint64_t needed = uint64_t(m_uVertexCount) * m_uVertexSize;
  if (native && !archive.WalkFailed() && NativeBufferBytes(native, nullptr) >= needed) {
    pl::gfx::SafeRelease(m_pNative);
    m_pNative = native;
  } else {
    pl::gfx::SafeRelease(native);
    if (!archive.WalkFailed() && needed) archive.FailWalk();
  }
  return kDX9VertexBufferImageSize;
}

unsigned IIndexBuffer::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kIndexBufferImageSize;
  int32_t pool = m_eMemPool;
  archive.Plain(8, pool);
  if (archive.IsLoading() && !archive.WalkFailed()) {
    if (BufferImagePoolIsKnown(pool))
      m_eMemPool = static_cast<eMEMPOOL>(pool);
    else
      archive.FailWalk();
  }
  return kIndexBufferImageSize;
}

unsigned CDX9IndexBuffer::Serialize(GArchive& archive) {
  IIndexBuffer::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kDX9IndexBufferImageSize;
  CDX9Archive* dx = dynamic_cast<CDX9Archive*>(&archive);
  if (!dx) {
    archive.FailWalk();
    return kDX9IndexBufferImageSize;
  }
  archive.Blank(16);  // lock pointer
  if (!archive.IsLoading()) {
    dx->DeserializeDX9Resource(12, m_pNative);
    return kDX9IndexBufferImageSize;
  }
  pl::gfx::IIndexBuffer* native = nullptr;
  dx->DeserializeDX9Resource(12, native);
  // An index buffer's count is its device buffer's size over the index
  // size, so any device buffer fits; one without any is no buffer.
  if (native && !archive.WalkFailed() && NativeBufferBytes(nullptr, native) > 0) {
    if (m_pLockedData && m_pNative) m_pNative->Unlock();
    m_pLockedData = nullptr;
    pl::gfx::SafeRelease(m_pNative);
    m_pNative = native;
  } else {
    pl::gfx::SafeRelease(native);
    archive.FailWalk();
  }
  return kDX9IndexBufferImageSize;
}

void RegisterBufferImageClasses() {
  RegisterVertexBufferClasses();
  RegisterIndexBufferClasses();
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (!registry) return;
  // Every fixed format and the general class share one walk.
  static constexpr CSerializationRegistry::CreateFunc kVertexCreates[24] = {
#define ORV_VB_IMAGE_CREATE(i) &CreateVertexBufferImage<ClassId::VertexBufferFormats[i]>
      ORV_VB_IMAGE_CREATE(0),  ORV_VB_IMAGE_CREATE(1),  ORV_VB_IMAGE_CREATE(2),  ORV_VB_IMAGE_CREATE(3),
      ORV_VB_IMAGE_CREATE(4),  ORV_VB_IMAGE_CREATE(5),  ORV_VB_IMAGE_CREATE(6),  ORV_VB_IMAGE_CREATE(7),
      ORV_VB_IMAGE_CREATE(8),  ORV_VB_IMAGE_CREATE(9),  ORV_VB_IMAGE_CREATE(10), ORV_VB_IMAGE_CREATE(11),
      ORV_VB_IMAGE_CREATE(12), ORV_VB_IMAGE_CREATE(13), ORV_VB_IMAGE_CREATE(14), ORV_VB_IMAGE_CREATE(15),
      ORV_VB_IMAGE_CREATE(16), ORV_VB_IMAGE_CREATE(17), ORV_VB_IMAGE_CREATE(18), ORV_VB_IMAGE_CREATE(19),
      ORV_VB_IMAGE_CREATE(20), ORV_VB_IMAGE_CREATE(21), ORV_VB_IMAGE_CREATE(22), ORV_VB_IMAGE_CREATE(23),
#undef ORV_VB_IMAGE_CREATE
  };
  for (unsigned i = 0; i < 24; ++i)
    registry->Register(ClassId::VertexBufferFormats[i], kDX9VertexBufferImageSize, kVertexCreates[i]);
  registry->Register(ClassId::IndexBufferKinds[0], kDX9IndexBufferImageSize,
                     &CreateIndexBufferImage<ClassId::IndexBufferKinds[0]>);
  registry->Register(ClassId::IndexBufferKinds[1], kDX9IndexBufferImageSize,
                     &CreateIndexBufferImage<ClassId::IndexBufferKinds[1]>);
}

}  // namespace ORV
