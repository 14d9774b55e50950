#include "gamelib/files/saves/SaveObj.h"

#include <cstring>

#include "gamelib/files/saves/SaveMemory.h"

namespace {

CKD_SavePass* g_poCurrentPass = nullptr;

// Makes a pass current for a scope and restores the previous one.
class CPassScope {
 public:
  explicit CPassScope(CKD_SavePass* pass) : m_poPrevious(g_poCurrentPass) { g_poCurrentPass = pass; }
  ~CPassScope() { g_poCurrentPass = m_poPrevious; }
  CPassScope(const CPassScope&) = delete;
  CPassScope& operator=(const CPassScope&) = delete;

 private:
  CKD_SavePass* m_poPrevious;
};

uint32_t RoundUp(uint32_t position, uint32_t alignment) {
  return static_cast<uint32_t>((static_cast<uint64_t>(position) + alignment - 1) / alignment * alignment);
}

// Moves the position to the next multiple of alignment. Padding bytes of a
// saved image are written as zeros so that images are reproducible.
void Align(CKD_SavePass* pass, uint32_t alignment) {
  uint32_t next = RoundUp(pass->position, alignment);
  if (pass->buffer && !pass->loading) {
    uint32_t end = next < pass->capacity ? next : pass->capacity;
    if (end > pass->position) std::memset(pass->buffer + pass->position, 0, end - pass->position);
  }
  pass->position = next;
}

bool Fits(const CKD_SavePass* pass, uint64_t width) {
  return static_cast<uint64_t>(pass->position) + width <= pass->capacity;
}

void Advance(CKD_SavePass* pass, uint64_t width) {
  uint64_t next = pass->position + width;
  pass->position = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(next);
}

// One little-endian value of 1, 2 or 4 bytes, read from or written to the
// image. Answers true when the value was loaded into *value.
bool Transfer(uint32_t width, uint32_t alignment, uint32_t* value) {
  CKD_SavePass* pass = g_poCurrentPass;
  if (!pass) return false;
  Align(pass, alignment);
  bool loaded = false;
  if (pass->buffer) {
    if (Fits(pass, width)) {
      uint8_t* at = pass->buffer + pass->position;
      if (pass->loading) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
        *value = v;
        loaded = true;
      } else {
        for (uint32_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(*value >> (8 * i));
      }
    } else {
      pass->buffer = nullptr;
    }
  }
  Advance(pass, width);
  return loaded;
}

template <class T>
void TransferInt(T* member, uint32_t width) {
  uint32_t v = static_cast<uint32_t>(*member);
  if (Transfer(width, width, &v)) *member = static_cast<T>(v);
}

}  // namespace

CKD_SavePass* CKD_SavePass::Current() { return g_poCurrentPass; }

CKD_SaveBinObj::~CKD_SaveBinObj() = default;

CKD_SavePass CKD_SaveBinObj::RunPass(uint16_t id, uint8_t* buffer, uint32_t capacity, bool loading) {
  CKD_SavePass pass{buffer, capacity, 0, static_cast<uint8_t>(loading ? 1 : 0)};
  {
    CPassScope scope(&pass);
    Serialize(id);
    Align(&pass, 4);
  }
  // A nested load that refused its image refuses the parent's too, so the
  // outermost load rolls the whole object back.
  if (loading && buffer && !pass.buffer && g_poCurrentPass) g_poCurrentPass->buffer = nullptr;
  return pass;
}

bool CKD_SaveBinObj::Save(uint16_t id, void* buffer, uint32_t capacity, uint32_t* written) {
  CKD_SavePass pass = RunPass(id, static_cast<uint8_t*>(buffer), buffer ? capacity : 0, false);
  if (written) *written = pass.position;
  return buffer && pass.buffer && pass.position <= capacity;
}

bool CKD_SaveBinObj::LoadImage(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed) {
  // The image is only read from in a loading pass.
  CKD_SavePass pass = RunPass(id, static_cast<uint8_t*>(const_cast<void*>(buffer)), buffer ? size : 0, true);
  if (consumed) *consumed = pass.position;
  return buffer && pass.buffer && pass.position == size;
}

