// The "GARCHIVE" stream archive.
//
// An Archive writes a graph of engine objects to a byte stream and reads it
// back. Every object becomes a record whose header names its registered
// class (TypeRegistry.h); the class's save function writes the body, in
// which base-class parts become base records and referenced objects nested
// object records. An object reachable more than once is written once; later
// occurrences are short repeated records pointing at the first body, so
// shared and cyclic graphs survive a save and a load.
//
// File layout (headers big-endian whatever the stream):
//   24-byte header: "GARCHIVE", version 1, option bits, 0, record count
//   records..., then the end record ("EOA")
// Record header: [zero byte] [tag] version [class id] [size] [start]; which
// fields are present depends on the option bits and the record kind (see
// Archive.cpp). Bodies are written in the stream's byte order.
//
// Results are sticky: once an operation fails, every archive operation and
// every value operator does nothing (raw data and skips excepted) until
// BeginSave, BeginLoad or Clear. Readers therefore preset counts and
// pointers to 0 or null before reading them.
//
// Archives are outside input: every count read from a body is checked
// against what the record and the stream can still hold before anything is
// allocated, a stream that ends early gives eARCHIVE_RECORD_OVERREAD, and
// object records nest at most kMaxNestingDepth deep.
#pragma once

#include <cstdint>
#include <type_traits>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/SortedArray.h"
#include "orv/Stream.h"
#include "orv/TypeRegistry.h"

namespace ORV {

class Archive;

enum eArchiveResult : int {
  eARCHIVE_OK = 0,
  eARCHIVE_END = 1,
  eARCHIVE_FILE_NOT_OPENED = 3,
  eARCHIVE_BAD_SIGNATURE = 4,
  eARCHIVE_BAD_VERSION = 5,
  eARCHIVE_UNREGISTERED_CLASS = 6,
  eARCHIVE_BAD_RECORD = 7,
  eARCHIVE_LOAD_CLASS_MISMATCH = 8,
  eARCHIVE_SAVE_CLASS_MISMATCH = 9,
  eARCHIVE_LOAD_FAILED = 10,
  eARCHIVE_SAVE_FAILED = 11,
  eARCHIVE_UNSUPPORTED_STREAM_VERSION = 12,
  eARCHIVE_NO_SUCH_INTERFACE = 13,
  eARCHIVE_UNEXPECTED_OBJECT = 14,
  eARCHIVE_UNEXPECTED_BASE = 15,
  eARCHIVE_UNEXPECTED_END = 16,
  eARCHIVE_NULL_NOT_ALLOWED = 17,
  eARCHIVE_ALREADY_LOADED = 18,
  eARCHIVE_CLASS_ID_MISMATCH = 19,
  eARCHIVE_RECORD_UNDERREAD = 20,
  eARCHIVE_RECORD_OVERREAD = 21,
  eARCHIVE_SEEK_REQUIRED = 22,
  eARCHIVE_SIZE_REQUIRED = 23,
};

enum eStreamStatus : int {
  eSTREAM_IDLE = 0,
  eSTREAM_LOADING = 1,
  eSTREAM_SAVING = 2,
};

// Shared services that type code reaches during a load or save through
// ArchiveStream::GetContext (reference counted; the archive holds one
// reference per stored context).
class ORV_API ArchiveStreamContext : public Object {
 public:
  ArchiveStreamContext() {}
};

// The view of an archive through which type code reads and writes values.
// Every offset in the file is a value of its position counter (bytes moved
// through it since the stream was attached).
class ORV_API ArchiveStream {
  static_assert(std::is_same_v<int64_t, long> && std::is_same_v<uint64_t, unsigned long>,
                "the value operators below take int64_t as long");

 public:
  Archive* GetOwner() const { return m_pOwner; }
  eStreamStatus GetStatus() const { return m_eStatus; }
  bool IsLoading() const { return m_eStatus == eSTREAM_LOADING; }
  bool IsSaving() const { return m_eStatus == eSTREAM_SAVING; }
  unsigned int GetStreamPos() const { return static_cast<unsigned int>(m_uCounter); }
  ArchiveStreamContext* GetContext(unsigned int id) const;
  int GetResult() const { return 0; }
  // False once the owner archive holds an error.
  bool CanContinue() const;
  // Records an error in the owner archive (the first error stays).
  void SetError(eArchiveResult result);

