// Serialisation objects.
//
// Everything the game stores (settings, progression, ghosts, slot headers,
// database records) lists its members once, in its member walk Serialize(id),
// and gets save, load and size from the base. The stored form is a flat
// little-endian image with natural alignment counted from the start of the
// object's own image; no names, no tags. The walk alone defines the layout,
// so save and load must run the same walk with the same 16-bit id.
//
//   struct CMyRecord : CKD_SaveObj {
//     int32_t m_iLaps = 0; float m_fBest = -1.f;
//     void Serialize(uint16_t) override {
//       SerializeGInt32(&m_iLaps);
//       SerializeGReal(&m_fBest);
//     }
//   };
//
// A value that does not fit fails the pass; the walk continues as a size
// pass, so `written`/`consumed` still report the full size. A load that
// fails leaves the object as it was before the load (see Load).
//
// One pass runs at a time, on the game thread: the current pass is a
// process-wide pointer that nested objects save, replace and restore.
#pragma once

#include <cstdint>

// One running Save, Load or GetSize.
struct CKD_SavePass {
  uint8_t* buffer;    // start of the object's image; null in a size pass or once failed
  uint32_t capacity;  // bytes available (the exact size when loading; all bits in a size pass)
  uint32_t position;  // bytes used so far
  uint8_t loading;    // 1: values go from the buffer into the members (also 1 in a size pass)

  // The pass currently running, null outside any.
  static CKD_SavePass* Current();
};

class CKD_SaveObj;

// The binary form. Its three operations run a pass over Serialize.
class CKD_SaveBinObj {
 public:
  CKD_SaveBinObj() = default;
  virtual ~CKD_SaveBinObj();

  // Saves into buffer. True when nothing failed and the image fits in
  // capacity; written (when not null) receives the full image size.
  virtual bool Save(uint16_t id, void* buffer, uint32_t capacity, uint32_t* written);
  // Loads from buffer. True when nothing failed and the walk consumed
  // exactly size bytes; consumed (when not null) receives the bytes walked.
  // A top-level load that fails restores the object's previous state.
  virtual bool Load(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed);
  // Size of the image for id.
  virtual uint32_t GetSize(uint16_t id);
  // The member walk.
  virtual void Serialize(uint16_t id) = 0;

  // Pass state for member walks.
  static bool HasBuffer();  // neither a size pass nor failed
  static bool IsLoading();  // values go from the image into the members
  static bool IsWriting();  // a pass with a buffer whose loading flag is set
  static uint32_t GetPosition();
  // Fails the current pass (a member that cannot be stored or restored).
  static void FailPass();

 protected:
  // Loads without the rollback; overridden by objects that add their own
  // acceptance checks to the image's end check.
  virtual bool LoadImage(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed);
  // Runs Serialize under a pass, ending 4-aligned; answers the pass after it.
  CKD_SavePass RunPass(uint16_t id, uint8_t* buffer, uint32_t capacity, bool loading);
};

// The XML read form lives in the chain but is never switched on in this
// system; the binary form is the only one.
class CKD_SaveXmlObj : public CKD_SaveBinObj {};

// The base of every savable class.
class CKD_SaveObj : public CKD_SaveXmlObj {
 public:
  // Typed member operations for member walks: width, alignment.
  static void SerializeGInt8(int8_t* value);     // 1
  static void SerializeGInt16(int16_t* value);   // 2, 2-aligned
  static void SerializeGInt32(int32_t* value);   // 4, 4-aligned
  static void SerializeGUInt8(uint8_t* value);   // 1
  static void SerializeGUInt16(uint16_t* value); // 2, 2-aligned
  static void SerializeGUInt32(uint32_t* value); // 4, 4-aligned
  static void SerializeGReal(float* value);      // 4, 4-aligned
  static void SerializeGBool(bool* value);       // 1 (any non-zero byte loads as true)
  static void SerializeGChar(char* value);       // 1
  // A 32-bit length (4-aligned), then length bytes unaligned. On load the
  // stored length is read and ignored: the caller's length decides.
  static void SerializeBytes(void* address, uint32_t length);
  // The nested object's own image, 4-aligned, with alignment counted from
  // its own start.
  static void SerializeObj(CKD_SaveObj* object, uint16_t id);
};
