/*
 * Translates the engine's vertex elements into the device's element list and creates the device
 * declaration from it. Build and Matches run the same converter over the streams, so a declaration
 * is compared by what the device would get, not by the engine's lists. The translated elements
 * stay in the object when the device declaration is released, and RebuildNative creates it again
 * from them without the vertex buffers.
 */
#include "engine/render/VertexDeclaration.h"

#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"

namespace ORV {

using pl::gfx::DeclType;
using pl::gfx::DeclUsage;
using pl::gfx::VertexElement;

// ================================================================ translation

pl::gfx::PrimitiveType GetD3DPrimitiveType(eMeshPrimitiveType type) {
  switch (type) {
    case MESHPRIMITIVE_TRIANGLELIST: return pl::gfx::PrimitiveType::TriangleList;
    case MESHPRIMITIVE_TRIANGLEFAN: return pl::gfx::PrimitiveType::TriangleFan;
    case MESHPRIMITIVE_TRIANGLESTRIP: return pl::gfx::PrimitiveType::TriangleStrip;
    case MESHPRIMITIVE_LINELIST: return pl::gfx::PrimitiveType::LineList;
    case MESHPRIMITIVE_LINESTRIP: return pl::gfx::PrimitiveType::LineStrip;
    default: return static_cast<pl::gfx::PrimitiveType>(0);
  }
}

namespace {

// The usage number is the index into the table, so the table must keep the order of eDECLUSAGE.
// DECLUSAGE_INSTANCEDATA (9) lies just past its end and is refused here, which keeps per-instance
// data out of declarations.
bool DeviceUsage(unsigned usage, DeclUsage* out) {
  static const DeclUsage kUsages[] = {DeclUsage::Position, DeclUsage::BlendWeight, DeclUsage::BlendIndices,
                                      DeclUsage::Normal,   DeclUsage::PSize,       DeclUsage::Color,
                                      DeclUsage::TexCoord, DeclUsage::Tangent,     DeclUsage::Binormal};
  if (usage >= sizeof kUsages / sizeof kUsages[0]) return false;
  *out = kUsages[usage];
  return true;
}

// Types without a case, such as DECLTYPE_SHORT1, are refused even though the engine's own
// converters handle them.
bool DeviceType(unsigned type, DeclType* out) {
  switch (type) {
    case DECLTYPE_BYTE4: *out = DeclType::Byte4; return true;  // integers, as the converters read them
    case DECLTYPE_UBYTE4: *out = DeclType::UByte4; return true;
    case DECLTYPE_SHORT2: *out = DeclType::Short2; return true;
    case DECLTYPE_SHORT4: *out = DeclType::Short4; return true;
    // Normalised signed 16-bit integers, as the converters write them.
    case DECLTYPE_SHORT2N: *out = DeclType::Short2N; return true;
    case DECLTYPE_SHORT4N: *out = DeclType::Short4N; return true;
    case DECLTYPE_FLOAT1: *out = DeclType::Float1; return true;
    case DECLTYPE_FLOAT2: *out = DeclType::Float2; return true;
    case DECLTYPE_FLOAT3: *out = DeclType::Float3; return true;
    case DECLTYPE_FLOAT4: *out = DeclType::Float4; return true;
    case DECLTYPE_D3DCOLOR: *out = DeclType::Color; return true;
    default: return false;
  }
}

}  // namespace

bool ConvertVertexElement(const SVertexElement& e, unsigned stream, VertexElement* out) {
  DeclUsage usage;
  DeclType type;
  // All checks come before the write, so a refused element leaves *out untouched and its slot free
  // for the next one.
  if (e.usageIndex > 15 || e.offset == 255 || !DeviceUsage(e.usage, &usage) || !DeviceType(e.type, &type))
    return false;
  *out = {static_cast<uint16_t>(stream), e.offset, type, pl::gfx::DeclMethod::Default, usage, e.usageIndex};
  return true;
}

// Only converted elements advance n, so refused ones leave no gap: position, instance data, normal
// gives two elements and the end marker in out[2]. The marker is not counted, which lets the next
// stream overwrite it. When the elements fill the room no marker is written, and the caller must
// have one behind it.
unsigned ConvertVertexElements(const SVertexElement* elements, unsigned stream, VertexElement* out, unsigned room) {
  unsigned n = 0;
  for (unsigned i = 0; elements && !elements[i].IsEnd() && n < room; ++i)
    if (ConvertVertexElement(elements[i], stream, &out[n])) ++n;
  if (n < room) out[n] = pl::gfx::kDeclEnd;
  return n;
}

// ================================================================ declaration

CVertexDeclaration::CVertexDeclaration(CRenderDevice* device) : m_pDevice(device), m_pNative(nullptr) {
  for (VertexElement& e : m_aElements) e = VertexElement{};
}

CVertexDeclaration::~CVertexDeclaration() { pl::gfx::SafeRelease(m_pNative); }

void CVertexDeclaration::VertexDeclarationDeallocatorFunc(const Object* object) {
  const auto* declaration = static_cast<const CVertexDeclaration*>(object);
  // While the device is known it must do the removal, since its list still refers to this object.
  // After Detach the pointer is null and the memory is freed here.
  if (declaration->m_pDevice)
    declaration->m_pDevice->ReleaseVertexDeclaration(declaration);
  else
    GMemDelete(gmem, const_cast<CVertexDeclaration*>(declaration));
}

void CVertexDeclaration::ReleaseNative() { pl::gfx::SafeRelease(m_pNative); }

bool CVertexDeclaration::RebuildNative() {
  // The old declaration is released first because creation stores the new pointer over m_pNative.
  pl::gfx::SafeRelease(m_pNative);
  pl::gfx::IDevice* native = m_pDevice ? m_pDevice->GetNativeDevice() : nullptr;
  if (!native || pl::gfx::Failed(native->CreateVertexDeclaration(m_aElements, &m_pNative))) {
    m_pNative = nullptr;
    return false;
  }
  return true;
}

void CVertexDeclaration::Detach() {
  pl::gfx::SafeRelease(m_pNative);
  // Clearing the device also makes a later RebuildNative or Build fail instead of reaching a
  // deleted device.
  m_pDevice = nullptr;
}

namespace {

// A null buffer gives a null list, which converts to no elements; its stream number stays taken.
const SVertexElement* ElementsOf(const IVertexBuffer* buffer) { return buffer ? buffer->GetVertexElements() : nullptr; }

}  // namespace

bool CVertexDeclaration::Build(const CGrowableArray<IVertexBuffer*>& streams, const IVertexBuffer* instance,
                               const IIndexBuffer*) {
  if (streams.empty()) return false;
  // Terminates a list that uses all kMaxElements slots, where the converter has no room left for
  // its own marker. Elements beyond that are dropped.
  m_aElements[kMaxElements] = pl::gfx::kDeclEnd;
  unsigned used = 0;
  m_aElements[0] = pl::gfx::kDeclEnd;
  for (unsigned i = 0; i < streams.size(); ++i)
    used += ConvertVertexElements(ElementsOf(streams[i]), i, m_aElements + used, kMaxElements - used);
  // With three vertex streams numbered 0 to 2, the instance elements get stream 3.
  if (instance)
    used += ConvertVertexElements(ElementsOf(instance), streams.size(), m_aElements + used, kMaxElements - used);
  pl::gfx::IDevice* native = m_pDevice ? m_pDevice->GetNativeDevice() : nullptr;
  pl::gfx::SafeRelease(m_pNative);
  // On failure the new elements remain in m_aElements and only the device declaration is missing.
  if (!native || pl::gfx::Failed(native->CreateVertexDeclaration(m_aElements, &m_pNative))) {
    m_pNative = nullptr;
    return false;
  }
  return true;
}

namespace {

bool SameElement(const VertexElement& a, const VertexElement& b) {
  return a.stream == b.stream && a.offset == b.offset && a.type == b.type && a.method == b.method &&
         a.usage == b.usage && a.usageIndex == b.usageIndex;
}

}  // namespace

bool CVertexDeclaration::Matches(CRenderDevice* device, const CGrowableArray<IVertexBuffer*>& streams,
                                 const IVertexBuffer* instance, const IIndexBuffer*) const {
  if (streams.empty() || device != m_pDevice) return false;
  VertexElement scratch[kMaxElements + 1];
  unsigned position = 0;
  auto compare = [&](const IVertexBuffer* buffer, unsigned stream) {
    // The room is computed as in Build, so a list cut off at kMaxElements is cut at the same
    // element here. Each buffer reuses scratch from its start, while position marks its slice of
    // m_aElements.
    const unsigned n = ConvertVertexElements(ElementsOf(buffer), stream, scratch, kMaxElements - position);
    for (unsigned k = 0; k < n; ++k)
      if (!SameElement(scratch[k], m_aElements[position + k])) return false;
    position += n;
    return true;
  };
  for (unsigned i = 0; i < streams.size(); ++i)
    if (!compare(streams[i], i)) return false;
  if (instance && !compare(instance, streams.size())) return false;
  // Rejects a declaration that merely begins with the same elements: if it holds position and
  // normal and the arguments give only position, slot 1 is not the end marker.
  return pl::gfx::IsDeclEnd(m_aElements[position]);
}

}  // namespace ORV