  // ---- values: one element of the value's size, skipped after an error
  ArchiveStream& operator<<(bool v) { return Put(v); }
  ArchiveStream& operator<<(char v) { return Put(v); }
  ArchiveStream& operator<<(signed char v) { return Put(v); }
  ArchiveStream& operator<<(unsigned char v) { return Put(v); }
  ArchiveStream& operator<<(short v) { return Put(v); }
  ArchiveStream& operator<<(unsigned short v) { return Put(v); }
  ArchiveStream& operator<<(int v) { return Put(v); }
  ArchiveStream& operator<<(unsigned int v) { return Put(v); }
  // 64-bit values. On this platform int64_t and uint64_t are `long` and
  // `unsigned long`, so those travel as 8 bytes; fields that stored layouts
  // give as 4-byte longs are declared int32_t / uint32_t instead.
  ArchiveStream& operator<<(int64_t v) { return Put(v); }
  ArchiveStream& operator<<(uint64_t v) { return Put(v); }
  ArchiveStream& operator<<(long long v) { return Put(static_cast<int64_t>(v)); }
  ArchiveStream& operator<<(unsigned long long v) { return Put(static_cast<uint64_t>(v)); }
  ArchiveStream& operator<<(float v) { return Put(v); }
  ArchiveStream& operator<<(double v) { return Put(v); }
  // Enumerations travel as 4 bytes.
  template <class E>
    requires std::is_enum_v<E>
  ArchiveStream& operator<<(E v) {
    return Put(static_cast<int32_t>(v));
  }

  ArchiveStream& operator>>(bool& v);
  ArchiveStream& operator>>(char& v) { return Get(v); }
  ArchiveStream& operator>>(signed char& v) { return Get(v); }
  ArchiveStream& operator>>(unsigned char& v) { return Get(v); }
  ArchiveStream& operator>>(short& v) { return Get(v); }
  ArchiveStream& operator>>(unsigned short& v) { return Get(v); }
  ArchiveStream& operator>>(int& v) { return Get(v); }
  ArchiveStream& operator>>(unsigned int& v) { return Get(v); }
  ArchiveStream& operator>>(int64_t& v) { return Get(v); }
  ArchiveStream& operator>>(uint64_t& v) { return Get(v); }
  ArchiveStream& operator>>(long long& v) { return GetAs<int64_t>(v); }
  ArchiveStream& operator>>(unsigned long long& v) { return GetAs<uint64_t>(v); }
  ArchiveStream& operator>>(float& v) { return Get(v); }
  ArchiveStream& operator>>(double& v) { return Get(v); }
  template <class E>
    requires std::is_enum_v<E>
  ArchiveStream& operator>>(E& v) {
    int32_t raw;
    if (ReadElement(&raw, sizeof raw)) v = static_cast<E>(raw);
    return *this;
  }

  // ---- raw blocks and skips: passed through even after an error
  ArchiveStream& operator<<(const OutputStream::RawData& raw);
  ArchiveStream& operator>>(const InputStream::RawData& raw);
  ArchiveStream& operator<<(const OutputStream::Skip& skip);
  ArchiveStream& operator>>(const InputStream::Skip& skip);

  // ---- bounds for readers of counted data
  // Bytes the current record body and the stream can still hold, or
  // UINT64_MAX when neither can tell.
  uint64_t GetAvailable() const;
  // True when count elements of at least minBytes bytes each fit what is
  // still available; otherwise records eARCHIVE_RECORD_OVERREAD and answers
  // false (also false once an error is recorded).
  bool CheckCount(uint64_t count, unsigned int minBytes);
  // How many of count elements a reader may allocate before reading them:
  // all of them when the stream tells its size (CheckCount passed),
  // otherwise a block of about 64 KiB, so a count that the stream cannot
  // back never leads to a large allocation.
  unsigned int AllocationStep(unsigned int count, unsigned int elementBytes) const;

 private:
  friend class Archive;
  ArchiveStream() {}
  ArchiveStream(const ArchiveStream&) = delete;
  ArchiveStream& operator=(const ArchiveStream&) = delete;

  template <class T>
  ArchiveStream& Put(T v) {
    WriteElement(&v, sizeof v);
    return *this;
  }
  template <class T>
  ArchiveStream& Get(T& v) {
    T raw;
    if (ReadElement(&raw, sizeof raw)) v = raw;
    return *this;
  }
  template <class Wire, class T>
  ArchiveStream& GetAs(T& v) {
    Wire raw;
    if (ReadElement(&raw, sizeof raw)) v = static_cast<T>(raw);
    return *this;
  }
  void WriteElement(const void* value, unsigned int size);
  bool ReadElement(void* value, unsigned int size);
  // Raw header bytes (never reordered). False on a short read or write.
  bool WriteBytes(const void* bytes, unsigned int count);
  bool ReadBytes(void* bytes, unsigned int count);
  // Moves the attached stream by a signed offset; false when it cannot seek.
  bool SeekBy(int64_t offset);
  void Attach(InputStream* input, OutputStream* output);
  void Detach();

