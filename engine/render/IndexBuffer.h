// Index buffers: the 16- and 32-bit index lists that accompany the vertex
// buffers of a mesh, on the graphics device of the first render device.
// Created through TRegistry<IIndexBuffer> by class id.
#pragma once

#include <cstdint>

#include "engine/render/VertexBuffer.h"
#include "orv/Manager.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"
#include "orv/SerializeResult.h"

namespace pl::gfx {
class IIndexBuffer;
}  // namespace pl::gfx

namespace ORV {

class ArchiveStream;

class ORV_API IIndexBuffer : public Object {
 public:
  // Kept with the buffer's record; every class answers 2 and stores nothing.
  enum eInternalMode : int32_t { INTERNALMODE_DEFAULT = 2 };
  // 1 for 16-bit and 2 for 32-bit indices.
  enum eIndexFormat : int32_t { INDEXFORMAT_16 = 1, INDEXFORMAT_32 = 2 };

  ~IIndexBuffer() override {}

  using Object::Copy;

  // Whether the buffer keeps a software copy of its indices (none does).
  virtual bool HasSoftwareCopy() const { return false; }
  virtual bool Init(unsigned count, eMEMPOOL pool) = 0;
  virtual void* Lock(eBUFFERLOCKMODE mode) const = 0;
  virtual void* Lock(eBUFFERLOCKMODE mode) = 0;
  virtual int Unlock() const = 0;
  virtual int Unlock() = 0;
  virtual unsigned GetNumIndices() const = 0;
  virtual eIndexFormat GetIndexFormat() const = 0;
  // Bytes of one index (0 in the interface).
  virtual unsigned GetElementSize() const { return 0; }
  // Entry i of the locked data; nothing in the interface. False when the
  // buffer is not locked or i is past the end.
  virtual bool GetIndex(unsigned, unsigned*) const { return false; }
  virtual bool SetIndex(unsigned, unsigned) { return false; }
  virtual bool Copy(IIndexBuffer& to) const = 0;
  virtual bool SetInternalMode(eInternalMode) { return true; }
  virtual eInternalMode GetInternalMode() const { return INTERNALMODE_DEFAULT; }
  virtual bool GetPrivateData(void*, unsigned* size) const {
    if (size) *size = 0;
    return false;
  }
  virtual eMEMPOOL GetMemPool() const { return m_eMemPool; }
  // The device buffer (null in the interface).
  virtual pl::gfx::IIndexBuffer* GetNativeIndexBuffer() const { return nullptr; }

  // ---- stream archive (class id 0x3BCCAC45)
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // Memory image (12 bytes): the object and the pool.
  unsigned Serialize(GArchive& archive) override;

 protected:
  IIndexBuffer() : m_eMemPool(MEMPOOL_MANAGED) {}
  IIndexBuffer(const IIndexBuffer&) = delete;
  IIndexBuffer& operator=(const IIndexBuffer&) = delete;

  eMEMPOOL m_eMemPool;
};

class ORV_API CDX9IndexBuffer : public IIndexBuffer {
 public:
  ~CDX9IndexBuffer() override;

  // Stores the pool and creates a managed device buffer of count x index
  // size bytes, whatever pool says. False when the device refuses.
  bool Init(unsigned count, eMEMPOOL pool) override;
  void* Lock(eBUFFERLOCKMODE mode) const override;
  void* Lock(eBUFFERLOCKMODE mode) override { return static_cast<const CDX9IndexBuffer*>(this)->Lock(mode); }
  int Unlock() const override;
  int Unlock() override { return static_cast<const CDX9IndexBuffer*>(this)->Unlock(); }
  // The device buffer's size over the index size.
  unsigned GetNumIndices() const override;
  bool GetIndex(unsigned i, unsigned* out) const override;
  bool SetIndex(unsigned i, unsigned value) override;
  // A new device buffer with a copy of the bytes (true without one).
  bool Copy(IIndexBuffer& to) const override;
  // Shares this device buffer (one more reference).
  virtual bool Instance(IIndexBuffer& to) const;

  pl::gfx::IIndexBuffer* GetNativeIndexBuffer() const override { return m_pNative; }
  void* GetLockedData() const { return m_pLockedData; }
  // Memory image (20 bytes): the interface's, the device buffer as a
  // resource of the Direct3D archive, and the lock word (never imaged).
  unsigned Serialize(GArchive& archive) override;

 protected:
  CDX9IndexBuffer() : m_pNative(nullptr), m_pLockedData(nullptr) {}
  // The device format (Index16 or Index32) of the class.
  virtual bool IsWide() const = 0;

 private:
  pl::gfx::IIndexBuffer* m_pNative;
  mutable void* m_pLockedData;
};

class ORV_API CDX9IndexBuffer16 : public CDX9IndexBuffer {
 public:
  static constexpr uint32_t kClassId = 0x4CFFFFCEu;
  unsigned GetClassId() const override { return kClassId; }
  eIndexFormat GetIndexFormat() const override { return INDEXFORMAT_16; }
  unsigned GetElementSize() const override { return 2; }

 protected:
  bool IsWide() const override { return false; }
};

class ORV_API CDX9IndexBuffer32 : public CDX9IndexBuffer {
 public:
  static constexpr uint32_t kClassId = 0x334B9E35u;
  unsigned GetClassId() const override { return kClassId; }
  eIndexFormat GetIndexFormat() const override { return INDEXFORMAT_32; }
  unsigned GetElementSize() const override { return 4; }

 protected:
  bool IsWide() const override { return true; }
};

// Fills TRegistry<IIndexBuffer> with the two classes (done at load time;
// repeated calls change nothing).
ORV_API void RegisterIndexBufferClasses();
// A new buffer of a registered class (one reference), or null.
ORV_API IIndexBuffer* CreateIndexBuffer(unsigned classId);

class ORV_API CIndexBufferManager : public TManager<IIndexBuffer> {
 public:
  CIndexBufferManager() {}
  CIndexBufferManager(const CIndexBufferManager& other) : TManager<IIndexBuffer>(other) {}
  ~CIndexBufferManager() override {}
  // A buffer of the class initialised with count and pool; null for an
  // unknown class or when Init fails (the buffer is released again).
  static IIndexBuffer* Create(unsigned classId, unsigned count, eMEMPOOL pool);
};

}  // namespace ORV
