/*
 * Gives typed answers from the text keys of an advertised server record, falling back to empty,
 * zero or false when a host has no record or a number does not parse. It also implements the
 * growing pointer array in which a search collects its hosts and which deletes them.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gamelib/net/matchmaking/INetHost.h"

namespace NET {

NetAttribute COLS_NetHost::GetAttribute(const char* key) const {
  NetAttribute a;
  a.SetString(m_server ? m_server->GetStringValue(key, "") : "", true);
  return a;
}

const char16_t* COLS_NetHost::GetHostName(uint32_t* length) {
  // The first call fixes the name, even an empty one, so later changes to the record do not show.
  if (!m_nameCached) {
    m_nameCached = true;
    m_nameLength = 0;
    const char* text = m_server ? m_server->GetStringValue("hostname", nullptr) : nullptr;
    for (; text && m_nameLength < 255 && text[m_nameLength]; ++m_nameLength) {
      m_hostName[m_nameLength] = static_cast<unsigned char>(text[m_nameLength]);
    }
    m_hostName[m_nameLength] = 0;
  }
  if (length) *length = m_nameLength;
  return m_hostName;
}

// *value is written on success alone, so a caller's preset survives bad text.
bool COLS_NetHost::ParseHex64(const char* text, uint64_t* value) {
  if (!text) return false;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  uint64_t v = 0;
  int digits = 0;
  for (; *text; ++text, ++digits) {
    const char c = *text;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tested before the shift, so a seventeenth digit is refused, even after leading zeros, and no
    // high bits are lost. "1F" gives 1, then 1 * 16 + 15 = 31.
    if (digits == 16) return false;
    v = (v << 4) | uint64_t(d);
  }
  if (digits == 0) return false;
  *value = v;
  return true;
}

uint64_t COLS_NetHost::GetInt64(const char* key) const {
  uint64_t v = 0;
  if (!m_server || !ParseHex64(m_server->GetStringValue(key, "0"), &v)) return 0;
  return v;
}

bool COLS_NetHost::IsGameStarted() const {
  const char* mode = m_server ? m_server->GetStringValue("gamemode", "") : "";
  return std::strcmp(mode, "openplaying") == 0;
}

CNetHostListBase::~CNetHostListBase() {
  for (uint32_t i = 0; i < m_count; ++i) delete m_hosts[i];
  std::free(m_hosts);
}

// The list owns the host from here on: when the array cannot grow, the host is deleted, so the
// caller must not touch it after a false answer.
bool CNetHostListBase::InsertHost(INetHost* host) {
  if (!host) return false;
  if (m_count == m_capacity) {
    const uint32_t grown = m_capacity ? m_capacity * 2 : 8;
    void* p = std::realloc(m_hosts, sizeof(INetHost*) * grown);
    if (!p) {
      delete host;
      return false;
    }
    m_hosts = static_cast<INetHost**>(p);
    m_capacity = grown;
  }
  m_hosts[m_count++] = host;
  return true;
}

void CNetHostListBase::Sort(Compare before) {
  if (!before || m_count < 2) return;
  std::sort(m_hosts, m_hosts + m_count, [before](const INetHost* a, const INetHost* b) { return before(a, b); });
}

bool MoreOpenPublicSlots(const INetHost* a, const INetHost* b) {
  return a->GetOpenPublicSlot() > b->GetOpenPublicSlot();
}

}  // namespace NET
