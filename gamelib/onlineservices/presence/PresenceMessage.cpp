#include "gamelib/onlineservices/presence/PresenceMessage.h"

#include <cstring>

#include "pl/crypto.h"

namespace OnlineSvc {

bool PrsFramer::Append(const char* data, size_t length) {
  if (m_input.size() + length > kPrsInputCap) {
    m_input.clear();
    return false;
  }
  m_input.append(data, length);
  return true;
}

bool PrsFramer::Next(std::string* message) {
  const size_t end = m_input.find(kPrsFinal);
  if (end == std::string::npos) return false;
  message->assign(m_input, 0, end);
  m_input.erase(0, end + std::strlen(kPrsFinal));
  return true;
}

bool PrsValue(const std::string& message, const char* key, std::string* value, size_t limit) {
  const std::string k = std::string("\\") + key + "\\";
  const size_t at = message.find(k);
  if (at == std::string::npos) return false;
  const size_t start = at + k.size();
  const size_t end = message.find('\\', start);
  const size_t n = (end == std::string::npos ? message.size() : end) - start;
  value->assign(message, start, n < limit ? n : limit);
  return true;
}

bool PrsIntValue(const std::string& message, const char* key, int32_t* value) {
  std::string v;
  if (!PrsValue(message, key, &v, 12) || v.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (v[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i == v.size()) return false;
  int64_t n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return false;
    n = n * 10 + (v[i] - '0');
    if (n > 0x80000000LL) return false;
  }
  if (negative) n = -n;
  if (n > INT32_MAX || n < INT32_MIN) return false;
  *value = static_cast<int32_t>(n);
  return true;
}

bool PrsHasKey(const std::string& message, const char* key) {
  return message.find(std::string("\\") + key + "\\") != std::string::npos;
}

bool PrsStartsWith(const std::string& message, const char* key) {
  const std::string k = std::string("\\") + key + "\\";
  return message.compare(0, k.size(), k) == 0;
}

std::string PrsCleanText(const std::string& text, size_t limit) {
  std::string s = text.substr(0, limit);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string PrsMd5Hex(const std::string& text) {
  uint8_t d[16];
  pl::Md5(text.data(), text.size(), d);
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) s += k[b >> 4], s += k[b & 15];
  return s;
}

}  // namespace OnlineSvc
