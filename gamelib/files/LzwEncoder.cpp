// LZW encoder of the archive code stream.
//
// The decoder learns each dictionary entry one code later than the encoder
// makes it, so the width of the i-th code after a clear follows the
// decoder's next free code at that point: 258 + max(i - 1, 0). The encoder
// clears when its own dictionary is full (4096 entries), before the decoder
// would need an entry past 4095.
#include "gamelib/files/LzwEncoder.h"

#include <cstring>

#include "gamelib/files/MixFormat.h"

void CLzwBitWriter::Put(uint32_t code, uint32_t width) {
  m_uAcc |= static_cast<uint64_t>(code & ((1u << width) - 1)) << m_uBits;
  m_uBits += width;
  while (m_uBits >= 8) {
    m_pOut->push_back(static_cast<uint8_t>(m_uAcc));
    m_uAcc >>= 8;
    m_uBits -= 8;
  }
}

void CLzwBitWriter::Flush() {
  if (m_uBits > 0) {
    m_pOut->push_back(static_cast<uint8_t>(m_uAcc));
    m_uAcc = 0;
    m_uBits = 0;
  }
}

namespace {

class Encoder {
 public:
  explicit Encoder(std::vector<uint8_t>* out) : m_writer(out) {}

  void Run(const uint8_t* data, size_t size) {
    Emit(kLzwClear);
    ResetDictionary();
    if (size > 0) {
      uint32_t w = data[0];
      for (size_t k = 1; k < size; ++k) {
        uint8_t c = data[k];
        int32_t found = Find(w, c);
        if (found >= 0) {
          w = static_cast<uint32_t>(found);
          continue;
        }
        Emit(w);
        Insert(w, c, m_next++);
        if (m_next == kLzwMaxCodes) {
          Emit(kLzwClear);
          ResetDictionary();
        }
        w = c;
      }
      Emit(w);
    }
    Emit(kLzwEnd);
    m_writer.Flush();
  }

 private:
  static constexpr uint32_t kTableSize = 8192;  // power of two, > 4096

  static uint32_t WidthFor(uint32_t nextFree) {
    if (nextFree < 512) return 9;
    if (nextFree < 1024) return 10;
    if (nextFree < 2048) return 11;
    return 12;
  }

  void Emit(uint32_t code) {
    uint32_t decoderNext = kLzwFirstCode + (m_index ? m_index - 1 : 0);
    m_writer.Put(code, WidthFor(decoderNext));
    m_index = (code == kLzwClear) ? 0 : m_index + 1;
  }

  void ResetDictionary() {
    m_next = kLzwFirstCode;
    std::memset(m_keys, 0xFF, sizeof(m_keys));
  }

  static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> 19; }  // 13 bits

  int32_t Find(uint32_t prefix, uint8_t c) const {
    uint32_t key = (prefix << 8) | c;
    for (uint32_t s = Slot(key);; s = (s + 1) & (kTableSize - 1)) {
      if (m_keys[s] == 0xFFFFFFFFu) return -1;
      if (m_keys[s] == key) return static_cast<int32_t>(m_codes[s]);
    }
  }

  void Insert(uint32_t prefix, uint8_t c, uint32_t code) {
    uint32_t key = (prefix << 8) | c;
    uint32_t s = Slot(key);
    while (m_keys[s] != 0xFFFFFFFFu) s = (s + 1) & (kTableSize - 1);
    m_keys[s] = key;
    m_codes[s] = static_cast<uint16_t>(code);
  }

  CLzwBitWriter m_writer;
  uint32_t m_index = 0;  // codes emitted since the last clear
  uint32_t m_next = kLzwFirstCode;
  uint32_t m_keys[kTableSize];
  uint16_t m_codes[kTableSize];
};

}  // namespace

void LzwEncode(const void* data, size_t size, std::vector<uint8_t>* out) {
  std::vector<uint8_t> local;
  // The encoder object is large (the hash table); keep it off the stack.
  Encoder* e = new Encoder(out ? out : &local);
  e->Run(static_cast<const uint8_t*>(data), size);
  delete e;
}
