// Peer addresses: an IPv4 socket address plus the 64-bit machine id that
// names a machine across the network.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "pl/net.h"

namespace NET {

class QRB_API AbstractNetAddress {
 public:
  // An IPv4 address of all ones makes matching compare machine ids only.
  static constexpr uint32_t NET_ADDRESS_CHECK_ONLY_GUID = 0xFFFFFFFFu;

  virtual ~AbstractNetAddress() = default;
  virtual uint16_t GetPort() const = 0;
  uint64_t GetUID() const { return m_uid; }
  void SetUID(uint64_t uid) { m_uid = uid; }

 protected:
  uint64_t m_uid = 0;
};

class QRB_API UGNetAddress : public AbstractNetAddress {
 public:
  UGNetAddress() = default;
  // Both in host order; machine id 0.
  UGNetAddress(uint32_t ipv4, uint16_t port);
  explicit UGNetAddress(const pl::SockAddrIn& address);

  void SetAddress(const pl::SockAddrIn& address);
  void SetIP(uint32_t ipv4);
  void SetPort(uint16_t port);
  void Set(uint32_t ipv4, uint16_t port);
  uint32_t GetIP() const;
  uint16_t GetPort() const override;
  bool IsInaddrAny() const { return m_addr.addr == 0; }
  const pl::SockAddrIn* GetSockAddressInP() const { return &m_addr; }
  uint16_t GetFamily() const { return m_addr.family; }

  // "a.b.c.d:port" in a shared buffer that the next call overwrites.
  const char* ToString() const;

  static const UGNetAddress& GetEmptyAddress();
  // The machine's own IPv4 address (host order): the first of its
  // addresses that is not 127.0.0.1; 0 when there is none.
  static uint32_t GetLocalAddress();
  // The rule above over a given list.
  static uint32_t PickLocalAddress(const uint32_t* addresses, uint32_t count);
  // Makes GetLocalAddress answer this address (tests keep their transports
  // on loopback this way); 0 restores the real lookup.
  static void OverrideLocalAddress(uint32_t ipv4);

 private:
  pl::SockAddrIn m_addr;
};

// Address matching: an address of all ones on either side compares machine
// ids; otherwise IPv4 address, family and port must be equal.
QRB_API bool SameAddress(const UGNetAddress& a, const UGNetAddress& b);

}  // namespace NET
