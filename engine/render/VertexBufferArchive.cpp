// Stream-archive records of vertex and index buffers and the registration
// of their type descriptions.
#include "engine/render/VertexBufferArchive.h"

#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "orv/TypeRegistry.h"

namespace ORV {

namespace {

// Longest element list a record may carry (end marker included): what a
// device declaration can hold.
constexpr uint32_t kMaxRecordElements = 65;

// Load and Save hand these back as the third field of the result together with code 2; success is
// code 0 with a null message.
constexpr const char* kNoVertices = "Data content error: no vertices or vertex decl empty.";
constexpr const char* kBadVertexDecl = "Data content error: bad vertex decl.";
constexpr const char* kVertexDataShort = "Data content error: vertex data cut short.";
constexpr const char* kVertexInitFailed = "Couldn't initialize Vertex Buffer.";
constexpr const char* kVertexLockFailed = "Couldn't lock Vertex Buffer data.";
constexpr const char* kNoIndices = "Data content error: no indices.";
constexpr const char* kIndexDataShort = "Data content error: index data cut short.";
constexpr const char* kIndexInitFailed = "Couldn't initialize Index Buffer.";
constexpr const char* kIndexLockFailed = "Couldn't lock Index Buffer data.";

}  // namespace

// ================================================================ vertex buffers
//
// After the base record of Object: vertex size, vertex count, element count
// (end marker included), the elements (4 bytes each), memory pool (from
// version 2 on), then count x vertex size bytes of vertex data.

SerializeResult IVertexBuffer::Save(ArchiveStream& stream) const {
  // Results carry the interface's id, so a failure in any format class is reported under
  // IVertexBuffer.
  const uint32_t id = ClassId::IVertexBuffer;
  stream.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
  // The order of writes here is the order of reads in Load, so a change to one needs the same
  // change in the other. The element count covers the end marker: a layout with a single component
  // writes 2.
  stream << m_uVertexSize << m_uVertexCount << static_cast<uint32_t>(m_elements.size());
  for (unsigned i = 0; i < m_elements.size(); ++i) {
    const SVertexElement& e = m_elements[i];
    stream << e.offset << e.type << e.usage << e.usageIndex;
  }
  // Written unconditionally, which matches the version 2 registered for this interface; Load
  // expects the field from that version on.
  stream << static_cast<uint32_t>(m_eMemPool);
  const void* data = Lock(BUFFERLOCK_READONLY);
  if (!data) return {id, 2, kVertexLockFailed};
  // The vertices go out as plain bytes, so the item size is 1 and the count is the product: 100
  // vertices of 12 bytes give 1200. Load reads the block back in the same units.
  stream << OutputStream::RawData{data, m_uVertexCount * m_uVertexSize, 1};
  Unlock();
  return {id, 0, nullptr};
}

// The header is checked and the data block prepared before Init, so a record refused up to that
// point leaves the buffer's layout and device buffer as they were. A failure after Init leaves the
// buffer initialised with the new count and layout.
SerializeResult IVertexBuffer::Load(ArchiveStream& stream, unsigned version) {
  const uint32_t id = ClassId::IVertexBuffer;
  stream.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
  uint32_t storedSize = 0, count = 0, elementCount = 0;
  stream >> storedSize >> count >> elementCount;
  (void)storedSize;  // recomputed from the layout
  if (count == 0 || elementCount == 0) return {id, 2, kNoVertices};
  // The limit is tested before the list is resized, so a corrupt count cannot ask for a huge
  // allocation. The 4 is the stored size of one element.
  if (elementCount > kMaxRecordElements || !stream.CheckCount(elementCount, 4)) return {id, 2, kBadVertexDecl};
  CGrowableArray<SVertexElement> elements;
  if (!elements.resize(elementCount)) return {id, 2, kBadVertexDecl};
  for (unsigned i = 0; i < elementCount; ++i) {
    SVertexElement& e = elements[i];
    // Starting from the end marker gives a defined value to any part of the element that the
    // record does not carry.
    e = kVertexElementEnd;
    stream >> e.offset >> e.type >> e.usage >> e.usageIndex;
  }
  uint32_t pool = 0;
  // Version 1 records have no pool field; the value then stays 0, which is MEMPOOL_MANAGED.
  if (version > 1) stream >> pool;
  if (!stream.CanContinue()) return {id, 2, kBadVertexDecl};
  // The list must end with its end marker.
  if (!elements[elementCount - 1].IsEnd()) return {id, 2, kBadVertexDecl};
  // The size Init will give the buffer (a fixed format uses its own list).
  const SVertexElement* layout = GetFixedElements();
  // ComputeVertexSize receives a bare pointer without a length, which is why the end marker had to
  // be confirmed first. For a fixed format the class's own list decides the size and the stored
  // list has no say.
  const unsigned vertexSize = ComputeVertexSize(layout ? layout : elements.data());
  // The product is formed in 64 bits so that the limit test sees the true value: 268435456
  // vertices of 32 bytes make 8589934592, which would wrap to 0 in 32 bits.
  const uint64_t bytes = uint64_t(count) * vertexSize;
  if (vertexSize == 0 || bytes > UINT32_MAX) return {id, 2, kBadVertexDecl};
  detail::CountedBlockReader block(stream, static_cast<uint32_t>(bytes), 1);
  // Done ahead of Init so that a record with too little data is refused before a device buffer is
  // created for it.
  if (!block.Prepare()) return {id, 2, kVertexDataShort};
  if (!Init(count, elements.data(), static_cast<eMEMPOOL>(pool))) return {id, 2, kVertexInitFailed};
  void* data = Lock(BUFFERLOCK_WRITE);
  if (!data) return {id, 2, kVertexLockFailed};
  // The outcome is kept rather than returned at once, so that Unlock runs whether or not the read
  // succeeded.
  const bool read = block.Read(data);
  Unlock();
  if (!read) return {id, 2, kVertexDataShort};
  return {id, 0, nullptr};
}

// ================================================================ index buffers
//
// After the base record of Object: index count, index format (1 or 2),
// internal mode, memory pool (from version 2 on), then the indices, each
// of the class's index size.

SerializeResult IIndexBuffer::Save(ArchiveStream& stream) const {
  const uint32_t id = ClassId::IIndexBuffer;
  const uint32_t count = GetNumIndices();
  // Tested before the first write, so an empty buffer puts nothing into the stream. Load refuses a
  // count of 0 as well.
  if (count == 0) return {id, 2, kNoIndices};
  stream.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
  stream << count << static_cast<uint32_t>(GetIndexFormat()) << static_cast<uint32_t>(GetInternalMode())
         << static_cast<uint32_t>(m_eMemPool);
  const void* data = Lock(BUFFERLOCK_READONLY);
  if (!data) return {id, 2, kIndexLockFailed};
  // Unlike the vertex block, this one is counted in whole indices: 300 indices of 2 bytes are
  // passed as 300 and 2, not as 600 and 1.
  stream << OutputStream::RawData{data, count, GetElementSize()};
  Unlock();
  return {id, 0, nullptr};
}

// Follows the same plan as the vertex version: read the header, check sizes, prepare the block,
// then Init, lock and fill. The width of an index comes from the object being loaded, not from the
// stored format.
SerializeResult IIndexBuffer::Load(ArchiveStream& stream, unsigned version) {
  const uint32_t id = ClassId::IIndexBuffer;
  stream.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
  uint32_t count = 0, format = 0, mode = INTERNALMODE_DEFAULT, pool = 0;
  stream >> count >> format >> mode;
  (void)format;  // the class fixes it
  if (version > 1) stream >> pool;
  if (count == 0 || !stream.CanContinue()) return {id, 2, kNoIndices};
  const unsigned size = GetElementSize();
  // With 2-byte indices, a count of 2147483648 gives 4294967296 bytes, one more than the limit,
  // and is refused.
  if (size == 0 || uint64_t(count) * size > UINT32_MAX) return {id, 2, kIndexInitFailed};
  detail::CountedBlockReader block(stream, count, size);
  if (!block.Prepare()) return {id, 2, kIndexDataShort};
  if (!Init(count, static_cast<eMEMPOOL>(pool))) return {id, 2, kIndexInitFailed};
  void* data = Lock(BUFFERLOCK_WRITE);
  if (!data) return {id, 2, kIndexLockFailed};
  const bool read = block.Read(data);
  Unlock();
  if (!read) return {id, 2, kIndexDataShort};
  // Applied last, so a load that fails earlier does not reach the mode change.
  SetInternalMode(static_cast<eInternalMode>(mode));
  return {id, 0, nullptr};
}

// ================================================================ descriptions

namespace {

using namespace TypeInfoFunctions;

// A format adds no fields of its own. Its load and save functions pass straight to
// CDX9VertexBuffer, which passes to IVertexBuffer, where the record is really handled; the virtual
// GetFixedElements brings the format's layout back in there.
template <class T>
void RegisterFormat(TypeRegistry& registry, const char* name) {
  TypeInfo info = MakeTypeInfo(T::kClassId, 1, true, &VirtualClassId<T>, &CreateDefault<T>, &ReleaseCounted<T>,
                               &LoadBaseOnly<T, CDX9VertexBuffer, T::kClassId, CDX9VertexBuffer::kClassId>,
                               &SaveBaseOnly<T, CDX9VertexBuffer, T::kClassId, CDX9VertexBuffer::kClassId>);
  info.SetName(name);
  registry.Register(info);
}

// Same scheme for the index classes: the work happens in IIndexBuffer, which learns the index
// width through the virtual GetElementSize.
template <class T>
void RegisterIndexClass(TypeRegistry& registry, const char* name) {
  TypeInfo info =
      MakeTypeInfo(T::kClassId, 1, true, &VirtualClassId<T>, &CreateDefault<T>, &ReleaseCounted<T>,
                   &LoadBaseOnly<T, CDX9IndexBuffer, T::kClassId, ClassId::CDX9IndexBuffer>,
                   &SaveBaseOnly<T, CDX9IndexBuffer, T::kClassId, ClassId::CDX9IndexBuffer>);
  info.SetName(name);
  registry.Register(info);
}

}  // namespace

// A new format class needs a line here as well as its entry in the header's class list, otherwise
// this function gives it no archive description.
void RegisterBufferArchiveTypes() {
  TypeRegistry& registry = TypeRegistry::Instance();

  // Registered as abstract because the interface has pure virtual locks and cannot be
  // instantiated. The 2 has to move together with the record layout and the version test in Load.
  TypeInfo vb = MakeAbstractTypeInfo<IVertexBuffer>(ClassId::IVertexBuffer, 2);
  vb.SetName("IVertexBuffer");
  registry.Register(vb);

  TypeInfo dx9vb = MakeTypeInfo(
      CDX9VertexBuffer::kClassId, 1, true, &VirtualClassId<CDX9VertexBuffer>, &CreateDefault<CDX9VertexBuffer>,
      &ReleaseCounted<CDX9VertexBuffer>,
      &LoadBaseOnly<CDX9VertexBuffer, IVertexBuffer, CDX9VertexBuffer::kClassId, ClassId::IVertexBuffer>,
      &SaveBaseOnly<CDX9VertexBuffer, IVertexBuffer, CDX9VertexBuffer::kClassId, ClassId::IVertexBuffer>);
  dx9vb.SetName("CDX9VertexBuffer");
  registry.Register(dx9vb);

  // The registered names of the formats drop the CDX9 prefix of the C++ classes, while the general
  // class and the index classes keep it.
  RegisterFormat<CDX9VertexBufferXYZ>(registry, "VertexBufferXYZ");
  RegisterFormat<CDX9VertexBufferXYZW>(registry, "VertexBufferXYZW");
  RegisterFormat<CDX9VertexBufferN>(registry, "VertexBufferN");
  RegisterFormat<CDX9VertexBufferC>(registry, "VertexBufferC");
  RegisterFormat<CDX9VertexBufferW>(registry, "VertexBufferW");
  RegisterFormat<CDX9VertexBufferI>(registry, "VertexBufferI");
  RegisterFormat<CDX9VertexBufferU0V0>(registry, "VertexBufferU0V0");
  RegisterFormat<CDX9VertexBufferU1V1>(registry, "VertexBufferU1V1");
  RegisterFormat<CDX9VertexBufferU2V2>(registry, "VertexBufferU2V2");
  RegisterFormat<CDX9VertexBufferU3V3>(registry, "VertexBufferU3V3");
  RegisterFormat<CDX9VertexBufferU4V4>(registry, "VertexBufferU4V4");
  RegisterFormat<CDX9VertexBufferU5V5>(registry, "VertexBufferU5V5");
  RegisterFormat<CDX9VertexBufferU6V6>(registry, "VertexBufferU6V6");
  RegisterFormat<CDX9VertexBufferU7V7>(registry, "VertexBufferU7V7");
  RegisterFormat<CDX9VertexBufferT0>(registry, "VertexBufferT0");
  RegisterFormat<CDX9VertexBufferT1>(registry, "VertexBufferT1");
  RegisterFormat<CDX9VertexBufferT2>(registry, "VertexBufferT2");
  RegisterFormat<CDX9VertexBufferT3>(registry, "VertexBufferT3");
  RegisterFormat<CDX9VertexBufferB0>(registry, "VertexBufferB0");
  RegisterFormat<CDX9VertexBufferB1>(registry, "VertexBufferB1");
  RegisterFormat<CDX9VertexBufferB2>(registry, "VertexBufferB2");
  RegisterFormat<CDX9VertexBufferB3>(registry, "VertexBufferB3");
  RegisterFormat<CDX9VertexBufferUVCNXYZ>(registry, "VertexBufferUVCNXYZ");

  TypeInfo ib = MakeAbstractTypeInfo<IIndexBuffer>(ClassId::IIndexBuffer, 2);
  ib.SetName("IIndexBuffer");
  registry.Register(ib);

  // This class is described as a link between the two concrete index classes and IIndexBuffer,
  // with create and release functions that do nothing. CDX9VertexBuffer, by contrast, can be
  // created directly, since its layout can come from the record.
  TypeInfo dx9ib = MakeTypeInfo(
      ClassId::CDX9IndexBuffer, 1, true, &VirtualClassId<CDX9IndexBuffer>, &CreateNothing, &ReleaseNothing,
      &LoadBaseOnly<CDX9IndexBuffer, IIndexBuffer, ClassId::CDX9IndexBuffer, ClassId::IIndexBuffer>,
      &SaveBaseOnly<CDX9IndexBuffer, IIndexBuffer, ClassId::CDX9IndexBuffer, ClassId::IIndexBuffer>);
  dx9ib.SetName("CDX9IndexBuffer");
  registry.Register(dx9ib);

  RegisterIndexClass<CDX9IndexBuffer16>(registry, "CDX9IndexBuffer16");
  RegisterIndexClass<CDX9IndexBuffer32>(registry, "CDX9IndexBuffer32");
}

}  // namespace ORV
