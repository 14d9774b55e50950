// The presence protocol's text messages: pairs of "\key\value" ending with
// "\final\". PrsFramer cuts the received stream into messages and keeps the
// unfinished rest, with a cap so that a server that never ends a message
// cannot grow the buffer without bound. PrsValue finds a key's value the
// way the service does: the first "\key\" anywhere in the message, the
// value up to the next backslash, cut to the reader's limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace OnlineSvc {

constexpr const char* kPrsFinal = "\\final\\";
constexpr size_t kPrsInputCap = 256 * 1024;

class PrsFramer {
 public:
  // False when the unparsed input would pass the cap (nothing is kept then).
  bool Append(const char* data, size_t length);
  // The next whole message without its terminator; false when none is complete.
  bool Next(std::string* message);
  size_t Pending() const { return m_input.size(); }
  void Clear() { m_input.clear(); }

 private:
  std::string m_input;
};

// The value of the key (without backslashes), at most limit characters;
// false when the key is absent.
bool PrsValue(const std::string& message, const char* key, std::string* value, size_t limit);
// A decimal integer value; false when absent or not a number that fits.
bool PrsIntValue(const std::string& message, const char* key, int32_t* value);
bool PrsHasKey(const std::string& message, const char* key);
// True when the message begins with "\key\".
bool PrsStartsWith(const std::string& message, const char* key);
// A text that goes into a message: at most limit characters, every
// backslash turned into "/".
std::string PrsCleanText(const std::string& text, size_t limit);
// The lower-case hexadecimal MD5 digest of the text.
std::string PrsMd5Hex(const std::string& text);

}  // namespace OnlineSvc
