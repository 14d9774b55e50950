/*
 * Keeps the keys of listed servers as shared texts and reads them back as strings, numbers or
 * addresses. SetKey passes new keys and values through SBIntern, whose table holds only weak
 * references, so a text lives as long as some server or caller holds it. The table has a lock; a
 * server's own key list has none, so callers must keep reads and writes of one server apart.
 */
#include "gamelib/onlineservices/browser/SBServer.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "gamelib/onlineservices/util/OlsText.h"
#include "pl/net.h"

namespace OnlineSvc {
namespace {

struct SBInternTable {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<const std::string>> texts;  // by lower-case text
};

SBInternTable& SBTable() {
  static SBInternTable t;
  return t;
}

}  // namespace

SBString SBIntern(const std::string& text) {
  SBInternTable& t = SBTable();
  std::lock_guard<std::mutex> hold(t.lock);
  const std::string folded = OlsLower(text);
  auto it = t.texts.find(folded);
  // The entry may outlive its text: lock() then gives null and a fresh copy takes the entry over
  // below. While a text is held its first spelling wins, so "Dust" followed by "DUST" answers
  // "Dust" both times.
  if (it != t.texts.end()) {
    if (SBString s = it->second.lock()) return s;
  }
  // Forgotten texts are swept now and then so the table stays small.
  if (t.texts.size() > 1024)
    for (auto i = t.texts.begin(); i != t.texts.end();) i = i->second.expired() ? t.texts.erase(i) : std::next(i);
  SBString s = std::make_shared<const std::string>(text);
  t.texts[folded] = s;
  return s;
}

size_t SBInternedCount() {
  SBInternTable& t = SBTable();
  std::lock_guard<std::mutex> hold(t.lock);
  size_t n = 0;
  for (auto& e : t.texts) n += !e.second.expired();
  return n;
}

void SBServer::SetKey(const std::string& key, const std::string& value) {
  for (auto& kv : keys)
    if (OlsEqualNoCase(kv.first->c_str(), key.c_str())) {
      kv.second = SBIntern(value);
      return;
    }
  keys.emplace_back(SBIntern(key), SBIntern(value));
}

const std::string* SBServer::Find(const char* key) const {
  if (!key) return nullptr;
  for (const auto& kv : keys)
    if (OlsEqualNoCase(kv.first->c_str(), key)) return kv.second.get();
  return nullptr;
}

const char* ServerGetStringValue(const SBServer* server, const char* key, const char* defaultValue) {
  if (!server) return nullptr;
  const std::string* v = server->Find(key);
  return v ? v->c_str() : defaultValue;
}

int ServerGetIntValue(const SBServer* server, const char* key, int defaultValue) {
  if (!server) return defaultValue;
  // The measured ping comes from the field, ahead of any key stored under that name.
  if (key && OlsEqualNoCase(key, "ping")) return static_cast<int>(server->ping);
  const std::string* v = server->Find(key);
  if (!v || v->empty()) return defaultValue;
  const char* t = v->c_str();
  // Only the start has to be a number: "12abc" gives 12, while "+5", " 5" and "-" give the
  // default.
  const bool number = (t[0] >= '0' && t[0] <= '9') || (t[0] == '-' && t[1] >= '0' && t[1] <= '9');
  if (!number) return defaultValue;
  // strtoll stops at the 64-bit limits and the clamp then narrows to int, so "3000000000" gives
  // 2147483647 instead of a wrapped value.
  const long long n = std::strtoll(t, nullptr, 10);
  return static_cast<int>(n < -2147483647LL - 1 ? -2147483647LL - 1 : (n > 2147483647LL ? 2147483647LL : n));
}

double ServerGetFloatValue(const SBServer* server, const char* key, double defaultValue) {
  if (!server) return defaultValue;
  const std::string* v = server->Find(key);
  return v ? std::strtod(v->c_str(), nullptr) : defaultValue;
}

std::string ServerGetPublicAddressText(const SBServer* server) {
  if (!server) return std::string();
  const uint32_t a = pl::NetToHost32(server->publicIp);
  char text[20];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  return text;
}

uint16_t ServerGetPublicPort(const SBServer* server) { return server ? pl::NetToHost16(server->publicPort) : 0; }
uint16_t ServerGetPrivatePort(const SBServer* server) { return server ? pl::NetToHost16(server->privatePort) : 0; }
uint32_t ServerGetPublicAddress(const SBServer* server) { return server ? pl::NetToHost32(server->publicIp) : 0; }
uint32_t ServerGetPrivateAddress(const SBServer* server) { return server ? pl::NetToHost32(server->privateIp) : 0; }
bool ServerHasPrivateAddress(const SBServer* server) { return server && (server->flags & 0x02); }
bool ServerIsDirectlyQueryable(const SBServer* server) { return server && (server->flags & 0x01); }

}  // namespace OnlineSvc
