// A map's binding image (private data), which the game keeps with the
// player's settings. All integers little-endian, 32-bit:
//   action count;
//   per action: name length L (with its terminating zero), the L bytes of
//   the name, the name hash (64 bits, low word first), the combination
//   count, and per combination: the button count, then per button its table
//   code and device kind.
//
// The image is outside input: SetPrivateData reads it whole into a staging
// copy, checking every count against the bytes left, every name length
// against its text, every hash against the map's action in that place and
// every button against the table, and takes it over only when all of it is
// sound. A refused image changes nothing.
#include <cstring>

#include "engine/runtime/InputActionMap.h"

namespace ORV {

namespace {

class ImageWriter {
 public:
  explicit ImageWriter(uint8_t* out) : m_out(out) {}
  void U32(uint32_t v) {
    if (m_out)
      for (int i = 0; i < 4; ++i) m_out[m_size + i] = static_cast<uint8_t>(v >> (8 * i));
    m_size += 4;
  }
  void Bytes(const void* p, uint32_t n) {
    if (m_out && n) std::memcpy(m_out + m_size, p, n);
    m_size += n;
  }
  uint32_t Size() const { return m_size; }

 private:
  uint8_t* m_out;
  uint32_t m_size = 0;
};

class ImageReader {
 public:
  ImageReader(const uint8_t* in, uint32_t size) : m_in(in), m_left(size) {}
  bool U32(uint32_t* v) {
    if (m_left < 4) return false;
    *v = static_cast<uint32_t>(m_in[0]) | static_cast<uint32_t>(m_in[1]) << 8 | static_cast<uint32_t>(m_in[2]) << 16 |
         static_cast<uint32_t>(m_in[3]) << 24;
    m_in += 4;
    m_left -= 4;
    return true;
  }
  const uint8_t* Bytes(uint32_t n) {
    if (m_left < n) return nullptr;
    const uint8_t* p = m_in;
    m_in += n;
    m_left -= n;
    return p;
  }
  // True when at least count items of itemBytes each could still follow.
  bool Holds(uint32_t count, uint32_t itemBytes) const { return count <= m_left / itemBytes; }
  uint32_t Left() const { return m_left; }

 private:
  const uint8_t* m_in;
  uint32_t m_left;
};

// Writes (or, with a null buffer, measures) a map's image.
uint32_t WriteImage(const SInternalInputActionMap& map, uint8_t* out) {
  ImageWriter w(out);
  w.U32(map.actions.size());
  for (const SInternalInputAction& action : map.actions) {
    const uint32_t length = action.name.Length() + 1;
    w.U32(length);
    w.Bytes(action.name.c_str(), length);
    w.U32(static_cast<uint32_t>(action.hash));
    w.U32(static_cast<uint32_t>(action.hash >> 32));
    w.U32(action.combinations.size());
    for (const SInputButton& combination : action.combinations) {
      w.U32(combination.size());
      for (const SInputDataFormat* button : combination) {
        w.U32(static_cast<uint32_t>(button->code));
        w.U32(static_cast<uint32_t>(button->kind));
      }
    }
  }
  return w.Size();
}

}  // namespace

bool CInputActionMap::GetPrivateData(int id, void* buffer, uint32_t* size) {
  if (!size) return false;
  const SInternalInputActionMap* map = GetActionMap(id);
  if (!map) return false;
  const uint32_t needed = WriteImage(*map, nullptr);
  if (!buffer) {
    *size = needed;
    return true;
  }
  if (*size != needed) return false;
  WriteImage(*map, static_cast<uint8_t*>(buffer));
  return true;
}

bool CInputActionMap::SetPrivateData(int id, const void* buffer, uint32_t size) {
  SInternalInputActionMap* map = GetActionMap(id);
  // The image may hold another number of combinations than the map: a key
  // rebound in the options replaces all of an action's combinations with
  // the one key, and the defaults the map is loaded with have two for some
  // actions. Its actions must be the map's, in the map's order.
  if (!map || !buffer) return false;

  ImageReader r(static_cast<const uint8_t*>(buffer), size);
  uint32_t actionCount = 0;
  if (!r.U32(&actionCount) || actionCount != map->actions.size()) return false;
  // A copy of the actions takes the image; it replaces them only at the end.
  CGrowableArray<SInternalInputAction> staged(map->actions);
  if (staged.size() != actionCount) return false;
  for (SInternalInputAction& action : staged) {
    uint32_t length = 0, low = 0, high = 0, combinationCount = 0;
    if (!r.U32(&length) || length == 0) return false;
    const uint8_t* name = r.Bytes(length);
    // The stored length counts the zero that ends the text: no zero inside.
    if (!name || name[length - 1] != 0 || std::strlen(reinterpret_cast<const char*>(name)) != length - 1) return false;
    action.name = reinterpret_cast<const char*>(name);
    if (action.name.Length() != length - 1) return false;
    if (!r.U32(&low) || !r.U32(&high) || !r.U32(&combinationCount)) return false;
    if ((static_cast<uint64_t>(high) << 32 | low) != action.hash) return false;
    action.combinations.clear();
    if (!r.Holds(combinationCount, 4) || !action.combinations.resize(combinationCount)) return false;
    for (SInputButton& combination : action.combinations) {
      uint32_t buttonCount = 0;
      if (!r.U32(&buttonCount) || !r.Holds(buttonCount, 8) || !combination.reserve(buttonCount)) return false;
      for (uint32_t b = 0; b < buttonCount; ++b) {
        uint32_t code = 0, kind = 0;
        r.U32(&code);
        r.U32(&kind);
        const SInputDataFormat* button = FindInputData(static_cast<int32_t>(code), static_cast<int32_t>(kind));
        if (!button) return false;
        combination.push_back(button);
      }
    }
  }
  if (r.Left() != 0) return false;

  map->actions.swap(staged);
  return true;
}

}  // namespace ORV
