// Vertex buffers: every piece of engine geometry keeps its vertices in
// IVertexBuffer objects, one buffer per vertex component (positions,
// normals, each texture-coordinate set...), which become the streams of a
// draw. A buffer describes its layout with a list of SVertexElement, and
// typed access to a locked buffer runs the converters of the type table, so
// any component can be read and written as floats or integers whatever its
// stored type.
//
// CDX9VertexBuffer is the general implementation on the graphics device;
// each fixed vertex format is a class of its own that only fixes the layout.
// All are created through TRegistry<IVertexBuffer> by class id.
#pragma once

#include <cstdint>

#include "engine/render/VertexFormat.h"
#include "orv/ClassIds.h"
#include "orv/GrowableArray.h"
#include "orv/Manager.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"
#include "orv/SerializeResult.h"

namespace pl::gfx {
class IDevice;
class IVertexBuffer;
}  // namespace pl::gfx

namespace ORV {

class ArchiveStream;
class CVBLockedDataEditor;
class GPlane;
struct ClipVertex;

// Memory pool a buffer asks for (buffers are created managed whatever the
// value; it is kept and stored with the buffer's record).
enum eMEMPOOL : int32_t {
  MEMPOOL_UNDEFINED = -1,
  MEMPOOL_MANAGED = 0,
  MEMPOOL_DEFAULT = 1,
  MEMPOOL_SYSTEMMEM = 2,
  MEMPOOL_DYNAMIC = 3,
};

// How a buffer is locked: 0 read and write, 1 read only, 2 for writing
// (the device is asked for no flags in modes 0 and 2).
enum eBUFFERLOCKMODE : int32_t {
  BUFFERLOCK_READWRITE = 0,
  BUFFERLOCK_READONLY = 1,
  BUFFERLOCK_WRITE = 2,
};

// Stream-archive ids of the two interfaces (their GetClassId is 0 or the
// concrete class's).
namespace ClassId {
inline constexpr uint32_t IVertexBuffer = 0xE07AC39Du;
inline constexpr uint32_t IIndexBuffer = 0x3BCCAC45u;
inline constexpr uint32_t CDX9IndexBuffer = 0xE42739EFu;
}  // namespace ClassId

class ORV_API IVertexBuffer : public Object {
 public:
  ~IVertexBuffer() override;

  // ---- Object
  using Object::Copy;
  using Object::Instance;

  virtual void* SetStream(unsigned) const { return nullptr; }
  // Number of vertices.
  virtual unsigned GetNumElements() const { return m_uVertexCount; }
  // Bytes of the device buffer (0 in the interface).
  virtual unsigned GetSize__() const { return 0; }
  // Vertex size in bytes.
  virtual unsigned GetElementSize() const { return m_uVertexSize; }
  virtual void* GetVertexDeclaration() const { return nullptr; }
  virtual void SetVertexDeclaration(unsigned, void*) {}

  // ---- the named components (see the table in VertexBuffer.cpp). The
  // accessors need the buffer locked; without the component, or for a
  // vertex past the end, getters give zeros and setters do nothing.
  virtual bool HasXYZ() const;
  virtual bool HasC() const;
  virtual bool HasN() const;
#define ORV_VB_HAS(Name) \
  virtual bool Has##Name() const;
  ORV_VB_HAS(U0V0) ORV_VB_HAS(U1V1) ORV_VB_HAS(U2V2) ORV_VB_HAS(U3V3) ORV_VB_HAS(U4V4) ORV_VB_HAS(U5V5)
  ORV_VB_HAS(U6V6) ORV_VB_HAS(U7V7) ORV_VB_HAS(T0) ORV_VB_HAS(T1) ORV_VB_HAS(T2) ORV_VB_HAS(T3) ORV_VB_HAS(B0)
  ORV_VB_HAS(B1) ORV_VB_HAS(B2) ORV_VB_HAS(B3)
#undef ORV_VB_HAS
  virtual bool HasW() const;
  virtual bool HasI() const;
  virtual bool HasXYZW() const;

