/*
 * Keeps a vertex buffer as a native buffer plus a list of vertex elements, and reads or writes
 * single components of a vertex by usage and index. Lock maps the native memory and stores the
 * pointer that InternalGet and InternalSet need; named accessors such as GetXYZ and SetC go
 * through these two, so they have an effect only between Lock and Unlock. Classes are created by
 * id through a registry filled at load, and CVertexBufferManager::Create adds the initialisation.
 * CMeshStreamAccessor locks a set of streams together and notes which one supplies each component.
 */
#include "engine/render/VertexBuffer.h"

#include <climits>
#include <cstring>

#include "engine/render/BufferEditor.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBufferNative.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"

namespace ORV {

// Null until a first hardware render device exists; InitNative and Copy then answer false instead
// of creating a buffer.
pl::gfx::IDevice* GetBufferNativeDevice() {
  return g_pFirstHardwareRenderDevice ? g_pFirstHardwareRenderDevice->GetNativeDevice() : nullptr;
}

// ================================================================ interface

IVertexBuffer::IVertexBuffer()
    : m_uVertexSize(0), m_uVertexCount(0), m_eMemPool(MEMPOOL_UNDEFINED), m_pLockedData(nullptr), m_pEditor(nullptr) {}

IVertexBuffer::~IVertexBuffer() {
  // A buffer destroyed while locked still gives its editor back.
  OnUnlocked();
}

// Sets only the description: count, vertex size, pool and element list. Storage is made by the
// device class, which calls this first because it needs the vertex size. A null element list
// leaves the stored list empty, so lookups find nothing.
bool IVertexBuffer::Init(unsigned count, const SVertexElement* elements, eMEMPOOL pool) {
  m_uVertexCount = count;
  m_uVertexSize = ComputeVertexSize(elements);
  m_eMemPool = pool == MEMPOOL_UNDEFINED ? MEMPOOL_DEFAULT : pool;
  m_elements.clear();
  if (elements) {
    const unsigned n = CountVertexElements(elements);
    if (m_elements.reserve(n + 1)) {
      for (unsigned i = 0; i < n; ++i) m_elements.push_back(elements[i]);
      // The end marker is stored too, so the list stays terminated like the array it came from;
      // FindEditedElement stops at it.
      m_elements.push_back(kVertexElementEnd);
    }
  }
  return true;
}

// Copies the layout and count, not the contents and not the pool. The target's editor is given
// back first, because it was begun with the element list that is replaced here.
bool IVertexBuffer::Copy(IVertexBuffer& to) const {
  if (&to == this) return true;
  to.OnUnlocked();
  to.m_uVertexSize = m_uVertexSize;
  to.m_uVertexCount = m_uVertexCount;
  to.m_elements = m_elements;
  return true;
}

// Ends an earlier editing session first, so locking twice without an unlock does not lose the
// previous editor. The editor may be null; InternalGet and InternalSet then convert straight from
// the locked memory.
void IVertexBuffer::OnLocked(void* data) const {
  OnUnlocked();
  m_pLockedData = data;
  m_pEditor = BeginBufferEditing(data, m_elements);
}

// Also runs when nothing is locked, as on the first lock or in the destructors, so
// EndBufferEditing has to accept a null editor.
void IVertexBuffer::OnUnlocked() const {
  EndBufferEditing(m_pEditor);
  m_pEditor = nullptr;
  m_pLockedData = nullptr;
}

// The three overloads differ in strictness: this one accepts an element of any type, the next one
// asks for a component count, the last one for the exact type. The type of the first argument
// selects between them, which is why the counts below are written as 3u or 4u.
bool IVertexBuffer::Has(eDECLUSAGE usage, unsigned index) const {
  for (unsigned i = 0; i < GetNumVertexElements(); ++i)
    if (m_elements[i].usage == usage && m_elements[i].usageIndex == index) return true;
  return false;
}

bool IVertexBuffer::Has(unsigned components, eDECLUSAGE usage, unsigned index) const {
  for (unsigned i = 0; i < GetNumVertexElements(); ++i) {
    const SVertexElement& e = m_elements[i];
    const SVertexTypeInfo* info = GetVertexTypeInfo(e.type);
    // The count must match exactly: a position of four components satisfies HasXYZW but not
    // HasXYZ. Types without table information never match.
    if (info && e.usage == usage && e.usageIndex == index && info->components == components) return true;
  }
  return false;
}

bool IVertexBuffer::Has(eDECLTYPE type, eDECLUSAGE usage, unsigned index) const {
  for (unsigned i = 0; i < GetNumVertexElements(); ++i) {
    const SVertexElement& e = m_elements[i];
    if (e.type == type && e.usage == usage && e.usageIndex == index) return true;
  }
  return false;
}

// Answers the first match, or the end marker when there is none, so the caller tests the result
// for the end and needs no separate flag.
void IVertexBuffer::FindVertexElement(SVertexElement* out, const SVertexSemantic& semantic) const {
  for (unsigned i = 0; i < GetNumVertexElements(); ++i) {
    if (m_elements[i].usage == semantic.usage && m_elements[i].usageIndex == semantic.usageIndex) {
      *out = m_elements[i];
      return;
    }
  }
  *out = kVertexElementEnd;
}

namespace {

// The element an editor would hold for (usage, index): the last one among
// the elements that count for the vertex size.
const SVertexElement* FindEditedElement(const CGrowableArray<SVertexElement>& elements, unsigned usage,
                                        unsigned index) {
  const SVertexElement* found = nullptr;
  // Three limits stop the search: the list size, the maximum number of examined elements and the
  // end marker.
  for (unsigned i = 0; i < elements.size() && i < kMaxVertexElementsExamined && !elements[i].IsEnd(); ++i) {
    const SVertexElement& e = elements[i];
    // Unknown types are passed over because the callers use the type as an index into
    // g_VBDeclTypeInfoTable without another check. Overwriting the earlier find makes the last
    // duplicate win.
    if (e.usage == usage && e.usageIndex == index && IsKnownDeclType(e.type)) found = &e;
  }
  return found;
}

// Bytes a getter writes (and a setter reads).
unsigned ConverterBytes(const SVertexTypeInfo& info, unsigned type) {
  // Values travel as 32-bit units: two components make 8 bytes, and a packed colour counts as four
  // values, 16 bytes, though it takes up less room in the vertex.
  return (type == DECLTYPE_D3DCOLOR ? 4u : info.components) * 4u;
}

constexpr unsigned kScratchValues = 8;  // the most a converter moves

}  // namespace

// Reads one element of one vertex in the converter's 32-bit form. It answers false and leaves out
// untouched when the buffer is not locked, the vertex is out of range or the layout has no such
// element.
bool IVertexBuffer::InternalGet(unsigned usage, unsigned index, unsigned vertex, void* out, unsigned outBytes) const {
  if (!m_pLockedData || vertex >= m_uVertexCount) return false;
  const SVertexElement* e = FindEditedElement(m_elements, usage, index);
  if (!e) return false;
  const SVertexTypeInfo& info = g_VBDeclTypeInfoTable[e->type];
  uint32_t scratch[kScratchValues] = {};
  const unsigned bytes = ConverterBytes(info, e->type);
  // The converter knows nothing of the caller's room, so an element that needs more than outBytes
  // is converted into scratch and cut to size afterwards.
  void* target = bytes <= outBytes ? out : scratch;
  // An editor that has this element is asked first, and the memory is read directly only
  // otherwise. InternalSet makes the same choice, so a value is read back by the route it was
  // written.
  if (m_pEditor && m_pEditor->HasEntry(usage, index)) {
    m_pEditor->Get(static_cast<eDECLUSAGE>(usage), index, vertex, target);
  } else {
    // Address is base + vertex x vertex size + element offset. With 36-byte vertices and a normal
    // at offset 12, vertex 2 is read at byte 2 x 36 + 12 = 84.
    info.get(static_cast<const uint8_t*>(m_pLockedData) + static_cast<size_t>(vertex) * m_uVertexSize + e->offset,
             target);
  }
  if (target == scratch) std::memcpy(out, scratch, outBytes);
  return true;
}

// Writes one element of one vertex, with the same conditions for false as InternalGet. Input
// beyond what the element holds is ignored, since the converter reads only its own number of
// values.
bool IVertexBuffer::InternalSet(unsigned usage, unsigned index, unsigned vertex, const void* in, unsigned inBytes) {
  if (!m_pLockedData || vertex >= m_uVertexCount) return false;
  const SVertexElement* e = FindEditedElement(m_elements, usage, index);
  if (!e) return false;
  const SVertexTypeInfo& info = g_VBDeclTypeInfoTable[e->type];
  const unsigned bytes = ConverterBytes(info, e->type);
  uint32_t scratch[kScratchValues] = {};
  const void* source = in;
  if (bytes > inBytes) {
    // Fewer values than the element holds: keep the others as they are.
    InternalGet(usage, index, vertex, scratch, sizeof scratch);
    // Example: SetXYZ on a four-component position brings 12 of 16 bytes. The current value is
    // read into scratch, x, y and z replace its first 12 bytes, and w is written back as it was.
    std::memcpy(scratch, in, inBytes);
    source = scratch;
  }
  if (m_pEditor && m_pEditor->HasEntry(usage, index)) {
    m_pEditor->Set(static_cast<eDECLUSAGE>(usage), index, vertex, source);
  } else {
    info.set(static_cast<uint8_t*>(m_pLockedData) + static_cast<size_t>(vertex) * m_uVertexSize + e->offset, source);
  }
  return true;
}

// The failure result is dropped on purpose of a fixed outcome: scratch starts at zero, so a
// missing element or an unlocked buffer gives zeros, and so does a component the element lacks.
// GetXYZW on a three-component position answers w = 0. n must not exceed kScratchValues.
void IVertexBuffer::GetFloats(unsigned usage, unsigned index, unsigned vertex, float* out, unsigned n) const {
  float scratch[kScratchValues] = {};
  InternalGet(usage, index, vertex, scratch, sizeof scratch);
  std::memcpy(out, scratch, n * sizeof(float));
}

// Gives no sign of failure: without a lock or a matching element nothing is written. Callers who
// need to know use Set, which returns the result.
void IVertexBuffer::SetFloats(unsigned usage, unsigned index, unsigned vertex, const float* in, unsigned n) {
  InternalSet(usage, index, vertex, in, n * sizeof(float));
}

// UINT_MAX means the room is not checked: out must hold all the values the element's converter
// writes, four for a packed colour. The pointer type causes no conversion either; the bits are
// those the element type yields.
bool IVertexBuffer::Get(eDECLUSAGE usage, unsigned index, unsigned vertex, int* out) const {
  return InternalGet(usage, index, vertex, out, UINT_MAX);
}
bool IVertexBuffer::Get(eDECLUSAGE usage, unsigned index, unsigned vertex, unsigned* out) const {
  return InternalGet(usage, index, vertex, out, UINT_MAX);
}
bool IVertexBuffer::Get(eDECLUSAGE usage, unsigned index, unsigned vertex, float* out) const {
  return InternalGet(usage, index, vertex, out, UINT_MAX);
}
// As with Get, the size is not checked: in must supply as many 32-bit values as the element holds,
// in the form its converter reads, and no partial update takes place.
bool IVertexBuffer::Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const int* in) {
  return InternalSet(usage, index, vertex, in, UINT_MAX);
}
bool IVertexBuffer::Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const unsigned* in) {
  return InternalSet(usage, index, vertex, in, UINT_MAX);
}
bool IVertexBuffer::Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const float* in) {
  return InternalSet(usage, index, vertex, in, UINT_MAX);
}

