/*
 * Wraps a graphics-device buffer as a typed list of 16- or 32-bit indices and makes such lists by
 * class id. Init creates the device buffer, Lock records the mapped pointer in the object, and
 * GetIndex and SetIndex work only through that pointer until Unlock clears it. A non-null pointer
 * also marks an outstanding lock, which is undone before a device buffer is dropped. Creation by
 * id looks up a function in the registry, which a static object fills at load time.
 */
#include "engine/render/IndexBuffer.h"

#include <cstring>

#include "engine/render/VertexBufferNative.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"

namespace ORV {

CDX9IndexBuffer::~CDX9IndexBuffer() {
  if (m_pLockedData && m_pNative) m_pNative->Unlock();
  pl::gfx::SafeRelease(m_pNative);
}

// The old device buffer goes first, so a failed Init leaves the object without one.
bool CDX9IndexBuffer::Init(unsigned count, eMEMPOOL pool) {
  m_eMemPool = pool;
  if (m_pLockedData && m_pNative) m_pNative->Unlock();
  m_pLockedData = nullptr;
  pl::gfx::SafeRelease(m_pNative);
  pl::gfx::IDevice* device = GetBufferNativeDevice();
  // The product is formed in 64 bits so that an oversized request is refused instead of wrapping:
  // 0x40000000 wide indices need 0x100000000 bytes, which would be 0 in 32 bits.
  const uint64_t bytes = static_cast<uint64_t>(count) * GetElementSize();
  if (!device || bytes > UINT32_MAX) return false;
  const pl::gfx::Format format = IsWide() ? pl::gfx::Format::Index32 : pl::gfx::Format::Index16;
  if (pl::gfx::Failed(device->CreateIndexBuffer(static_cast<uint32_t>(bytes), 0, format, pl::gfx::Pool::Managed,
                                                &m_pNative)))
    m_pNative = nullptr;
  return m_pNative != nullptr;
}

void* CDX9IndexBuffer::Lock(eBUFFERLOCKMODE mode) const {
  if (!m_pNative) return nullptr;
  void* data = nullptr;
  const uint32_t flags = mode == BUFFERLOCK_READONLY ? pl::gfx::kLockReadOnly : 0;
  if (pl::gfx::Failed(m_pNative->Lock(0, 0, &data, flags)) || !data) return nullptr;
  m_pLockedData = data;
  return data;
}

int CDX9IndexBuffer::Unlock() const {
  if (!m_pNative) return pl::gfx::kErrInvalidCall;
  const pl::gfx::Result r = m_pNative->Unlock();
  // A failed unlock keeps the pointer, so the buffer still counts as locked.
  if (pl::gfx::Succeeded(r)) m_pLockedData = nullptr;
  return r;
}

unsigned CDX9IndexBuffer::GetNumIndices() const {
  pl::gfx::BufferDesc desc{};
  if (!m_pNative || pl::gfx::Failed(m_pNative->GetDesc(&desc))) return 0;
  // The count is derived from the device buffer: 600 bytes hold 300 narrow or 150 wide indices.
  return desc.size / GetElementSize();
}

bool CDX9IndexBuffer::GetIndex(unsigned i, unsigned* out) const {
  if (!m_pLockedData || !out || i >= GetNumIndices()) return false;
  if (IsWide()) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(m_pLockedData) + static_cast<size_t>(i) * 4, 4);
    *out = v;
  } else {
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(m_pLockedData) + static_cast<size_t>(i) * 2, 2);
    *out = v;
  }
  return true;
}

// Needs a lock, like GetIndex. A narrow buffer keeps the low 16 bits of the value, so 70000 is
// stored as 4464.
bool CDX9IndexBuffer::SetIndex(unsigned i, unsigned value) {
  if (!m_pLockedData || i >= GetNumIndices()) return false;
  if (IsWide()) {
    const uint32_t v = value;
    std::memcpy(static_cast<uint8_t*>(m_pLockedData) + static_cast<size_t>(i) * 4, &v, 4);
  } else {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(static_cast<uint8_t*>(m_pLockedData) + static_cast<size_t>(i) * 2, &v, 2);
  }
  return true;
}

// The target loses its own device buffer before the new one is made, so it stays empty when the
// copy fails. A source without a buffer leaves it empty too, but that counts as success.
bool CDX9IndexBuffer::Copy(IIndexBuffer& to) const {
  if (&to == this) return true;
  auto* target = dynamic_cast<CDX9IndexBuffer*>(&to);
  if (!target) return false;
  if (target->m_pLockedData && target->m_pNative) target->m_pNative->Unlock();
  target->m_pLockedData = nullptr;
  pl::gfx::SafeRelease(target->m_pNative);
  if (!m_pNative) return true;
  pl::gfx::IDevice* device = GetBufferNativeDevice();
  if (!device) return false;
  target->m_pNative =
      detail::CopyNativeBuffer(m_pNative, [device](const pl::gfx::BufferDesc& desc, pl::gfx::IIndexBuffer** out) {
        return device->CreateIndexBuffer(desc.size, desc.usage, desc.format, desc.pool, out);
      });
  return target->m_pNative != nullptr;
}

// Both objects then hold one reference each to the same device buffer, so index writes through one
// show in the other. The lock pointer is not shared; each object tracks its own.
bool CDX9IndexBuffer::Instance(IIndexBuffer& to) const {
  if (&to == this) return true;
  auto* target = dynamic_cast<CDX9IndexBuffer*>(&to);
  if (!target) return false;
  if (target->m_pLockedData && target->m_pNative) target->m_pNative->Unlock();
  target->m_pLockedData = nullptr;
  if (m_pNative) m_pNative->AddRef();
  pl::gfx::SafeRelease(target->m_pNative);
  target->m_pNative = m_pNative;
  return true;
}

namespace {

template <class T>
IIndexBuffer* CreateIndexBuffer() {
  return GMemNew<T>(gmem, __FILE__, __LINE__, __func__);
}

// Constructing the static instance registers both classes during static initialisation.
struct SRegisterIndexBuffersAtLoad {
  SRegisterIndexBuffersAtLoad() { RegisterIndexBufferClasses(); }
} s_registerIndexBuffersAtLoad;

}  // namespace

void RegisterIndexBufferClasses() {
  TRegistry<IIndexBuffer>* registry = TRegistry<IIndexBuffer>::GetInstance();
  if (!registry) return;
  if (!registry->IsRegistered(CDX9IndexBuffer16::kClassId))
    registry->Register(CDX9IndexBuffer16::kClassId, &CreateIndexBuffer<CDX9IndexBuffer16>);
  if (!registry->IsRegistered(CDX9IndexBuffer32::kClassId))
    registry->Register(CDX9IndexBuffer32::kClassId, &CreateIndexBuffer<CDX9IndexBuffer32>);
}

IIndexBuffer* CreateIndexBuffer(unsigned classId) {
  TRegistry<IIndexBuffer>* registry = TRegistry<IIndexBuffer>::GetInstance();
  if (!registry) return nullptr;
  TRegistry<IIndexBuffer>::CreateFunc create = registry->GetCreateFunc(classId);
  return create ? create() : nullptr;
}

IIndexBuffer* CIndexBufferManager::Create(unsigned classId, unsigned count, eMEMPOOL pool) {
  IIndexBuffer* buffer = CreateIndexBuffer(classId);
  // A buffer that fails Init is released here, and the cleared pointer is what the caller
  // receives.
  if (buffer && !buffer->Init(count, pool)) ReleaseAndClear(buffer);
  return buffer;
}

}  // namespace ORV
