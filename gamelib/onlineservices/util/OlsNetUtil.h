// Small network helpers of the online-service modules: the machine's local
// address, socket readiness and mode, and host-name resolution on a helper
// thread so that the worker thread never blocks on a name server.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pl/net.h"

namespace OnlineSvc {

// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 (host order).
bool IsPrivateAddress(uint32_t address);
// Of the given addresses (host order): the first private one that is not
// 127.0.0.1; else the last that is not 127.0.0.1; else 0.
uint32_t PickLocalAddress(const uint32_t* addresses, size_t count);
// The same over the machine's own addresses (the advertised address when
// one is set).
uint32_t GetLocalAddress();
// The machine's own addresses without loopback (host order), or only the
// advertised address when one is set; answers how many were stored.
size_t GetLocalAddresses(uint32_t* out, size_t capacity);
// An address (host order) the game advertises in place of its own, so that
// copies on one machine can advertise 127.0.0.1; 0 clears it.
void SetAdvertisedAddress(uint32_t address);

bool SocketCanRead(pl::Socket s);
bool SocketCanWrite(pl::Socket s);
bool SocketSetBlocking(pl::Socket s, bool blocking);
bool SocketSetReceiveBuffer(pl::Socket s, int size);

// A resolution job. A cancelled job is detached: its thread finishes on its
// own and the job is freed by whichever side is last.
struct ResolveJob;
// 0 with *job set, or -1 (no memory, no thread).
int ResolveHostStart(const char* name, ResolveJob** job);
// 0 while running; else the address in host order (0xFFFFFFFF when the
// name did not resolve), and the job is freed.
uint32_t ResolveHostPoll(ResolveJob* job);
void ResolveHostCancel(ResolveJob* job);

}  // namespace OnlineSvc