// ---- named components
//   XYZ (0,0,3)  XYZW (0,0,4)  N (3,0,3)  C (5,0, packed colour)  W (1,0,4)
//   I (2,0,4)  U0V0..U7V7 (6,0..7,2)  T0..T3 (7,0..3,4)  B0..B3 (8,0..3,4)

bool IVertexBuffer::HasXYZ() const { return Has(3u, DECLUSAGE_POSITION, 0); }
bool IVertexBuffer::HasXYZW() const { return Has(4u, DECLUSAGE_POSITION, 0); }
bool IVertexBuffer::HasN() const { return Has(3u, DECLUSAGE_NORMAL, 0); }
// Asks for the exact packed type rather than a count. GetC and SetC look up by usage alone, so
// they still reach a colour stored in another type although HasC is false.
bool IVertexBuffer::HasC() const { return Has(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0); }
bool IVertexBuffer::HasW() const { return Has(4u, DECLUSAGE_BLENDWEIGHT, 0); }
bool IVertexBuffer::HasI() const { return Has(4u, DECLUSAGE_BLENDINDICES, 0); }

// Has wants exactly two components, while Get and Set accept whatever type the element has:
// missing values read as 0, and further components keep their content on a write.
#define ORV_VB_UV(Name, Index)                                                       \
  bool IVertexBuffer::Has##Name() const { return Has(2u, DECLUSAGE_TEXCOORD, Index); } \
  void IVertexBuffer::Get##Name(unsigned vertex, float& u, float& v) const {         \
    float f[2];                                                                      \
    GetFloats(DECLUSAGE_TEXCOORD, Index, vertex, f, 2);                              \
    u = f[0];                                                                        \
    v = f[1];                                                                        \
  }                                                                                  \
  void IVertexBuffer::Set##Name(unsigned vertex, float u, float v) {                 \
    const float f[2] = {u, v};                                                       \
    SetFloats(DECLUSAGE_TEXCOORD, Index, vertex, f, 2);                              \
  }
