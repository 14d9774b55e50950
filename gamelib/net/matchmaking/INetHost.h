// NET::INetHost: a session found by a search, as the online layer and the
// join see it (slots, names, advertised values). NET::COLS_NetHost reads
// them from a server record of the online service's server list.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/IServerRecord.h"
#include "gamelib/net/matchmaking/NetAttribute.h"

namespace NET {

class QRB_API INetHost {
 public:
  virtual ~INetHost() = default;
  virtual uint32_t GetTotalPublicSlot() const = 0;
  virtual uint32_t GetFilledPrivateSlot() const = 0;
  virtual uint32_t GetOpenPublicSlot() const = 0;
  virtual uint32_t GetOpenPrivateSlot() const = 0;
  virtual uint32_t GetTotalPrivateSlot() const = 0;
  virtual uint32_t GetFilledPublicSlot() const = 0;
  virtual uint32_t GetFilledSlot() const = 0;
  virtual NetAttribute GetAttribute(const char* key) const = 0;
  virtual const char16_t* GetHostName(uint32_t* length) = 0;
  virtual int32_t GetMatchType() const = 0;
  virtual int32_t GetGameMode() const = 0;
  virtual int32_t GetInt32(const char* key) const = 0;
  virtual uint64_t GetInt64(const char* key) const = 0;
  virtual uint32_t GetUInt32(const char* key) const = 0;
  virtual uint64_t GetUID() const = 0;
};

class QRB_API COLS_NetHost : public INetHost {
 public:
  explicit COLS_NetHost(const IServerRecord* server = nullptr) : m_server(server) {}

  uint32_t GetTotalPublicSlot() const override { return Int("maxplayers"); }
  uint32_t GetFilledPrivateSlot() const override { return 0; }
  uint32_t GetOpenPublicSlot() const override { return GetTotalPublicSlot() - GetFilledPublicSlot(); }
  uint32_t GetOpenPrivateSlot() const override { return 0; }
  uint32_t GetTotalPrivateSlot() const override { return 0; }
  uint32_t GetFilledPublicSlot() const override { return Int("numplayers"); }
  uint32_t GetFilledSlot() const override { return GetFilledPublicSlot(); }
  NetAttribute GetAttribute(const char* key) const override;
  const char16_t* GetHostName(uint32_t* length) override;
  int32_t GetMatchType() const override { return 1; }
  int32_t GetGameMode() const override { return static_cast<int32_t>(Int("gametype")); }
  int32_t GetInt32(const char* key) const override { return static_cast<int32_t>(Int(key)); }
  // The key's text read as hexadecimal; 0 when missing or not a number.
  uint64_t GetInt64(const char* key) const override;
  uint32_t GetUInt32(const char* key) const override { return Int(key); }
  uint64_t GetUID() const override { return GetInt64("hostuid"); }

  bool IsGameStarted() const;
  bool IsJoinInProgressEnabled() const { return Int("joinprog") != 0; }
  bool UseStatistics() const { return Int("usestats") != 0; }
  const IServerRecord* GetServer() const { return m_server; }

  // Parses lower-case or upper-case hexadecimal (at most 16 digits, an
  // optional "0x"); false for anything else.
  static bool ParseHex64(const char* text, uint64_t* value);

 private:
  uint32_t Int(const char* key) const {
    return m_server ? static_cast<uint32_t>(m_server->GetIntValue(key, 0)) : 0u;
  }

  char16_t m_hostName[256] = {};
  bool m_nameCached = false;
  uint32_t m_nameLength = 0;
  const IServerRecord* m_server;
};

// The hosts a search found; owns them.
class QRB_API CNetHostListBase {
 public:
  CNetHostListBase() = default;
  CNetHostListBase(const CNetHostListBase&) = delete;
  CNetHostListBase& operator=(const CNetHostListBase&) = delete;
  virtual ~CNetHostListBase();

  uint32_t GetSize() const { return m_count; }
  // Null out of range.
  INetHost* GetHost(uint32_t i) const { return i < m_count ? m_hosts[i] : nullptr; }
  // Takes ownership; false (and the host deleted) when memory ran out.
  bool InsertHost(INetHost* host);
  using Compare = bool (*)(const INetHost* a, const INetHost* b);
  void Sort(Compare before);

 private:
  INetHost** m_hosts = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

// Default quick-join order: more open public slots first.
QRB_API bool MoreOpenPublicSlots(const INetHost* a, const INetHost* b);

}  // namespace NET
