// LZW encoder producing the code stream that CLzwDecoder reads (format in
// MixFormat.h). Used by the Mix packer and by tests to build fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the code stream of data to out (clear code first, end code last).
void LzwEncode(const void* data, size_t size, std::vector<uint8_t>* out);

// Writes codes with explicit widths, least significant bit first; for
// building hand-made (and malformed) code streams.
class CLzwBitWriter {
 public:
  explicit CLzwBitWriter(std::vector<uint8_t>* out) : m_pOut(out), m_uAcc(0), m_uBits(0) {}
  ~CLzwBitWriter() { Flush(); }
  void Put(uint32_t code, uint32_t width);
  void Flush();

 private:
  std::vector<uint8_t>* m_pOut;
  uint64_t m_uAcc;
  uint32_t m_uBits;
};