ORV_VB_UV(U0V0, 0)
ORV_VB_UV(U1V1, 1)
ORV_VB_UV(U2V2, 2)
ORV_VB_UV(U3V3, 3)
ORV_VB_UV(U4V4, 4)
ORV_VB_UV(U5V5, 5)
ORV_VB_UV(U6V6, 6)
ORV_VB_UV(U7V7, 7)
#undef ORV_VB_UV

#define ORV_VB_F4(Name, Usage, Index)                                                               \
  bool IVertexBuffer::Has##Name() const { return Has(4u, Usage, Index); }                           \
  void IVertexBuffer::Get##Name(unsigned vertex, float& x, float& y, float& z, float& w) const {    \
    float f[4];                                                                                     \
    GetFloats(Usage, Index, vertex, f, 4);                                                          \
    x = f[0];                                                                                       \
    y = f[1];                                                                                       \
    z = f[2];                                                                                       \
    w = f[3];                                                                                       \
  }                                                                                                 \
  void IVertexBuffer::Set##Name(unsigned vertex, float x, float y, float z, float w) {              \
    const float f[4] = {x, y, z, w};                                                                \
    SetFloats(Usage, Index, vertex, f, 4);                                                          \
  }
ORV_VB_F4(T0, DECLUSAGE_TANGENT, 0)
ORV_VB_F4(T1, DECLUSAGE_TANGENT, 1)
ORV_VB_F4(T2, DECLUSAGE_TANGENT, 2)
ORV_VB_F4(T3, DECLUSAGE_TANGENT, 3)
ORV_VB_F4(B0, DECLUSAGE_BINORMAL, 0)
ORV_VB_F4(B1, DECLUSAGE_BINORMAL, 1)
ORV_VB_F4(B2, DECLUSAGE_BINORMAL, 2)
ORV_VB_F4(B3, DECLUSAGE_BINORMAL, 3)
#undef ORV_VB_F4