  Archive* m_pOwner = nullptr;
  eStreamStatus m_eStatus = eSTREAM_IDLE;
  InputStream* m_pInput = nullptr;
  OutputStream* m_pOutput = nullptr;
  uint64_t m_uCounter = 0;
  bool m_bSeekSupported = false;
  // End of the innermost record body of known size (a counter value), or
  // UINT64_MAX.
  uint64_t m_uLimit = UINT64_MAX;
};

class ORV_API Archive {
 public:
  // Records nest at most this deep (nested object records and external
  // objects); a deeper file is refused with eARCHIVE_BAD_RECORD.
  static constexpr unsigned int kMaxNestingDepth = 256;

  // Option bits of the file header.
  static constexpr uint32_t kOptionRecordTags = 0x01;
  static constexpr uint32_t kOptionBaseRecordTags = 0x02;
  static constexpr uint32_t kOptionRecordSizes = 0x04;
  static constexpr uint32_t kOptionBaseRecordSizes = 0x08;
  static constexpr uint32_t kOptionBaseClassIds = 0x10;

  struct Config {
    bool m_bRecordTags = true;       // 0x01
    bool m_bBaseRecordTags = true;   // 0x02
    bool m_bBaseClassIds = true;     // 0x10
    bool m_bRecordSizes = true;      // 0x04
    bool m_bBaseRecordSizes = true;  // 0x08
  };

  enum eInterfaceType : uint8_t {
    eINTERFACE_DYNAMIC = 0,   // an object the archive creates
    eINTERFACE_EXTERNAL = 1,  // an object in caller-provided memory
    eINTERFACE_BASE = 2,      // the base-class part of an object
  };

  struct ObjectHeader {
    uint32_t classId;
    uint32_t version;
    uint32_t size;  // all ones when absent
    uint32_t start;
  };

  struct ObjectSaveInfo {
    ObjectHeader header;
    const void* object;
  };

  struct ObjectLoadInfo {
    uint32_t classId;
    void* interfacePointer;  // the part of the object of this class
    void* object;            // the object this part belongs to
    uint32_t start;          // offset of the body
    uint8_t flags;           // interface kind (low 7 bits), handed out (0x80)
  };

  struct HierarchyContext {
    void* object;
    void** out;
    uint32_t requestedClassId;
  };

  Archive();
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // ---- saving
  eArchiveResult BeginSave(OutputStream& output);
  // Writes the end record, patches the header's record count when the
  // output can seek, detaches the output.
  eArchiveResult EndSave();

  // ---- loading
  eArchiveResult BeginLoad(InputStream& input, IAllocator* allocator = nullptr);
  // Detaches the input; the loaded objects stay owned until Clear.
  eArchiveResult EndLoad();
  // Loads every remaining top-level record; eARCHIVE_END once the end record
  // was reached, else the error.
  eArchiveResult LoadAll();
  eArchiveResult SkipObjects(unsigned int count);

  // Resets for a new run: drops the archive's references on the objects it
  // created (and destroys plain objects nobody was handed), the contexts and
  // the bookkeeping.
  void Clear();

  bool IsLoading() const { return m_stream.m_eStatus == eSTREAM_LOADING; }
  bool IsSaving() const { return m_stream.m_eStatus == eSTREAM_SAVING; }
  bool CanContinue() const { return m_eResult == eARCHIVE_OK; }
  static bool Succeeded(eArchiveResult result) { return result == eARCHIVE_OK; }
  eArchiveResult GetLastResult() const { return m_eResult; }
  // The same result under the name the game module uses.
  eArchiveResult GetFlags() const { return m_eResult; }

  // Stores context under id with a reference of its own, releasing one
  // stored there before.
  void SetContext(ArchiveStreamContext* context, unsigned int id);
  ArchiveStreamContext* GetContext(unsigned int id) const;

  Config& GetConfig() { return m_config; }
  const Config& GetConfig() const { return m_config; }
  ArchiveStream& GetStream() { return m_stream; }
  uint32_t GetOptionBits() const { return m_uOptionBits; }
  uint32_t GetRecordCount() const { return m_uRecordCount; }

  // ---- operations of type code (load and save functions)
  // Writes an object record for the object behind interfacePointer, whose
  // static type has classId; object is the most-derived object. A null
  // interface pointer writes the null record.
  eArchiveResult SaveDynamic(const void* interfacePointer, unsigned int classId, const void* object);
  // Writes the part of the object being saved that belongs to baseClassId.
  eArchiveResult SaveBaseInterface(const void* basePart, unsigned int baseClassId);
  eArchiveResult SaveNull();
  // Reads one object record. *out receives the part of class
  // requestedClassId of the created or shared object, or null (null record;
  // requested class 0). The caller gets no reference of its own.
  eArchiveResult LoadDynamic(void** out, unsigned int requestedClassId);
  // Reads a base record (kind 2) or an external object record (kind 1) into
  // existing memory of the expected class.
  eArchiveResult LoadInterface(void* memory, unsigned int classId, eInterfaceType kind);
  // Loads an object record into the caller's object, whose static type has
  // classId (its actual class is asked of that type's description).
  eArchiveResult LoadDynamicExternal(void* interfacePointer, unsigned int classId, void* object);