  virtual void GetXYZ(unsigned vertex, float& x, float& y, float& z) const;
  virtual void GetN(unsigned vertex, float& x, float& y, float& z) const;
  virtual void GetC(unsigned vertex, float& r, float& g, float& b, float& a) const;
#define ORV_VB_GET2(Name) virtual void Get##Name(unsigned vertex, float& u, float& v) const;
#define ORV_VB_GET4(Name) virtual void Get##Name(unsigned vertex, float& x, float& y, float& z, float& w) const;
  ORV_VB_GET2(U0V0) ORV_VB_GET2(U1V1) ORV_VB_GET2(U2V2) ORV_VB_GET2(U3V3) ORV_VB_GET2(U4V4) ORV_VB_GET2(U5V5)
  ORV_VB_GET2(U6V6) ORV_VB_GET2(U7V7) ORV_VB_GET4(T0) ORV_VB_GET4(T1) ORV_VB_GET4(T2) ORV_VB_GET4(T3)
  ORV_VB_GET4(B0) ORV_VB_GET4(B1) ORV_VB_GET4(B2) ORV_VB_GET4(B3)
#undef ORV_VB_GET2
#undef ORV_VB_GET4
  virtual void GetW(unsigned vertex, float* weights) const;          // four floats
  virtual void GetI(unsigned vertex, unsigned char* indices) const;  // four bytes
  virtual void GetXYZW(unsigned vertex, float& x, float& y, float& z, float& w) const;

  virtual void SetXYZ(unsigned vertex, float x, float y, float z);
  virtual void SetN(unsigned vertex, float x, float y, float z);
  virtual void SetC(unsigned vertex, float r, float g, float b, float a);
#define ORV_VB_SET2(Name) virtual void Set##Name(unsigned vertex, float u, float v);
#define ORV_VB_SET4(Name) virtual void Set##Name(unsigned vertex, float x, float y, float z, float w);
  ORV_VB_SET2(U0V0) ORV_VB_SET2(U1V1) ORV_VB_SET2(U2V2) ORV_VB_SET2(U3V3) ORV_VB_SET2(U4V4) ORV_VB_SET2(U5V5)
  ORV_VB_SET2(U6V6) ORV_VB_SET2(U7V7) ORV_VB_SET4(T0) ORV_VB_SET4(T1) ORV_VB_SET4(T2) ORV_VB_SET4(T3)
  ORV_VB_SET4(B0) ORV_VB_SET4(B1) ORV_VB_SET4(B2) ORV_VB_SET4(B3)
#undef ORV_VB_SET2
#undef ORV_VB_SET4
  virtual void SetW(unsigned vertex, const float* weights);
  virtual void SetI(unsigned vertex, const unsigned char* indices);
  virtual void SetXYZW(unsigned vertex, float x, float y, float z, float w);

  // Stores count, vertex size, pool (1 for MEMPOOL_UNDEFINED) and a copy of
  // the list (end marker included). The interface creates nothing and
  // answers true.
  virtual bool Init(unsigned count, const SVertexElement* elements, eMEMPOOL pool);

  // The data pointer, or null when the buffer cannot be locked.
  virtual void* Lock(eBUFFERLOCKMODE mode) const = 0;
  virtual void* Lock(eBUFFERLOCKMODE mode) = 0;
  virtual int Unlock() const = 0;
  virtual int Unlock() = 0;

  // Copies size, count and layout into to and clears its lock state.
  virtual bool Copy(IVertexBuffer& to) const;
  // The interface's instance is its copy.
  virtual bool Instance(IVertexBuffer& to) const { return IVertexBuffer::Copy(to); }

  virtual unsigned ClipVertexBuffer(ClipVertex*, bool, const GPlane*, unsigned) const { return 0; }
  virtual unsigned CopyToClipVertexFormat(ClipVertex*, unsigned, unsigned, unsigned) const { return 0; }
  virtual bool GetPrivateData(void*, unsigned* size) const {
    if (size) *size = 0;
    return false;
  }
  virtual pl::gfx::IVertexBuffer* GetNativeVertexBuffer() { return nullptr; }
  virtual pl::gfx::IVertexBuffer* GetNativeVertexBuffer() const { return nullptr; }
  virtual eMEMPOOL GetMemPool() const { return m_eMemPool; }

  // ---- layout
  // The list (end marker included), or null when empty.
  const SVertexElement* GetVertexElements() const { return m_elements.size() ? m_elements.data() : nullptr; }
  const CGrowableArray<SVertexElement>& GetVertexElementList() const { return m_elements; }
  // Elements before the end marker (0 when empty).
  unsigned GetNumVertexElements() const { return m_elements.size() ? m_elements.size() - 1 : 0; }
  bool Has(eDECLUSAGE usage, unsigned index) const;
  bool Has(unsigned components, eDECLUSAGE usage, unsigned index) const;
  bool Has(eDECLTYPE type, eDECLUSAGE usage, unsigned index) const;
  // Copies the first element of the semantic, or the end marker.
  void FindVertexElement(SVertexElement* out, const SVertexSemantic& semantic) const;