void IVertexBuffer::GetXYZ(unsigned vertex, float& x, float& y, float& z) const {
  // The local array lets GetFloats fill consecutive values before they are handed to separate
  // references; x, y and z are therefore assigned in every case, with 0 on failure.
  float f[3];
  GetFloats(DECLUSAGE_POSITION, 0, vertex, f, 3);
  x = f[0];
  y = f[1];
  z = f[2];
}
void IVertexBuffer::GetN(unsigned vertex, float& x, float& y, float& z) const {
  float f[3];
  GetFloats(DECLUSAGE_NORMAL, 0, vertex, f, 3);
  x = f[0];
  y = f[1];
  z = f[2];
}
void IVertexBuffer::GetC(unsigned vertex, float& r, float& g, float& b, float& a) const {
  float f[4];
  // Four floats come back even for the packed colour, whose converter expands it; the order is r,
  // g, b, a, the same as in SetC.
  GetFloats(DECLUSAGE_COLOR, 0, vertex, f, 4);
  r = f[0];
  g = f[1];
  b = f[2];
  a = f[3];
}
void IVertexBuffer::GetW(unsigned vertex, float* weights) const {
  // The caller's array must have room for four floats, even when the element stores fewer weights.
  GetFloats(DECLUSAGE_BLENDWEIGHT, 0, vertex, weights, 4);
}
void IVertexBuffer::GetI(unsigned vertex, unsigned char* indices) const {
  int32_t v[kScratchValues] = {};
  InternalGet(DECLUSAGE_BLENDINDICES, 0, vertex, v, sizeof v);
  // The converted values are taken as 32-bit integers and narrowed to bytes, so 258 would come out
  // as 2. Without the element all four indices are 0.
  for (int i = 0; i < 4; ++i) indices[i] = static_cast<unsigned char>(v[i]);
}
void IVertexBuffer::GetXYZW(unsigned vertex, float& x, float& y, float& z, float& w) const {
  float f[4];
  GetFloats(DECLUSAGE_POSITION, 0, vertex, f, 4);
  x = f[0];
  y = f[1];
  z = f[2];
  w = f[3];
}