bool CKD_SaveBinObj::Load(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed) {
  // A nested load is part of its parent's load, which the outermost load
  // guards as a whole.
  if (g_poCurrentPass) return LoadImage(id, buffer, size, consumed);

  // A failed load must not leave the object half overwritten: keep the
  // current state as an image and put it back when the load fails.
  uint32_t snapshotSize = GetSize(id);
  void* snapshot = KDSave::Alloc(snapshotSize ? snapshotSize : 1);
  if (!snapshot) {
    if (consumed) *consumed = 0;
    return false;
  }
  if (!Save(id, snapshot, snapshotSize, nullptr)) {
    // The current state cannot be kept, so it must not be put at risk.
    KDSave::Free(snapshot);
    if (consumed) *consumed = 0;
    return false;
  }
  bool ok = LoadImage(id, buffer, size, consumed);
  if (!ok) LoadImage(id, snapshot, snapshotSize, nullptr);
  KDSave::Free(snapshot);
  return ok;
}

uint32_t CKD_SaveBinObj::GetSize(uint16_t id) { return RunPass(id, nullptr, 0xFFFFFFFFu, true).position; }

bool CKD_SaveBinObj::HasBuffer() { return g_poCurrentPass && g_poCurrentPass->buffer; }

bool CKD_SaveBinObj::IsLoading() { return g_poCurrentPass && g_poCurrentPass->loading; }

bool CKD_SaveBinObj::IsWriting() { return HasBuffer() && g_poCurrentPass->loading; }

uint32_t CKD_SaveBinObj::GetPosition() { return g_poCurrentPass ? g_poCurrentPass->position : 0; }

void CKD_SaveBinObj::FailPass() {
  if (g_poCurrentPass) g_poCurrentPass->buffer = nullptr;
}

void CKD_SaveObj::SerializeGInt8(int8_t* value) { TransferInt(value, 1); }
void CKD_SaveObj::SerializeGInt16(int16_t* value) { TransferInt(value, 2); }
void CKD_SaveObj::SerializeGInt32(int32_t* value) { TransferInt(value, 4); }
void CKD_SaveObj::SerializeGUInt8(uint8_t* value) { TransferInt(value, 1); }
void CKD_SaveObj::SerializeGUInt16(uint16_t* value) { TransferInt(value, 2); }
void CKD_SaveObj::SerializeGUInt32(uint32_t* value) { TransferInt(value, 4); }
void CKD_SaveObj::SerializeGChar(char* value) { TransferInt(value, 1); }

void CKD_SaveObj::SerializeGReal(float* value) {
  uint32_t bits;
  std::memcpy(&bits, value, 4);
  if (Transfer(4, 4, &bits)) std::memcpy(value, &bits, 4);
}

void CKD_SaveObj::SerializeGBool(bool* value) {
  uint32_t v = *value ? 1 : 0;
  if (Transfer(1, 1, &v)) *value = v != 0;
}

void CKD_SaveObj::SerializeBytes(void* address, uint32_t length) {
  CKD_SavePass* pass = g_poCurrentPass;
  if (!pass) return;
  uint32_t storedLength = length;
  Transfer(4, 4, &storedLength);  // loaded into the copy and ignored
  if (pass->buffer) {
    if (Fits(pass, length)) {
      uint8_t* at = pass->buffer + pass->position;
      if (length) {
        if (pass->loading)
          std::memcpy(address, at, length);
        else
          std::memcpy(at, address, length);
      }
    } else {
      pass->buffer = nullptr;
    }
  }
  Advance(pass, length);
}

void CKD_SaveObj::SerializeObj(CKD_SaveObj* object, uint16_t id) {
  CKD_SavePass* pass = g_poCurrentPass;
  if (!pass) return;
  Align(pass, 4);
  if (!object) return;
  if (pass->buffer) {
    uint32_t n = 0;
    uint32_t rest = pass->position <= pass->capacity ? pass->capacity - pass->position : 0;
    uint8_t* at = pass->buffer + (pass->position <= pass->capacity ? pass->position : pass->capacity);
    if (pass->loading) {
      // The nested image's own end check cannot hold here (it sees the rest
      // of the parent's image); the parent's end check decides.
      object->Load(id, at, rest, &n);
    } else if (!object->Save(id, at, rest, &n)) {
      pass->buffer = nullptr;
    }
    Advance(pass, n);
  } else {
    Advance(pass, object->GetSize(id));
  }
}