  // Runs the component's converter; the pointer must match the element's
  // getter output (integers for the integer kinds, floats otherwise) and
  // hold its components. False when the buffer is not locked, lacks the
  // component or the vertex is past the end.
  bool Get(eDECLUSAGE usage, unsigned index, unsigned vertex, int* out) const;
  bool Get(eDECLUSAGE usage, unsigned index, unsigned vertex, unsigned* out) const;
  bool Get(eDECLUSAGE usage, unsigned index, unsigned vertex, float* out) const;
  bool Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const int* in);
  bool Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const unsigned* in);
  bool Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const float* in);

  // ---- lock state
  void* GetLockedData() const { return m_pLockedData; }
  const CVBLockedDataEditor* GetEditor() const { return m_pEditor; }

  // ---- stream archive (class id 0xE07AC39D)
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // Memory image (40 bytes): vertex size, count, pool and the element list;
  // the lock state is never imaged.
  unsigned Serialize(GArchive& archive) override;

 protected:
  IVertexBuffer();
  IVertexBuffer(const IVertexBuffer&) = delete;
  IVertexBuffer& operator=(const IVertexBuffer&) = delete;

  // The layout a fixed format imposes on Init, or null.
  virtual const SVertexElement* GetFixedElements() const { return nullptr; }

  // Takes an editor for freshly locked data; gives it back on unlock.
  void OnLocked(void* data) const;
  void OnUnlocked() const;

  // The converter of an element over the locked data, through the editor
  // when the buffer has one, else straight from the layout (a lock made
  // while every editor was taken still gets working accessors).
  bool InternalGet(unsigned usage, unsigned index, unsigned vertex, void* out, unsigned outBytes) const;
  bool InternalSet(unsigned usage, unsigned index, unsigned vertex, const void* in, unsigned inBytes);
  // Components of the named accessors: fills n values (zeros when absent).
  void GetFloats(unsigned usage, unsigned index, unsigned vertex, float* out, unsigned n) const;
  // Overwrites the first n components, keeping the others.
  void SetFloats(unsigned usage, unsigned index, unsigned vertex, const float* in, unsigned n);

  uint32_t m_uVertexSize;
  uint32_t m_uVertexCount;
  eMEMPOOL m_eMemPool;
  CGrowableArray<SVertexElement> m_elements;
  mutable void* m_pLockedData;
  mutable CVBLockedDataEditor* m_pEditor;
};

// The general implementation on the graphics device of the first render
// device constructed.
class ORV_API CDX9VertexBuffer : public IVertexBuffer {
 public:
  static constexpr uint32_t kClassId = ClassId::CDX9VertexBuffer;

  CDX9VertexBuffer();
  ~CDX9VertexBuffer() override;
  unsigned GetClassId() const override { return kClassId; }

  unsigned GetSize__() const override;
  // Common Init, then a managed device buffer of count x vertex size bytes
  // (usage 0, no FVF). False when the device refuses or there is no device.
  bool Init(unsigned count, const SVertexElement* elements, eMEMPOOL pool) override;
  void* Lock(eBUFFERLOCKMODE mode) const override;
  void* Lock(eBUFFERLOCKMODE mode) override { return static_cast<const CDX9VertexBuffer*>(this)->Lock(mode); }
  int Unlock() const override;
  int Unlock() override { return static_cast<const CDX9VertexBuffer*>(this)->Unlock(); }
  // Description plus a new device buffer with a copy of the bytes.
  bool Copy(IVertexBuffer& to) const override;
  // Description plus this device buffer, shared (one more reference).
  bool Instance(IVertexBuffer& to) const override;
  pl::gfx::IVertexBuffer* GetNativeVertexBuffer() override { return m_pNative; }
  pl::gfx::IVertexBuffer* GetNativeVertexBuffer() const override { return m_pNative; }
  // Memory image (44 bytes): the interface's, then the device buffer as a
  // resource of the Direct3D archive.
  unsigned Serialize(GArchive& archive) override;

 protected:
  // Common Init of a format class with its own list.
  bool InitNative(unsigned count, const SVertexElement* elements, eMEMPOOL pool);

 private:
  pl::gfx::IVertexBuffer* m_pNative;
};