void IVertexBuffer::SetXYZ(unsigned vertex, float x, float y, float z) {
  const float f[3] = {x, y, z};
  SetFloats(DECLUSAGE_POSITION, 0, vertex, f, 3);
}
void IVertexBuffer::SetN(unsigned vertex, float x, float y, float z) {
  const float f[3] = {x, y, z};
  SetFloats(DECLUSAGE_NORMAL, 0, vertex, f, 3);
}
void IVertexBuffer::SetC(unsigned vertex, float r, float g, float b, float a) {
  const float f[4] = {r, g, b, a};
  SetFloats(DECLUSAGE_COLOR, 0, vertex, f, 4);
}
void IVertexBuffer::SetW(unsigned vertex, const float* weights) { SetFloats(DECLUSAGE_BLENDWEIGHT, 0, vertex, weights, 4); }
void IVertexBuffer::SetI(unsigned vertex, const unsigned char* indices) {
  // The converter reads 32-bit values, so the four bytes are widened first; passing the byte array
  // itself would make it read past the end.
  const int32_t v[4] = {indices[0], indices[1], indices[2], indices[3]};
  InternalSet(DECLUSAGE_BLENDINDICES, 0, vertex, v, sizeof v);
}
void IVertexBuffer::SetXYZW(unsigned vertex, float x, float y, float z, float w) {
  const float f[4] = {x, y, z, w};
  SetFloats(DECLUSAGE_POSITION, 0, vertex, f, 4);
}

// ================================================================ device implementation

CDX9VertexBuffer::CDX9VertexBuffer() : m_pNative(nullptr) {}

// A locked native buffer is unlocked before its reference is dropped. The base destructor calls
// OnUnlocked once more, which then finds nothing to give back.
CDX9VertexBuffer::~CDX9VertexBuffer() {
  if (m_pLockedData && m_pNative) m_pNative->Unlock();
  OnUnlocked();
  pl::gfx::SafeRelease(m_pNative);
}

// Size in bytes as the native buffer reports it, or 0 without a buffer or when the query fails.
unsigned CDX9VertexBuffer::GetSize__() const {
  pl::gfx::BufferDesc desc{};
  if (!m_pNative || pl::gfx::Failed(m_pNative->GetDesc(&desc))) return 0;
  return desc.size;
}

bool CDX9VertexBuffer::Init(unsigned count, const SVertexElement* elements, eMEMPOOL pool) {
  return InitNative(count, elements, pool);
}

// Can be called again on a buffer in use: the old lock and native buffer go first, then the
// description is replaced and new storage made. On failure the new description stays, but there is
// no native buffer and Lock answers null.
bool CDX9VertexBuffer::InitNative(unsigned count, const SVertexElement* elements, eMEMPOOL pool) {
  if (m_pLockedData && m_pNative) m_pNative->Unlock();
  OnUnlocked();
  pl::gfx::SafeRelease(m_pNative);
  IVertexBuffer::Init(count, elements, pool);
  pl::gfx::IDevice* device = GetBufferNativeDevice();
  // Multiplied in 64 bits so that the limit check sees the true size: 200,000,000 vertices of 36
  // bytes are 7,200,000,000 bytes, which would wrap in 32 bits and pass as a smaller buffer.
  const uint64_t bytes = static_cast<uint64_t>(count) * m_uVertexSize;
  if (!device || bytes > UINT32_MAX) return false;
  // Always managed, whatever pool was asked for: the contents survive a
  // device reset.
  const pl::gfx::Result r =
      device->CreateVertexBuffer(static_cast<uint32_t>(bytes), 0, 0, pl::gfx::Pool::Managed, &m_pNative);
  if (pl::gfx::Failed(r)) m_pNative = nullptr;
  return m_pNative != nullptr;
}

