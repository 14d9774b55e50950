// The "GARCHIVE" stream archive.
//
// Record header fields, for option bits F and interface kind k ("plain"
// meaning k is not a base part):
//   tag      3 bytes  when F & 0x01 and (plain or F & 0x02): "[*]" object,
//                     "[B]" base, "[V]" repeated base, "[0]" null, "EOA" end
//   zero     1 byte   before "[V]", "[0]" and "EOA" when the tag is absent
//   version  1 byte   every record but null and end (0 marks a repeated base)
//   class id 4 bytes  plain, or F & 0x10
//   size     4 bytes  F & 0x04 and (plain or F & 0x08); all ones when unknown
//   start    4 bytes  plain only: the offset of the record's body
// Without tags a reader tells records apart by the first byte: a non-zero
// byte is the version of an untagged record, a zero byte announces a tag.
#include "orv/Archive.h"

#include <cstring>

#include "orv/Report.h"

namespace ORV {

namespace {

// Stores a graph of registered objects as a chain of records and rebuilds it from them. When
// saving, BeginSave writes the file header, SaveDynamic and SaveBaseInterface pass through Save,
// which calls the type's own save function, and EndSave closes the chain. When loading, BeginLoad
// checks the file header, then LoadDynamic and LoadInterface read a record header and let Load run
// the type's load function. Those functions call back into the archive for nested objects and base
// parts, so both directions are recursive. m_saveInfos and m_loadInfos remember what was handled
// already, which lets shared and cyclic pointers become short repeat records, and m_hierarchy is
// the stack of objects being loaded.
constexpr char kSignature[8] = {'G', 'A', 'R', 'C', 'H', 'I', 'V', 'E'};
constexpr char kTagObject[3] = {'[', '*', ']'};
constexpr char kTagBase[3] = {'[', 'B', ']'};
constexpr char kTagRepeatedBase[3] = {'[', 'V', ']'};
constexpr char kTagNull[3] = {'[', '0', ']'};
constexpr char kTagEnd[3] = {'E', 'O', 'A'};
// ReadHeader also gives this value when the layout has no size field. Load then sets no limit from
// the record, and SkipObjects refuses to pass it.
constexpr uint32_t kNoSize = 0xFFFFFFFFu;
// The top bit of ObjectLoadInfo::flags; the low seven bits hold the eInterfaceType. It is set once
// a caller holds a pointer to the object, and Clear then leaves a plain object alone.
constexpr uint8_t kHandedOut = 0x80;
constexpr uint8_t kKindMask = 0x7F;

// Moves p past the four bytes, so that successive calls lay fields end to end. 0x01020304 becomes
// the bytes 01 02 03 04 whatever the byte order of the host.
void PutBE32(uint8_t*& p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
  p += 4;
}

// Each byte is widened before its shift: as a promoted int, a high first byte shifted by 24 would
// run into the sign bit. Unlike PutBE32 it does not move the pointer.
uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The tags are three characters without a terminator, so string functions cannot be used on them.
bool TagIs(const uint8_t* bytes, const char tag[3]) { return std::memcmp(bytes, tag, 3) == 0; }

}  // namespace

// ================================================================ stream

ArchiveStreamContext* ArchiveStream::GetContext(unsigned int id) const {
  return m_pOwner ? m_pOwner->GetContext(id) : nullptr;
}

// When both streams are given, the input wins. The counter starts at 0 here, so the offsets in
// records are relative to the place where the stream was attached. A limit of UINT64_MAX means
// that no record bounds the reading.
void ArchiveStream::Attach(InputStream* input, OutputStream* output) {
  m_pInput = input;
  m_pOutput = output;
  m_eStatus = input ? eSTREAM_LOADING : (output ? eSTREAM_SAVING : eSTREAM_IDLE);
  m_bSeekSupported = input ? input->IsSeekSupported() : (output ? output->IsSeekSupported() : false);
  m_uCounter = 0;
  m_uLimit = UINT64_MAX;
}

void ArchiveStream::Detach() {
  m_pInput = nullptr;
  m_pOutput = nullptr;
  m_eStatus = eSTREAM_IDLE;
  m_bSeekSupported = false;
  m_uCounter = 0;
  m_uLimit = UINT64_MAX;
}

// Writes the value as one element of size bytes, so success is an answer of 1 and not a byte
// count. The counter moves by the full size even when the write fails.
void ArchiveStream::WriteElement(const void* value, unsigned int size) {
  if (!CanContinue()) return;
  if (!m_pOutput) {
    SetError(eARCHIVE_SAVE_FAILED);
    return;
  }
  const unsigned int written = m_pOutput->Write(value, 1, size);
  m_uCounter += size;
  if (written != 1) SetError(eARCHIVE_SAVE_FAILED);
}

// False means that value must not be used. The counter still moves by the full size after a short
// read, as in WriteElement.
bool ArchiveStream::ReadElement(void* value, unsigned int size) {
  if (!CanContinue()) return false;
  if (!m_pInput) {
    SetError(eARCHIVE_RECORD_OVERREAD);
    return false;
  }
  const unsigned int read = m_pInput->Read(value, 1, size);
  m_uCounter += size;
  if (read != 1) {
    // The stream ended inside a value: the archive is truncated.
    SetError(eARCHIVE_RECORD_OVERREAD);
    return false;
  }
  return true;
}

// Goes through a byte because a bool must not be filled with arbitrary bits; each non-zero byte
// reads as true. On failure v keeps its old value.
ArchiveStream& ArchiveStream::operator>>(bool& v) {
  uint8_t raw;
  if (ReadElement(&raw, 1)) v = raw != 0;
  return *this;
}

// Counts in single bytes, unlike WriteElement, and neither tests CanContinue nor sets an error:
// the caller must turn a false answer into a result code.
bool ArchiveStream::WriteBytes(const void* bytes, unsigned int count) {
  if (!m_pOutput) return false;
  const unsigned int written = m_pOutput->Write(bytes, count, 1);
  m_uCounter += count;
  return written == count;
}

bool ArchiveStream::ReadBytes(void* bytes, unsigned int count) {
  if (!m_pInput) return false;
  const unsigned int read = m_pInput->Read(bytes, count, 1);
  m_uCounter += count;
  return read == count;
}

ArchiveStream& ArchiveStream::operator<<(const OutputStream::RawData& raw) {
  if (m_pOutput) {
    const unsigned int written = m_pOutput->Write(raw.buffer, raw.count, raw.size);
    if (written != raw.count) SetError(eARCHIVE_SAVE_FAILED);
  }
  // One factor is widened first, because a 32-bit product could wrap: 65536 elements of 65536
  // bytes would count as 0. Without an output stream only the counter moves.
  m_uCounter += uint64_t(raw.count) * raw.size;
  return *this;
}

ArchiveStream& ArchiveStream::operator>>(const InputStream::RawData& raw) {
  if (m_pInput) {
    const unsigned int read = m_pInput->Read(raw.buffer, raw.count, raw.size);
    if (read != raw.count) SetError(eARCHIVE_RECORD_OVERREAD);
  }
  m_uCounter += uint64_t(raw.count) * raw.size;
  return *this;
}

ArchiveStream& ArchiveStream::operator<<(const OutputStream::Skip& skip) {
  if (m_pOutput) *m_pOutput << skip;
  m_uCounter += skip.bytes;
  return *this;
}

ArchiveStream& ArchiveStream::operator>>(const InputStream::Skip& skip) {
  if (m_pInput) {
    if (m_pInput->IsSeekSupported()) {
      *m_pInput >> skip;
    } else {
      // Read over the bytes, but stop where the stream ends: a size taken
      // from a damaged file must not keep us reading nothing for gigabytes.
      uint8_t scratch[4096];
      unsigned int left = skip.bytes;
      // Skipping 10000 bytes reads chunks of 4096, 4096 and 1808. A short chunk ends the loop as
      // well, in case the end of the stream shows only after a read.
      while (left && !m_pInput->IsEndOfStream()) {
        const unsigned int chunk = left < sizeof scratch ? left : static_cast<unsigned int>(sizeof scratch);
        const unsigned int got = m_pInput->Read(scratch, chunk, 1);
        left -= chunk;
        if (got < chunk) break;
      }
    }
  }
  // The counter moves by the whole distance even when the stream ended earlier.
  m_uCounter += skip.bytes;
  return *this;
}

// Moves relative to the current position and keeps the counter in step, which record offsets and
// sizes depend on. A stream that cannot seek answers false even for an offset of 0.
bool ArchiveStream::SeekBy(int64_t offset) {
  if (!m_bSeekSupported) return false;
  if (offset == 0) return true;
  // Seek takes an int, so larger distances are refused. This test also makes the negation in the
  // next one free of overflow.
  if (offset < INT32_MIN || offset > INT32_MAX) return false;
  // The position may not go before the point of attachment, where the counter is 0.
  if (offset < 0 && uint64_t(-offset) > m_uCounter) return false;
  if (m_pInput)
    *m_pInput >> InputStream::Seek{static_cast<int>(offset)};
  else if (m_pOutput)
    *m_pOutput << OutputStream::Seek{static_cast<int>(offset)};
  else
    return false;
  m_uCounter = uint64_t(int64_t(m_uCounter) + offset);
  return true;
}

// The smaller of what the current record leaves and what the stream still holds; UINT64_MAX when
// neither is known. With a limit of 100, a counter at 40 and 50 bytes left in the stream the
// answer is 50. A limit already passed gives 0.
uint64_t ArchiveStream::GetAvailable() const {
  uint64_t available = UINT64_MAX;
  if (m_uLimit != UINT64_MAX) available = m_uLimit > m_uCounter ? m_uLimit - m_uCounter : 0;
  if (m_pInput) {
    const uint64_t remaining = m_pInput->GetRemainingSize();
    if (remaining < available) available = remaining;
  }
  return available;
}

// Tests a count read from the archive before anything is sized by it. When the available size is
// unknown the count passes, so the caller still has to allocate in steps (see AllocationStep).
bool ArchiveStream::CheckCount(uint64_t count, unsigned int minBytes) {
  if (!CanContinue()) return false;
  const uint64_t available = GetAvailable();
  if (available == UINT64_MAX || minBytes == 0) return true;
  // Divides instead of multiplying, because count * minBytes could overflow. With 100 bytes
  // available and at least 8 per element, 12 elements pass and 13 fail.
  if (count > available / minBytes) {
    SetError(eARCHIVE_RECORD_OVERREAD);
    return false;
  }
  return true;
}

// How many elements may be allocated at once. A stream of known size allows the whole count;
// otherwise a block is at most 64 KiB, for example 5461 elements of 12 bytes. Elements larger than
// that go one at a time, so the answer is 0 only for a count of 0.
unsigned int ArchiveStream::AllocationStep(unsigned int count, unsigned int elementBytes) const {
  // Only the stream's own size is a bound to allocate by: a record's size
  // is a claim of the file.
  if (m_pInput && m_pInput->GetRemainingSize() != UINT64_MAX) return count;
  const unsigned int step = 65536u / (elementBytes ? elementBytes : 1);
  const unsigned int block = step ? step : 1;
  return count < block ? count : block;
}

// ================================================================ archive

Archive::Archive() {
  // Lets type functions, which receive just the stream, reach the archive's contexts through
  // ArchiveStream::GetContext.
  m_stream.m_pOwner = this;
  m_uOptionBits = ComputeOptionBits();
}

Archive::~Archive() {
  // Must come first: Clear reads m_loadInfos to find the objects it has to release.
  Clear();
  m_saveInfos.MinimizeCapacity();
  m_loadInfos.MinimizeCapacity();
  m_hierarchy.MinimizeCapacity();
}

// Gives the layout for saving. While loading, m_uOptionBits holds the bits from the file header
// instead, so the configuration does not affect how records are read.
uint32_t Archive::ComputeOptionBits() const {
  uint32_t bits = 0;
  if (m_config.m_bRecordTags) bits |= kOptionRecordTags;
  if (m_config.m_bBaseRecordTags) bits |= kOptionBaseRecordTags;
  if (m_config.m_bBaseClassIds) bits |= kOptionBaseClassIds;
  if (m_config.m_bRecordSizes) bits |= kOptionRecordSizes;
  if (m_config.m_bBaseRecordSizes) bits |= kOptionBaseRecordSizes;
  return bits;
}

void Archive::SetContext(ArchiveStreamContext* context, unsigned int id) {
  // The new reference is taken before the old one is dropped, so that setting the same context
  // again cannot destroy it in between.
  if (context) context->AddRef();
  auto* it = m_contexts.find(id);
  if (it != m_contexts.end()) {
    ArchiveStreamContext* old = it->second;
    it->second = context;
    if (old) old->Release();
    return;
  }
  // When the entry could not be inserted, the reference taken above is given back. Otherwise the
  // table owns it until the context is replaced or Clear runs.
  if (m_contexts.insert({id, context}).first == m_contexts.end() && context) context->Release();
}

// Answers a borrowed pointer: no reference is added for the caller.
ArchiveStreamContext* Archive::GetContext(unsigned int id) const {
  const auto* it = m_contexts.find(id);
  return it != m_contexts.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------- headers

unsigned int Archive::HeaderLength(eInterfaceType kind, uint32_t version) const {
  // Must agree byte for byte with WriteHeader, since Save computes a body's start from this length
  // before the header is written. A plain record with tag and size takes 3 + 1 + 4 + 4 + 4 = 16
  // bytes; a repeated base without tag, class id and size takes 4 + 1 = 5.
  const uint32_t f = m_uOptionBits;
  const bool plain = kind != eINTERFACE_BASE;
  unsigned int length = 1;  // version
  if ((f & kOptionRecordTags) && (plain || (f & kOptionBaseRecordTags)))
    length += 3;
  else if (!plain && version == 0)
    length += 4;  // zero byte and "[V]"
  if (plain || (f & kOptionBaseClassIds)) length += 4;
  if ((f & kOptionRecordSizes) && (plain || (f & kOptionBaseRecordSizes))) length += 4;
  if (plain) length += 4;
  return length;
}

void Archive::WriteHeader(const ObjectHeader& header, eInterfaceType kind) {
  const uint32_t f = m_uOptionBits;
  const bool plain = kind != eINTERFACE_BASE;
  // The longest header is the 16 bytes of a plain record with tag and size; the longest base
  // header is 13.
  uint8_t bytes[17];
  uint8_t* p = bytes;
  if ((f & kOptionRecordTags) && (plain || (f & kOptionBaseRecordTags))) {
    // A repeated plain record has no tag of its own. The reader recognises it by its start, which
    // names a body that is already in the load table.
    const char* tag = plain ? kTagObject : (header.version == 0 ? kTagRepeatedBase : kTagBase);
    std::memcpy(p, tag, 3);
    p += 3;
  } else if (!plain && header.version == 0) {
    *p++ = 0;
    std::memcpy(p, kTagRepeatedBase, 3);
    p += 3;
  }
  *p++ = static_cast<uint8_t>(header.version);
  if (plain || (f & kOptionBaseClassIds)) PutBE32(p, header.classId);
  if ((f & kOptionRecordSizes) && (plain || (f & kOptionBaseRecordSizes))) PutBE32(p, header.size);
  if (plain) PutBE32(p, header.start);
  if (!m_stream.WriteBytes(bytes, static_cast<unsigned int>(p - bytes))) SetResult(eARCHIVE_SAVE_FAILED);
}

// Takes the layout from the option bits and leaves the stream just behind the header. Errors also
// answer eRECORD_BODY, so callers must test CanContinue before they trust the answer or the
// header. The end record sets eARCHIVE_END as the result, which stops further loading in the same
// way as an error.
Archive::eRecordKind Archive::ReadHeader(eInterfaceType kind, uint32_t defaultClassId, ObjectHeader& header) {
  const uint32_t f = m_uOptionBits;
  const bool plain = kind != eINTERFACE_BASE;
  header = ObjectHeader{0xFFFFFFFFu, 0, kNoSize, 0};

  bool haveVersion = false;
  if (!((f & kOptionRecordTags) && (plain || (f & kOptionBaseRecordTags)))) {
    uint8_t first;
    if (!m_stream.ReadBytes(&first, 1)) {
      SetResult(eARCHIVE_RECORD_OVERREAD);
      return eRECORD_BODY;
    }
    // The registry refuses version 0, so a zero byte here cannot be the version of a record with a
    // body.
    if (first != 0) {
      header.version = first;
      haveVersion = true;
    }
  }
  if (!haveVersion) {
    uint8_t tag[3];
    if (!m_stream.ReadBytes(tag, 3)) {
      SetResult(eARCHIVE_RECORD_OVERREAD);
      return eRECORD_BODY;
    }
    bool repeatedBase = false;
    if (TagIs(tag, kTagObject)) {
      if (!plain) {
        SetResult(eARCHIVE_UNEXPECTED_OBJECT);
        return eRECORD_BODY;
      }
    } else if (TagIs(tag, kTagBase) || TagIs(tag, kTagRepeatedBase)) {
      if (plain) {
        SetResult(eARCHIVE_UNEXPECTED_BASE);
        return eRECORD_BODY;
      }
      repeatedBase = TagIs(tag, kTagRepeatedBase);
    } else if (TagIs(tag, kTagNull)) {
      if (!plain) {
        SetResult(eARCHIVE_NULL_NOT_ALLOWED);
        return eRECORD_BODY;
      }
      header = ObjectHeader{0, 0, 0, 0};
      return eRECORD_NULL;
    } else if (TagIs(tag, kTagEnd)) {
      if (!plain) {
        SetResult(eARCHIVE_UNEXPECTED_END);
        return eRECORD_BODY;
      }
      header = ObjectHeader{0, 0xFF, 0, 0};
      SetResult(eARCHIVE_END);
      return eRECORD_END;
    } else {
      SetResult(eARCHIVE_BAD_RECORD);
      return eRECORD_BODY;
    }
    // The version byte follows "[V]" too, so it must be consumed even though the tag alone marks
    // the repeat.
    uint8_t version;
    if (!m_stream.ReadBytes(&version, 1)) {
      SetResult(eARCHIVE_RECORD_OVERREAD);
      return eRECORD_BODY;
    }
    header.version = repeatedBase ? 0 : version;
  }

  uint8_t fields[12];
  unsigned int count = 0;
  const bool hasClassId = plain || (f & kOptionBaseClassIds);
  const bool hasSize = (f & kOptionRecordSizes) && (plain || (f & kOptionBaseRecordSizes));
  const bool hasStart = plain;
  // The remaining fields are fetched in one read of 0 to 12 bytes, then picked apart in the order
  // in which WriteHeader put them.
  count = (hasClassId ? 4 : 0) + (hasSize ? 4 : 0) + (hasStart ? 4 : 0);
  if (count && !m_stream.ReadBytes(fields, count)) {
    SetResult(eARCHIVE_RECORD_OVERREAD);
    return eRECORD_BODY;
  }
  const uint8_t* p = fields;
  // A base record without a class id takes the class the caller expects, so the class test in
  // LoadInterface passes for it.
  header.classId = hasClassId ? GetBE32(p) : defaultClassId;
  if (hasClassId) p += 4;
  header.size = hasSize ? GetBE32(p) : kNoSize;
  if (hasSize) p += 4;
  // Offsets beyond 4 GiB cannot be named by a record; such a stream is
  // refused below by the start test.
  header.start = hasStart ? GetBE32(p) : static_cast<uint32_t>(m_stream.m_uCounter);
  if (!hasStart && m_stream.m_uCounter > 0xFFFFFFFFu) SetResult(eARCHIVE_BAD_RECORD);
  return eRECORD_BODY;
}

// Has a fixed length of 24 bytes: 8 of signature and four 32-bit fields. EndSave relies on this
// when it writes the header a second time over the first.
void Archive::WriteFileHeader() {
  uint8_t bytes[24];
  std::memcpy(bytes, kSignature, 8);
  uint8_t* p = bytes + 8;
  PutBE32(p, m_uVersion);
  PutBE32(p, m_uOptionBits);
  PutBE32(p, m_uReserved);
  PutBE32(p, m_uRecordCount);
  if (!m_stream.WriteBytes(bytes, sizeof bytes)) SetResult(eARCHIVE_SAVE_FAILED);
}

// Writes a null or end record. Without record tags a zero byte goes first, because the reader
// would otherwise take '[' or 'E' for a version.
void Archive::WriteSpecialRecord(const char tag[3]) {
  uint8_t bytes[4];
  unsigned int n = 0;
  if (!(m_uOptionBits & kOptionRecordTags)) bytes[n++] = 0;
  std::memcpy(bytes + n, tag, 3);
  n += 3;
  if (!m_stream.WriteBytes(bytes, n)) SetResult(eARCHIVE_SAVE_FAILED);
}

void Archive::ReportFailure(const char* format, const void* object, const TypeInfo& type, const char* message) {
  // One more than the type's name field, so that a name filling all 16 bytes still ends in a
  // terminator.
  char name[17];
  std::memcpy(name, type.name, 16);
  name[16] = 0;
  Report(format, object, type.classId, name, message ? message : "");
}

// Judges what a type's function answered. The class id is compared before the code, so a function
// must name its own class even when it reports a failure. Code 0 is success, 1 an unsupported
// version, and the rest a general failure.
void Archive::CheckSerializeResult(const SerializeResult& result, const void* part, const TypeInfo& type,
                                   bool saving) {
  // When the body already stopped the archive, its own result stands and nothing more is reported.
  if (!CanContinue()) return;
  if (result.classId != type.classId) {
    SetResult(saving ? eARCHIVE_SAVE_CLASS_MISMATCH : eARCHIVE_LOAD_CLASS_MISMATCH);
  } else if (result.code == 1) {
    ReportFailure(saving ? "Save function returned UNSUPPORTED STREAM VERSION. Object: %p, ClassId: %x, Registered "
                           "Type Name: \"%s\", Error message: \"%s\"\n"
                         : "Load function returned UNSUPPORTED STREAM VERSION. Object: %p, ClassId: %x, Registered "
                           "Type Name: \"%s\", Error message: \"%s\"\n",
                  part, type, result.message);
    SetResult(eARCHIVE_UNSUPPORTED_STREAM_VERSION);
  } else if (result.code != 0) {
    ReportFailure(
        "Error returned from Load or Save function. Object: %p, ClassId: %x, Registered Type Name: \"%s\", "
        "Error message: \"%s\"\n",
        part, type, result.message);
    SetResult(saving ? eARCHIVE_SAVE_FAILED : eARCHIVE_LOAD_FAILED);
  }
}

// ---------------------------------------------------------------- saving

eArchiveResult Archive::BeginSave(OutputStream& output) {
  m_eResult = eARCHIVE_OK;
  m_saveInfos.clear();
  m_stream.Attach(nullptr, &output);
  m_uVersion = 1;
  // The configuration is read once per save, so each record follows the layout that the file
  // header announces, even if the configuration changes meanwhile.
  m_uOptionBits = ComputeOptionBits();
  m_uReserved = 0;
  // The count is not known yet. On an output that cannot seek, this 0 is what stays in the file.
  m_uRecordCount = 0;
  WriteFileHeader();
  return m_eResult;
}

eArchiveResult Archive::EndSave() {
  if (CanContinue()) WriteSpecialRecord(kTagEnd);
  if (CanContinue() && m_stream.m_bSeekSupported) {
    // Counts the bodies written, base parts included; nulls and repeat records are not in the
    // table.
    m_uRecordCount = m_saveInfos.size();
    const uint64_t end = m_stream.m_uCounter;
    if (m_stream.SeekBy(-int64_t(end))) {
      WriteFileHeader();
      // After the rewrite the counter stands at 24, so this moves forward by end - 24, back behind
      // the end record.
      m_stream.SeekBy(int64_t(end) - int64_t(m_stream.m_uCounter));
    }
  }
  m_stream.Detach();
  m_saveInfos.clear();
  m_saveInfos.MinimizeCapacity();
  return m_eResult;
}

eArchiveResult Archive::SaveNull() {
  if (CanContinue()) WriteSpecialRecord(kTagNull);
  return m_eResult;
}

// classId is the class through which the caller sees the object, and interfacePointer must point
// at that part. When the object's real class differs, object should be the address of the whole
// object; without it interfacePointer is used in its place.
eArchiveResult Archive::SaveDynamic(const void* interfacePointer, unsigned int classId, const void* object) {
  if (!interfacePointer) return SaveNull();
  if (!CanContinue()) return m_eResult;
  TypeRegistry& registry = TypeRegistry::Instance();
  const TypeInfo* type = registry.FindTypeInfo(classId);
  if (!type) {
    SetResult(eARCHIVE_UNREGISTERED_CLASS);
    return m_eResult;
  }
  // Asks the object itself for its class, so a pointer to a base still saves the complete derived
  // object.
  const unsigned int actual = type->getClassId(interfacePointer);
  const void* part = interfacePointer;
  if (actual != classId) {
    // The object is written as its own class; that class's functions work
    // on the most-derived object.
    type = registry.FindTypeInfo(actual);
    if (!type) {
      SetResult(eARCHIVE_UNREGISTERED_CLASS);
      return m_eResult;
    }
    part = object ? object : interfacePointer;
  }
  const TypeInfo copy = *type;  // the registry may change while the body is written
  // The whole object's address serves as identity, so that one object reached through different
  // interfaces is found in m_saveInfos and written once.
  Save(part, object ? object : interfacePointer, copy, eINTERFACE_EXTERNAL);
  return m_eResult;
}

// For use inside a class's save function, to write its base part as a record of its own. The
// part's address is its identity, so a base shared by several paths gets one body and then
// repeats.
eArchiveResult Archive::SaveBaseInterface(const void* basePart, unsigned int baseClassId) {
  if (!CanContinue()) return m_eResult;
  const TypeInfo* type = TypeRegistry::Instance().FindTypeInfo(baseClassId);
  if (!type) {
    SetResult(eARCHIVE_UNREGISTERED_CLASS);
    return m_eResult;
  }
  const TypeInfo copy = *type;
  Save(basePart, basePart, copy, eINTERFACE_BASE);
  return m_eResult;
}

// Writes the header and, on the first meeting, the body. Identity is compared with earlier
// objects, while part is what the type's save function receives.
void Archive::Save(const void* part, const void* identity, const TypeInfo& type, eInterfaceType kind) {
  if (!CanContinue()) return;
  if (!m_stream.m_pOutput) {
    SetResult(eARCHIVE_SAVE_FAILED);
    return;
  }

  int found = -1;
  for (unsigned int i = 0; i < m_saveInfos.size(); ++i) {
    // Both must match: a base part often has the same address as the object around it and differs
    // just in class id.
    if (m_saveInfos[i].object == identity && m_saveInfos[i].header.classId == type.classId) {
      found = static_cast<int>(i);
      break;
    }
  }

  ObjectHeader header;
  if (found >= 0) {
    header = m_saveInfos[found].header;
    // A repeated base is marked by version 0. A plain repeat keeps the version and start of the
    // first record, which lead the reader to the object already loaded.
    if (kind == eINTERFACE_BASE) header.version = 0;
  } else {
    header.classId = type.classId;
    header.version = type.version;
    header.size = kNoSize;
    // The offset behind the header about to be written: at counter 24 with a 16-byte header the
    // body starts at 40.
    header.start = static_cast<uint32_t>(m_stream.m_uCounter + HeaderLength(kind, header.version));
  }
  const uint64_t headerPosition = m_stream.m_uCounter;
  WriteHeader(header, kind);
  if (!CanContinue() || found >= 0) return;

  // Recorded before the body, so that the body (and whatever it reaches)
  // sees the object as written already.
  if (!m_saveInfos.push_back(ObjectSaveInfo{header, identity})) {
    SetResult(eARCHIVE_SAVE_FAILED);
    return;
  }
  const unsigned int index = m_saveInfos.size() - 1;
  const unsigned int headerLength = static_cast<unsigned int>(m_stream.m_uCounter - headerPosition);
  const uint64_t bodyStart = m_stream.m_uCounter;

  // The class id starts as 0, so a save function that leaves the result untouched is caught as a
  // class mismatch, except for a type whose id is 0.
  SerializeResult result{0, 0, nullptr};
  type.save(&result, part, m_stream);
  CheckSerializeResult(result, part, type, true);
  if (!CanContinue()) return;

  const uint64_t bodyLength = m_stream.m_uCounter - bodyStart;
  // Goes through the index, because saves nested in the body append to the array and may move its
  // elements. Later repeats copy this size; a repeat written while the body is still in progress
  // carries the unknown size.
  m_saveInfos[index].header.size = static_cast<uint32_t>(bodyLength);
  if (m_stream.m_bSeekSupported) {
    // With a 16-byte header and a 100-byte body this goes back 116, writes the 16 bytes again and
    // goes forward 100. The header keeps its length, so the body is not touched.
    if (m_stream.SeekBy(-int64_t(bodyLength + headerLength))) {
      WriteHeader(m_saveInfos[index].header, kind);
      m_stream.SeekBy(int64_t(bodyLength));
    }
  }
}

// ---------------------------------------------------------------- loading

eArchiveResult Archive::BeginLoad(InputStream& input, IAllocator* allocator) {
  m_eResult = eARCHIVE_OK;
  m_pAllocator = allocator;
  m_stream.Attach(&input, nullptr);
  m_uVersion = 0;
  m_uReserved = 0;
  m_uRecordCount = 0;

  uint8_t bytes[24] = {};
  // The signature is tested before completeness, so a short file of another kind is reported as a
  // bad signature and not as truncated. The buffer is zeroed first, so that comparison has defined
  // bytes to work on.
  const bool complete = m_stream.ReadBytes(bytes, sizeof bytes);
  if (std::memcmp(bytes, kSignature, 8) != 0) {
    SetResult(eARCHIVE_BAD_SIGNATURE);
    return m_eResult;
  }
  if (!complete) {
    SetResult(eARCHIVE_RECORD_OVERREAD);
    return m_eResult;
  }
  m_uVersion = GetBE32(bytes + 8);
  if (m_uVersion != 1) {
    SetResult(eARCHIVE_BAD_VERSION);
    return m_eResult;
  }
  // From here on the file's own layout governs how record headers are read.
  m_uOptionBits = GetBE32(bytes + 12);
  m_uReserved = GetBE32(bytes + 16);
  m_uRecordCount = GetBE32(bytes + 20);

  // The count comes from the file: reserve no more than the stream could
  // hold (a record takes at least 9 bytes), and a bounded amount when the
  // stream cannot tell.
  uint64_t reserve = m_uRecordCount;
  const uint64_t available = m_stream.GetAvailable();
  if (available != UINT64_MAX) {
    // With 900 bytes left, a claimed count of a million reserves 100 entries.
    if (reserve > available / 9) reserve = available / 9;
  } else if (reserve > 4096) {
    reserve = 4096;
  }
  m_loadInfos.reserve(m_loadInfos.size() + static_cast<unsigned int>(reserve));
  return m_eResult;
}

eArchiveResult Archive::EndLoad() {
  // The load table stays filled after this: repeats have no more use for it, but Clear needs it to
  // release the objects.
  m_stream.Detach();
  m_pAllocator = nullptr;
  return m_eResult;
}

// Binary search for the first entry with this body offset; -1 when there is none. With starts 40,
// 57 and 90, looking for 57 first drops the upper half, then steps past 40 and ends at index 1. It
// depends on the order that AddLoadInfo keeps.
int Archive::FindLoadInfo(uint32_t start) const {
  unsigned int first = 0, count = m_loadInfos.size();
  while (count > 0) {
    const unsigned int half = count / 2;
    if (m_loadInfos[first + half].start < start) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first < m_loadInfos.size() && m_loadInfos[first].start == start ? static_cast<int>(first) : -1;
}

bool Archive::AddLoadInfo(const ObjectLoadInfo& info) {
  // The usual case: bodies are read in ascending order, so the entry goes to the end without a
  // search.
  if (m_loadInfos.empty() || m_loadInfos.back().start <= info.start) return m_loadInfos.push_back(info);
  // Bodies read after a seek back come before the last one: keep the order.
  unsigned int first = 0, count = m_loadInfos.size();
  while (count > 0) {
    const unsigned int half = count / 2;
    // Uses <= where FindLoadInfo uses <, so a new entry goes behind those with an equal start.
    if (m_loadInfos[first + half].start <= info.start) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return m_loadInfos.insert(m_loadInfos.begin() + first, info) != nullptr;
}

// Creates the object named by the next record and answers its part of class requestedClassId. With
// 0 the object is loaded but no pointer is handed out. An error before the object is created
// leaves *out as it was, so callers must look at the result first.
eArchiveResult Archive::LoadDynamic(void** out, unsigned int requestedClassId) {
  void* scratch = nullptr;
  if (!out) out = &scratch;
  if (!CanContinue()) return m_eResult;
  if (!m_stream.m_pInput) {
    SetResult(eARCHIVE_RECORD_OVERREAD);
    return m_eResult;
  }

  ObjectHeader header;
  const eRecordKind record = ReadHeader(eINTERFACE_DYNAMIC, 0, header);
  if (!CanContinue()) return m_eResult;
  if (record == eRECORD_NULL) {
    *out = nullptr;
    return m_eResult;
  }

  // The body offset identifies an object, because a repeat carries the start of the first record.
  const int index = FindLoadInfo(header.start);
  if (index >= 0) {
    // A repeated record: the object is loaded (or being loaded) already.
    *out = nullptr;
    if (requestedClassId == 0) return m_eResult;
    void* object = m_loadInfos[index].object;
    // The search can begin at the object's own entry: the base bodies lie inside its body and so
    // have higher starts. The shared object pointer tells its parts from those of other objects.
    for (unsigned int j = static_cast<unsigned int>(index); j < m_loadInfos.size(); ++j) {
      ObjectLoadInfo& info = m_loadInfos[j];
      if (info.object != object || info.classId != requestedClassId) continue;
      *out = info.interfacePointer;
      info.flags |= kHandedOut;
      // Clear looks just at entries of whole objects, so handing out a base part must mark the
      // whole object too.
      if ((info.flags & kKindMask) == eINTERFACE_BASE) {
        for (unsigned int k = 0; k < m_loadInfos.size(); ++k) {
          ObjectLoadInfo& own = m_loadInfos[k];
          if (own.interfacePointer == object && (own.flags & kKindMask) != eINTERFACE_BASE) {
            own.flags |= kHandedOut;
            break;
          }
        }
      }
      return m_eResult;
    }
    SetResult(eARCHIVE_NO_SUCH_INTERFACE);
    return m_eResult;
  }

  // A body may lie at the current position or before it, if its record was skipped. One further
  // ahead would leave bytes that no record accounts for.
  if (header.start > m_stream.m_uCounter) {
    SetResult(eARCHIVE_BAD_RECORD);
    return m_eResult;
  }
  const TypeInfo* found = TypeRegistry::Instance().FindTypeInfo(header.classId);
  if (!found) {
    SetResult(eARCHIVE_UNREGISTERED_CLASS);
    return m_eResult;
  }
  // Each nested object uses call stack, so the depth is bounded: a damaged file could otherwise
  // nest records until the stack runs out.
  if (m_hierarchy.size() >= kMaxNestingDepth) {
    SetResult(eARCHIVE_BAD_RECORD);
    return m_eResult;
  }
  // A copy, because the registry's pointer is valid only until the next Register or Unregister,
  // and the load function may run other code.
  const TypeInfo type = *found;
  void* object = type.create(m_pAllocator);
  if (!object) {
    // An abstract class, or no memory.
    SetResult(eARCHIVE_LOAD_FAILED);
    return m_eResult;
  }
  // Marked handed out below, once the caller really received a part of it:
  // a plain object that reached nobody is destroyed by Clear.
  if (!AddLoadInfo(ObjectLoadInfo{header.classId, object, object, header.start,
                                  static_cast<uint8_t>(eINTERFACE_DYNAMIC)})) {
    // The object did not get into the table, so Clear would not find it and it must be released
    // here.
    type.release(object, m_pAllocator);
    SetResult(eARCHIVE_LOAD_FAILED);
    return m_eResult;
  }
  *out = nullptr;
  // When this fails the object is already in the table without the handed-out mark, so it is left
  // for Clear to release.
  if (!m_hierarchy.push_back(HierarchyContext{object, out, requestedClassId})) {
    SetResult(eARCHIVE_LOAD_FAILED);
    return m_eResult;
  }
  // Load stores into *out when it finishes a part of the requested class, be it the object itself
  // or one of its base parts.
  Load(object, type, header);
  m_hierarchy.pop_back();
  if (*out) {
    // Looked up again, because nested loads may have added entries and shifted the earlier index.
    int own = FindLoadInfo(header.start);
    for (; own >= 0 && static_cast<unsigned int>(own) < m_loadInfos.size() &&
           m_loadInfos[own].start == header.start;
         ++own) {
      if (m_loadInfos[own].interfacePointer == object && (m_loadInfos[own].flags & kKindMask) == eINTERFACE_DYNAMIC) {
        m_loadInfos[own].flags |= kHandedOut;
        break;
      }
    }
  }
  if (CanContinue() && requestedClassId != 0 && *out == nullptr) SetResult(eARCHIVE_NO_SUCH_INTERFACE);
  return m_eResult;
}

// Loads a record into memory that the caller already owns: a separate object, or the base part of
// the one being loaded. The class in the file must be exactly the one given.
eArchiveResult Archive::LoadInterface(void* memory, unsigned int classId, eInterfaceType kind) {
  if (!CanContinue()) return m_eResult;
  if (!m_stream.m_pInput || !memory) {
    SetResult(m_stream.m_pInput ? eARCHIVE_NULL_NOT_ALLOWED : eARCHIVE_RECORD_OVERREAD);
    return m_eResult;
  }
  // Clear releases entries of the dynamic kind, and this memory does not belong to the archive.
  if (kind == eINTERFACE_DYNAMIC) kind = eINTERFACE_EXTERNAL;

  ObjectHeader header;
  const eRecordKind record = ReadHeader(kind, classId, header);
  if (!CanContinue()) return m_eResult;
  if (record == eRECORD_NULL) {
    SetResult(eARCHIVE_NULL_NOT_ALLOWED);
    return m_eResult;
  }
  if (header.classId != classId) {
    SetResult(eARCHIVE_CLASS_ID_MISMATCH);
    return m_eResult;
  }
  if (kind == eINTERFACE_BASE && header.version == 0) return m_eResult;  // a repeated base part
  // An object loaded elsewhere cannot be put into a second place, so a repeat is an error here,
  // whereas LoadDynamic answers the existing pointer.
  if (kind == eINTERFACE_EXTERNAL && FindLoadInfo(header.start) >= 0) {
    SetResult(eARCHIVE_ALREADY_LOADED);
    return m_eResult;
  }
  const TypeInfo* found = TypeRegistry::Instance().FindTypeInfo(header.classId);
  if (!found) {
    SetResult(eARCHIVE_UNREGISTERED_CLASS);
    return m_eResult;
  }
  const TypeInfo type = *found;
  if (kind == eINTERFACE_EXTERNAL && m_hierarchy.size() >= kMaxNestingDepth) {
    SetResult(eARCHIVE_BAD_RECORD);
    return m_eResult;
  }
  void* object = memory;
  // Ties the base part to the object around it, which lets a later repeat record find it by object
  // and class.
  if (kind == eINTERFACE_BASE && !m_hierarchy.empty()) object = m_hierarchy.back().object;
  if (!AddLoadInfo(ObjectLoadInfo{header.classId, memory, object, header.start,
                                  static_cast<uint8_t>(kind | kHandedOut)})) {
    SetResult(eARCHIVE_LOAD_FAILED);
    return m_eResult;
  }
  if (kind == eINTERFACE_EXTERNAL) {
    // A separate object gets a level of its own with no out pointer, so that its parts are not
    // handed to the enclosing LoadDynamic. Base parts push nothing, since they may well be the
    // part that call asked for.
    if (!m_hierarchy.push_back(HierarchyContext{memory, nullptr, 0})) {
      SetResult(eARCHIVE_LOAD_FAILED);
      return m_eResult;
    }
    Load(memory, type, header);
    m_hierarchy.pop_back();
  } else {
    Load(memory, type, header);
  }
  return m_eResult;
}

// Like LoadInterface, but takes the expected class from the existing object. A pointer typed as a
// base thus works, provided object gives the address of the whole object when the two differ.
eArchiveResult Archive::LoadDynamicExternal(void* interfacePointer, unsigned int classId, void* object) {
  if (!CanContinue()) return m_eResult;
  const TypeInfo* type = TypeRegistry::Instance().FindTypeInfo(classId);
  if (!type) {
    SetResult(eARCHIVE_UNREGISTERED_CLASS);
    return m_eResult;
  }
  if (!interfacePointer) {
    SetResult(eARCHIVE_NULL_NOT_ALLOWED);
    return m_eResult;
  }
  const unsigned int actual = type->getClassId(interfacePointer);
  // The actual class's functions work on the most-derived object.
  void* memory = actual == classId ? interfacePointer : (object ? object : interfacePointer);
  return LoadInterface(memory, actual, eINTERFACE_EXTERNAL);
}

// Runs the type's load function on a body and leaves the stream where the next record is expected.
// A body at an earlier offset is visited by seeking there and back.
void Archive::Load(void* part, const TypeInfo& type, const ObjectHeader& header) {
  ArchiveStream& s = m_stream;
  const uint64_t resume = s.m_uCounter;
  if (header.start > resume) {
    SetResult(eARCHIVE_BAD_RECORD);
    return;
  }
  bool seekedBack = false;
  if (header.start < resume) {
    // A body written earlier (of a record skipped by SkipObjects).
    if (!s.m_bSeekSupported || !s.SeekBy(int64_t(header.start) - int64_t(resume))) {
      SetResult(eARCHIVE_SEEK_REQUIRED);
      return;
    }
    seekedBack = true;
  }

  const uint64_t savedLimit = s.m_uLimit;
  if (header.size != kNoSize) {
    const uint64_t end = uint64_t(header.start) + header.size;
    // A nested record may not reach past the one around it: if it claims to end at 500 and the
    // outer one ends at 300, the limit is 300. After a seek back the body lies outside the
    // enclosing record, so the outer limit does not apply.
    s.m_uLimit = (!seekedBack && savedLimit < end) ? savedLimit : end;
  } else if (seekedBack) {
    s.m_uLimit = UINT64_MAX;
  }

  SerializeResult result{0, 0, nullptr};
  type.load(&result, part, s, header.version);
  CheckSerializeResult(result, part, type, false);
  // Restored before the checks below, so that the enclosing record is bounded as before.
  s.m_uLimit = savedLimit;

  if (header.size != kNoSize) {
    const uint64_t consumed = s.m_uCounter - header.start;
    if (consumed < header.size) {
      SetResult(eARCHIVE_RECORD_UNDERREAD);
      // A body of 20 bytes of which 16 were read is an error, yet the remaining 4 are passed over
      // so that the position agrees with the record's end.
      s >> InputStream::Skip{static_cast<unsigned int>(header.size - consumed)};
    } else if (consumed > header.size) {
      SetResult(eARCHIVE_RECORD_OVERREAD);
      s.SeekBy(-int64_t(consumed - header.size));
    }
  }

  if (!CanContinue()) return;
  if (!m_hierarchy.empty()) {
    HierarchyContext& top = m_hierarchy.back();
    // Reached after a successful load only, so a caller gets no pointer to a part whose loading
    // failed, and a plain object that failed remains for Clear to destroy.
    if (top.out && top.requestedClassId == type.classId) *top.out = part;
  }
  if (seekedBack) s.SeekBy(int64_t(resume) - int64_t(s.m_uCounter));
}

// Runs until LoadDynamic answers something other than eARCHIVE_OK, so a complete archive ends with
// eARCHIVE_END and not with eARCHIVE_OK. The objects are not handed out and belong to the archive
// until Clear.
eArchiveResult Archive::LoadAll() {
  void* object = nullptr;
  while (LoadDynamic(&object, 0) == eARCHIVE_OK) {
  }
  return m_eResult;
}

// Passes records without creating objects or entering them in the load table. If a later record
// refers to a skipped body, Load has to seek back for it, which needs a seekable input. A null
// record counts as one object.
eArchiveResult Archive::SkipObjects(unsigned int count) {
  if (!CanContinue() || count == 0) return m_eResult;
  if (!m_stream.m_pInput) {
    SetResult(eARCHIVE_RECORD_OVERREAD);
    return m_eResult;
  }
  for (unsigned int i = 0; i < count; ++i) {
    ObjectHeader header;
    const eRecordKind record = ReadHeader(eINTERFACE_DYNAMIC, 0, header);
    if (!CanContinue()) break;
    if (record == eRECORD_NULL) continue;
    if (header.size == kNoSize) {
      SetResult(eARCHIVE_SIZE_REQUIRED);
      break;
    }
    // A start other than the current position marks a repeat, whose body lies elsewhere, so there
    // is nothing to pass over.
    if (header.start == m_stream.m_uCounter) m_stream >> InputStream::Skip{header.size};
  }
  return m_eResult;
}

void Archive::Clear() {
  m_uVersion = 1;
  m_uOptionBits = ComputeOptionBits();
  m_uReserved = 0;
  m_uRecordCount = 0;
  m_eResult = eARCHIVE_OK;
  m_saveInfos.clear();
  m_hierarchy.clear();

  // Take the table first: a release may reach code that uses this archive.
  CGrowableArray<ObjectLoadInfo> loaded;
  loaded.swap(m_loadInfos);
  TypeRegistry& registry = TypeRegistry::Instance();
  for (unsigned int i = 0; i < loaded.size(); ++i) {
    const ObjectLoadInfo& info = loaded[i];
    // Base parts and external objects live in memory that belongs to others.
    if ((info.flags & kKindMask) != eINTERFACE_DYNAMIC) continue;
    const TypeInfo* type = registry.FindTypeInfo(info.classId);
    if (!type) continue;
    // For a counted type this drops the reference from creation, and callers keep the object
    // through references of their own. A plain object has a single owner, so it is destroyed only
    // if nobody received it.
    if (type->counted || !(info.flags & kHandedOut)) type->release(info.interfacePointer, m_pAllocator);
  }
  loaded.clear();

  for (auto& entry : m_contexts)
    if (entry.second) entry.second->Release();
  m_contexts.clear();
  // Cleared last, because the releases above are given the allocator.
  m_pAllocator = nullptr;
}

}  // namespace ORV