// The fixed vertex formats. Init ignores the list it is given.
#define ORV_VB_FORMAT_CLASS(Name, Id)                                                   \
  class ORV_API Name : public CDX9VertexBuffer {                                        \
   public:                                                                              \
    static constexpr uint32_t kClassId = Id;                                            \
    unsigned GetClassId() const override { return kClassId; }                           \
    bool Init(unsigned count, const SVertexElement*, eMEMPOOL pool) override {          \
      return InitNative(count, GetFormatElements(), pool);                              \
    }                                                                                   \
    static const SVertexElement* GetFormatElements();                                   \
                                                                                        \
   protected:                                                                           \
    const SVertexElement* GetFixedElements() const override { return GetFormatElements(); } \
  };
ORV_VB_FORMAT_CLASS(CDX9VertexBufferXYZ, 0x1476B85Cu)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferXYZW, 0xF8750DD9u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferN, 0x01A2C001u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferC, 0xC19D7E82u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferW, 0x2385C76Bu)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferI, 0x40DEB7DBu)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU0V0, 0xC9E09ED1u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU1V1, 0xD5BD2991u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU2V2, 0x614936E8u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU3V3, 0x625A18F6u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU4V4, 0x625A18F7u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU5V5, 0x625A18F8u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU6V6, 0x625A18F9u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferU7V7, 0x625A18FAu)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferT0, 0x01B3C002u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferT1, 0x01B4C003u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferT2, 0x01B5C004u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferT3, 0x01B6C005u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferB0, 0x0E13C001u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferB1, 0x0E14C002u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferB2, 0x0E15C003u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferB3, 0x0E16C004u)
ORV_VB_FORMAT_CLASS(CDX9VertexBufferUVCNXYZ, 0xCF472D29u)
#undef ORV_VB_FORMAT_CLASS

// The graphics device on which buffers create their device objects: that
// of the first render device constructed (null while there is none).
ORV_API pl::gfx::IDevice* GetBufferNativeDevice();

// Fills TRegistry<IVertexBuffer> with the general class and the 23 formats
// (done at load time; repeated calls change nothing).
ORV_API void RegisterVertexBufferClasses();
// A new buffer of a registered class (one reference), or null.
ORV_API IVertexBuffer* CreateVertexBuffer(unsigned classId);
// Registers the stream-archive descriptions of the vertex- and index-buffer
// classes (the interfaces, the device implementations, the formats and the
// two index classes). Repeated calls change nothing.
ORV_API void RegisterBufferArchiveTypes();

// The named-object manager of vertex buffers.
class ORV_API CVertexBufferManager : public TManager<IVertexBuffer> {
 public:
  CVertexBufferManager() {}
  CVertexBufferManager(const CVertexBufferManager& other) : TManager<IVertexBuffer>(other) {}
  ~CVertexBufferManager() override {}
  // A buffer of the class, initialised with count, elements and pool; one
  // reference, or null for an unknown class or when Init fails.
  static IVertexBuffer* Create(unsigned classId, unsigned count, const SVertexElement* elements, eMEMPOOL pool);
};

// Locks a mesh's streams and finds, per named component, the stream that
// holds it (the last one in list order).
class ORV_API CMeshStreamAccessor {
 public:
  enum eComponent : unsigned {
    XYZ = 0, N, C, U0V0, U1V1, U2V2, U3V3, U4V4, U5V5, U6V6, U7V7, W, I, T0, T1, T2, T3, B0, B1, B2, B3,
    COMPONENT_COUNT,
  };
  CMeshStreamAccessor() : m_pStreams(nullptr), m_uValue(0) { Clear(); }
  ~CMeshStreamAccessor() { Unbind(); }
  CMeshStreamAccessor(const CMeshStreamAccessor&) = delete;
  CMeshStreamAccessor& operator=(const CMeshStreamAccessor&) = delete;

  // Locks every buffer (mode 0) and records the component table.
  void Bind(const CGrowableArray<IVertexBuffer*>& streams, unsigned value);
  // Unlocks what Bind locked.
  void Unbind();
  IVertexBuffer* GetStream(eComponent component) const { return m_apComponents[component]; }
  unsigned GetValue() const { return m_uValue; }

 private:
  void Clear();
  const CGrowableArray<IVertexBuffer*>* m_pStreams;
  unsigned m_uValue;
  IVertexBuffer* m_apComponents[COMPONENT_COUNT];
  CGrowableArray<IVertexBuffer*> m_locked;
};

}  // namespace ORV