// Only BUFFERLOCK_READONLY sets a flag; any other mode locks with 0. On success OnLocked records
// the pointer, which opens the component accessors.
void* CDX9VertexBuffer::Lock(eBUFFERLOCKMODE mode) const {
  if (!m_pNative) return nullptr;
  void* data = nullptr;
  const uint32_t flags = mode == BUFFERLOCK_READONLY ? pl::gfx::kLockReadOnly : 0;
  if (pl::gfx::Failed(m_pNative->Lock(0, 0, &data, flags)) || !data) return nullptr;
  OnLocked(data);
  return data;
}

int CDX9VertexBuffer::Unlock() const {
  if (!m_pNative) return pl::gfx::kErrInvalidCall;
  const pl::gfx::Result r = m_pNative->Unlock();
  // When the native unlock fails the pointer and editor are kept, so the object still counts as
  // locked.
  if (pl::gfx::Failed(r)) return r;
  OnUnlocked();
  return r;
}

// Gives the target a native buffer of its own, unlike Instance. A source without native storage
// also counts as success and leaves the target without any.
bool CDX9VertexBuffer::Copy(IVertexBuffer& to) const {
  if (&to == this) return true;
  IVertexBuffer::Copy(to);
  auto* target = dynamic_cast<CDX9VertexBuffer*>(&to);
  if (!target) return false;
  pl::gfx::SafeRelease(target->m_pNative);
  if (!m_pNative) return true;
  pl::gfx::IDevice* device = GetBufferNativeDevice();
  if (!device) return false;
  target->m_pNative = detail::CopyNativeBuffer(
      m_pNative, [device](const pl::gfx::BufferDesc& desc, pl::gfx::IVertexBuffer** out) {
        // Size, usage and pool come from the description handed in, not from the managed pool that
        // InitNative uses.
        return device->CreateVertexBuffer(desc.size, desc.usage, 0, desc.pool, out);
      });
  return target->m_pNative != nullptr;
}

// Shares one native buffer between both objects, so a vertex written through one is seen through
// the other. Each object holds its own reference.
bool CDX9VertexBuffer::Instance(IVertexBuffer& to) const {
  if (&to == this) return true;
  IVertexBuffer::Copy(to);
  auto* target = dynamic_cast<CDX9VertexBuffer*>(&to);
  if (!target) return false;
  // Taken before the target's release, in case the target already holds this same native buffer
  // and has its last reference.
  if (m_pNative) m_pNative->AddRef();
  pl::gfx::SafeRelease(target->m_pNative);
  target->m_pNative = m_pNative;
  return true;
}

// ================================================================ formats

namespace {
// Argument order is offset, type, usage, usage index, as in the element structure; it keeps the
// format lists below to one short line each.
constexpr SVertexElement E(uint8_t offset, uint8_t type, uint8_t usage, uint8_t index) {
  return {offset, type, usage, index};
}
constexpr SVertexElement kEnd = kVertexElementEnd;
}  // namespace

// The list is a static inside the function, so the returned pointer stays valid and every call
// answers the same array. The macro appends the end marker, so a format line names only real
// elements.
#define ORV_VB_FORMAT_LIST(Name, ...)                                   \
  const SVertexElement* Name::GetFormatElements() {                     \
    static const SVertexElement list[] = {__VA_ARGS__, kEnd};           \
    return list;                                                        \
  }