  // Typed forms for type code: T must be the class registered under classId.
  template <class T>
  eArchiveResult LoadObject(T*& out, unsigned int classId) {
    void* part = nullptr;
    out = nullptr;
    const eArchiveResult result = LoadDynamic(&part, classId);
    out = static_cast<T*>(part);
    return result;
  }
  template <class T>
  eArchiveResult SaveObject(const T* object, unsigned int classId) {
    return SaveDynamic(object, classId, MostDerived(object));
  }
  template <class Base>
  eArchiveResult LoadBase(Base* part, unsigned int baseClassId) {
    return LoadInterface(part, baseClassId, eINTERFACE_BASE);
  }
  template <class Base>
  eArchiveResult SaveBase(const Base* part, unsigned int baseClassId) {
    return SaveBaseInterface(part, baseClassId);
  }

  template <class T>
  static const void* MostDerived(const T* object) {
    if constexpr (std::is_polymorphic_v<T>)
      return object ? dynamic_cast<const void*>(object) : nullptr;
    else
      return object;
  }

 private:
  friend class ArchiveStream;
  enum eRecordKind { eRECORD_BODY, eRECORD_NULL, eRECORD_END };

  void SetResult(eArchiveResult result) {
    if (m_eResult == eARCHIVE_OK) m_eResult = result;
  }
  uint32_t ComputeOptionBits() const;
  unsigned int HeaderLength(eInterfaceType kind, uint32_t version) const;
  void WriteHeader(const ObjectHeader& header, eInterfaceType kind);
  eRecordKind ReadHeader(eInterfaceType kind, uint32_t defaultClassId, ObjectHeader& header);
  void WriteFileHeader();
  void WriteSpecialRecord(const char tag[3]);
  void Save(const void* part, const void* identity, const TypeInfo& type, eInterfaceType kind);
  void Load(void* part, const TypeInfo& type, const ObjectHeader& header);
  // Index of the load info starting at start, or -1.
  int FindLoadInfo(uint32_t start) const;
  bool AddLoadInfo(const ObjectLoadInfo& info);
  void ReportFailure(const char* format, const void* object, const TypeInfo& type, const char* message);
  // Turns what a type's save or load function answered into the archive's
  // result (class mismatch, unsupported version, failure), reporting why.
  void CheckSerializeResult(const SerializeResult& result, const void* part, const TypeInfo& type, bool saving);

  Config m_config;
  IAllocator* m_pAllocator = nullptr;
  uint32_t m_uVersion = 1;
  uint32_t m_uOptionBits = 0x1F;
  uint32_t m_uReserved = 0;
  uint32_t m_uRecordCount = 0;
  ArchiveStream m_stream;
  eArchiveResult m_eResult = eARCHIVE_OK;
  MapArray<unsigned int, ArchiveStreamContext*> m_contexts;
  CGrowableArray<ObjectSaveInfo> m_saveInfos;
  CGrowableArray<ObjectLoadInfo> m_loadInfos;
  CGrowableArray<HierarchyContext> m_hierarchy;
};

inline bool ArchiveStream::CanContinue() const { return !m_pOwner || m_pOwner->CanContinue(); }
inline void ArchiveStream::SetError(eArchiveResult result) {
  if (m_pOwner) m_pOwner->SetResult(result);
}

// ---- the "base only" shape of a description's functions: the type adds
// nothing of its own to its base's record.
namespace TypeInfoFunctions {

template <class T, class Base, uint32_t Id, uint32_t BaseId>
SerializeResult* LoadBaseOnly(SerializeResult* out, void* object, ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<Base*>(static_cast<T*>(object)), BaseId, Archive::eINTERFACE_BASE);
  *out = SerializeResult{Id, 0, nullptr};
  return out;
}

template <class T, class Base, uint32_t Id, uint32_t BaseId>
SerializeResult* SaveBaseOnly(SerializeResult* out, const void* object, ArchiveStream& stream) {
  stream.GetOwner()->SaveBaseInterface(static_cast<const Base*>(static_cast<const T*>(object)), BaseId);
  *out = SerializeResult{Id, 0, nullptr};
  return out;
}

}  // namespace TypeInfoFunctions

}  // namespace ORV
