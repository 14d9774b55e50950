/*
 * Keeps a peer's IPv4 address and port in network byte order behind accessors that speak host
 * order, and decides whether two addresses mean the same peer. The machine's own address comes
 * from an override if one is set, else from a scan of the system's address list.
 */
#include "gamelib/net/transport/UGNetAddress.h"

#include <cstdio>

namespace NET {
namespace {
uint32_t g_localOverride = 0;
}

UGNetAddress::UGNetAddress(uint32_t ipv4, uint16_t port) { Set(ipv4, port); }

UGNetAddress::UGNetAddress(const pl::SockAddrIn& address) { SetAddress(address); }

void UGNetAddress::SetAddress(const pl::SockAddrIn& address) {
  m_addr = address;
  // The padding is cleared whatever the caller's structure held there; the machine id is left as
  // it was.
  for (uint8_t& z : m_addr.zero) z = 0;
}

void UGNetAddress::SetIP(uint32_t ipv4) { m_addr.addr = pl::HostToNet32(ipv4); }
void UGNetAddress::SetPort(uint16_t port) { m_addr.port = pl::HostToNet16(port); }

void UGNetAddress::Set(uint32_t ipv4, uint16_t port) {
  m_addr.family = pl::kAfInet;
  SetIP(ipv4);
  SetPort(port);
}

uint32_t UGNetAddress::GetIP() const { return pl::NetToHost32(m_addr.addr); }
uint16_t UGNetAddress::GetPort() const { return pl::NetToHost16(m_addr.port); }

const char* UGNetAddress::ToString() const {
  static char text[32];
  const uint32_t ip = GetIP();
  std::snprintf(text, sizeof(text), "%d.%d.%d.%d:%d", static_cast<int>(ip >> 24), static_cast<int>((ip >> 16) & 0xFF),
                static_cast<int>((ip >> 8) & 0xFF), static_cast<int>(ip & 0xFF), static_cast<int>(GetPort()));
  return text;
}

const UGNetAddress& UGNetAddress::GetEmptyAddress() {
  static const UGNetAddress empty;
  return empty;
}

uint32_t UGNetAddress::PickLocalAddress(const uint32_t* addresses, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (addresses[i] != 0x7F000001u) return addresses[i];
  }
  return 0;
}

uint32_t UGNetAddress::GetLocalAddress() {
  if (g_localOverride) return g_localOverride;
  uint32_t list[32];
  const size_t n = pl::LocalIPv4Addresses(list, 32);
  return PickLocalAddress(list, static_cast<uint32_t>(n));
}

void UGNetAddress::OverrideLocalAddress(uint32_t ipv4) { g_localOverride = ipv4; }

bool SameAddress(const UGNetAddress& a, const UGNetAddress& b) {
  const pl::SockAddrIn* x = a.GetSockAddressInP();
  const pl::SockAddrIn* y = b.GetSockAddressInP();
  // The stored value is in network order, but all ones reads the same in both orders, so no
  // conversion is needed.
  if (x->addr == AbstractNetAddress::NET_ADDRESS_CHECK_ONLY_GUID ||
      y->addr == AbstractNetAddress::NET_ADDRESS_CHECK_ONLY_GUID) {
    return a.GetUID() == b.GetUID();
  }
  return x->addr == y->addr && x->family == y->family && x->port == y->port;
}

}  // namespace NET