// Usage and index follow the pairs listed above the named components. The single formats start at
// offset 0. The combined one at the end packs its parts without gaps: texture coordinates at 0
// take 8 bytes, the colour at 8 takes 4, the normal at 12 takes 12, and the position starts at 24.
ORV_VB_FORMAT_LIST(CDX9VertexBufferXYZ, E(0, 82, 0, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferXYZW, E(0, 83, 0, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferN, E(0, 82, 3, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferC, E(0, 91, 5, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferW, E(0, 83, 1, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferI, E(0, 11, 2, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU0V0, E(0, 81, 6, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU1V1, E(0, 81, 6, 1))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU2V2, E(0, 81, 6, 2))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU3V3, E(0, 81, 6, 3))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU4V4, E(0, 81, 6, 4))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU5V5, E(0, 81, 6, 5))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU6V6, E(0, 81, 6, 6))
ORV_VB_FORMAT_LIST(CDX9VertexBufferU7V7, E(0, 81, 6, 7))
ORV_VB_FORMAT_LIST(CDX9VertexBufferT0, E(0, 83, 7, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferT1, E(0, 83, 7, 1))
ORV_VB_FORMAT_LIST(CDX9VertexBufferT2, E(0, 83, 7, 2))
ORV_VB_FORMAT_LIST(CDX9VertexBufferT3, E(0, 83, 7, 3))
ORV_VB_FORMAT_LIST(CDX9VertexBufferB0, E(0, 83, 8, 0))
ORV_VB_FORMAT_LIST(CDX9VertexBufferB1, E(0, 83, 8, 1))
ORV_VB_FORMAT_LIST(CDX9VertexBufferB2, E(0, 83, 8, 2))
ORV_VB_FORMAT_LIST(CDX9VertexBufferB3, E(0, 83, 8, 3))
ORV_VB_FORMAT_LIST(CDX9VertexBufferUVCNXYZ, E(0, 81, 6, 0), E(8, 91, 5, 0), E(12, 82, 3, 0), E(24, 82, 0, 0))
#undef ORV_VB_FORMAT_LIST

namespace {

// One plain function per class, so that its address fits the create pointer of the table. It only
// constructs the object; Init has to follow before the buffer can be locked.
template <class T>
IVertexBuffer* CreateVertexBuffer() {
  return GMemNew<T>(gmem, __FILE__, __LINE__, __func__);
}

struct SVertexBufferClass {
  uint32_t id;
  IVertexBuffer* (*create)();
};

// A new buffer class needs a line here, otherwise CreateVertexBuffer does not find its id.
const SVertexBufferClass kVertexBufferClasses[] = {
    {CDX9VertexBuffer::kClassId, &CreateVertexBuffer<CDX9VertexBuffer>},
    {CDX9VertexBufferXYZ::kClassId, &CreateVertexBuffer<CDX9VertexBufferXYZ>},
    {CDX9VertexBufferXYZW::kClassId, &CreateVertexBuffer<CDX9VertexBufferXYZW>},
    {CDX9VertexBufferN::kClassId, &CreateVertexBuffer<CDX9VertexBufferN>},
    {CDX9VertexBufferC::kClassId, &CreateVertexBuffer<CDX9VertexBufferC>},
    {CDX9VertexBufferW::kClassId, &CreateVertexBuffer<CDX9VertexBufferW>},
    {CDX9VertexBufferI::kClassId, &CreateVertexBuffer<CDX9VertexBufferI>},
    {CDX9VertexBufferU0V0::kClassId, &CreateVertexBuffer<CDX9VertexBufferU0V0>},
    {CDX9VertexBufferU1V1::kClassId, &CreateVertexBuffer<CDX9VertexBufferU1V1>},
    {CDX9VertexBufferU2V2::kClassId, &CreateVertexBuffer<CDX9VertexBufferU2V2>},
    {CDX9VertexBufferU3V3::kClassId, &CreateVertexBuffer<CDX9VertexBufferU3V3>},
    {CDX9VertexBufferU4V4::kClassId, &CreateVertexBuffer<CDX9VertexBufferU4V4>},
    {CDX9VertexBufferU5V5::kClassId, &CreateVertexBuffer<CDX9VertexBufferU5V5>},
    {CDX9VertexBufferU6V6::kClassId, &CreateVertexBuffer<CDX9VertexBufferU6V6>},
    {CDX9VertexBufferU7V7::kClassId, &CreateVertexBuffer<CDX9VertexBufferU7V7>},
    {CDX9VertexBufferT0::kClassId, &CreateVertexBuffer<CDX9VertexBufferT0>},
    {CDX9VertexBufferT1::kClassId, &CreateVertexBuffer<CDX9VertexBufferT1>},
    {CDX9VertexBufferT2::kClassId, &CreateVertexBuffer<CDX9VertexBufferT2>},
    {CDX9VertexBufferT3::kClassId, &CreateVertexBuffer<CDX9VertexBufferT3>},
    {CDX9VertexBufferB0::kClassId, &CreateVertexBuffer<CDX9VertexBufferB0>},
    {CDX9VertexBufferB1::kClassId, &CreateVertexBuffer<CDX9VertexBufferB1>},
    {CDX9VertexBufferB2::kClassId, &CreateVertexBuffer<CDX9VertexBufferB2>},
    {CDX9VertexBufferB3::kClassId, &CreateVertexBuffer<CDX9VertexBufferB3>},
    {CDX9VertexBufferUVCNXYZ::kClassId, &CreateVertexBuffer<CDX9VertexBufferUVCNXYZ>},
};

// The constructor of this static object does the registration during start-up. It stands below the
// table because objects in one source file are initialised in order of definition.
struct SRegisterVertexBuffersAtLoad {
  SRegisterVertexBuffersAtLoad() { RegisterVertexBufferClasses(); }
} s_registerVertexBuffersAtLoad;

}  // namespace

void RegisterVertexBufferClasses() {
  TRegistry<IVertexBuffer>* registry = TRegistry<IVertexBuffer>::GetInstance();
  if (!registry) return;
  // Ids already present are left alone, so calling this again changes nothing and a create
  // function registered earlier under the same id keeps its place.
  for (const SVertexBufferClass& c : kVertexBufferClasses)
    if (!registry->IsRegistered(c.id)) registry->Register(c.id, c.create);
}

// Answers null for an unknown id or a missing registry. The object comes back without layout or
// storage.
IVertexBuffer* CreateVertexBuffer(unsigned classId) {
  TRegistry<IVertexBuffer>* registry = TRegistry<IVertexBuffer>::GetInstance();
  if (!registry) return nullptr;
  TRegistry<IVertexBuffer>::CreateFunc create = registry->GetCreateFunc(classId);
  return create ? create() : nullptr;
}

// Null stands for both an unknown class id and a failed Init, so one check by the caller covers
// the two.
IVertexBuffer* CVertexBufferManager::Create(unsigned classId, unsigned count, const SVertexElement* elements,
                                            eMEMPOOL pool) {
  IVertexBuffer* buffer = CreateVertexBuffer(classId);
  // A buffer that could not be initialised is no buffer: callers would draw
  // or lock storage that was never made.
  if (buffer && !buffer->Init(count, elements, pool)) ReleaseAndClear(buffer);
  return buffer;
}

// ================================================================ stream accessor

void CMeshStreamAccessor::Clear() {
  for (auto& p : m_apComponents) p = nullptr;
}

// Drops the previous binding, locks the streams for reading and writing, then maps each component
// to a stream. Only the address of the array is kept, so the array must outlive the binding.
void CMeshStreamAccessor::Bind(const CGrowableArray<IVertexBuffer*>& streams, unsigned value) {
  Unbind();
  m_uValue = value;
  m_pStreams = &streams;
  // Null streams are skipped, and only those whose lock succeeded are remembered, so Unbind
  // unlocks exactly these.
  for (unsigned i = 0; i < streams.size(); ++i)
    if (streams[i] && streams[i]->Lock(BUFFERLOCK_READWRITE)) m_locked.push_back(streams[i]);
  Clear();
  for (unsigned i = 0; i < streams.size(); ++i) {
    IVertexBuffer* b = streams[i];
    if (!b) continue;
    // The position in this array is the component's index in m_apComponents, so the order must
    // follow the COMPONENT enumeration. A four-component position has no slot here and is not
    // mapped.
    const bool has[COMPONENT_COUNT] = {b->HasXYZ(), b->HasN(),    b->HasC(),    b->HasU0V0(), b->HasU1V1(),
                                       b->HasU2V2(), b->HasU3V3(), b->HasU4V4(), b->HasU5V5(), b->HasU6V6(),
                                       b->HasU7V7(), b->HasW(),    b->HasI(),    b->HasT0(),   b->HasT1(),
                                       b->HasT2(),   b->HasT3(),   b->HasB0(),   b->HasB1(),   b->HasB2(),
                                       b->HasB3()};
    // Streams are visited in order and overwrite earlier finds: if streams 0 and 2 both have
    // normals, stream 2 supplies them. Components that no stream has stay null.
    for (unsigned c = 0; c < COMPONENT_COUNT; ++c)
      if (has[c]) m_apComponents[c] = b;
  }
}

// Also runs at the start of each Bind, where an empty list makes the loop do nothing. Clearing the
// component pointers keeps later lookups from reaching streams that are no longer locked.
void CMeshStreamAccessor::Unbind() {
  for (unsigned i = 0; i < m_locked.size(); ++i) m_locked[i]->Unlock();
  m_locked.clear();
  m_pStreams = nullptr;
  Clear();
}

}  // namespace ORV
