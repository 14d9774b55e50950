// Base64 (RFC 4648) with the online service's three alphabets: 0 ends with
// "+/=", 1 with "[]_", 2 with "-_=" (the characters for 62 and 63 and the
// padding). Decoding stops at the padding or a zero byte; any other
// character outside the alphabet gives an empty result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OnlineSvc {

std::string Base64Encode(const void* data, size_t length, int alphabet = 0);
// False (and out empty) on a character outside the alphabet.
bool Base64Decode(const char* text, size_t length, std::vector<uint8_t>* out, int alphabet = 0);
// The byte count the text decodes to (0 when it does not decode).
size_t Base64DecodedLength(const char* text, int alphabet = 0);

// Yields 4 characters per call for the XML writer.
class Base64StreamEncoder {
 public:
  Base64StreamEncoder(const void* data, size_t length, int alphabet = 0)
      : m_data(static_cast<const uint8_t*>(data)), m_length(length), m_alphabet(alphabet) {}
  // False when the input is used up; else out gets 4 characters.
  bool Next(char out[4]);

 private:
  const uint8_t* m_data;
  size_t m_length;
  size_t m_pos = 0;
  int m_alphabet;
};

}  // namespace OnlineSvc
