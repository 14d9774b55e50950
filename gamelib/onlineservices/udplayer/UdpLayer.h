// The shared UDP layer: one PT2 socket for several users of the process.
// Each user registers a named channel; a connection to a remote peer is
// made once per address and shared by the channels that use it; every
// message carries the channel's 16-byte zero-padded name in front so the
// receiving layer hands it to the right channel. Traffic that names no
// channel goes to the application callbacks given at start.
//
// Process-wide and polled (UdpLayerPoll) from the online-service worker
// thread only; no locks. Addresses and ports are in host order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gamelib/onlineservices/pt2/Pt2.h"

namespace OnlineSvc {

enum UdpLayerResult : int {
  kUdpSuccess = 0,
  kUdpOutOfMemory = 1,
  kUdpNotInitialised = 3,  // or the socket failed
  kUdpNoConnection = 4,
  kUdpAlreadyConnected = 5,
  kUdpSendFailed = 8,
  kUdpBadArgument = 10,
  kUdpBufferFull = 12,
};

constexpr size_t kUdpChannelNameSize = 16;

struct UdpChannelHandlers {
  std::function<void(uint32_t ip, uint16_t port, int result)> connected;
  std::function<void(uint32_t ip, uint16_t port, const uint8_t* data, int length, bool reliable)> received;
  std::function<void(uint32_t ip, uint16_t port, int reason)> closed;
  std::function<void(uint32_t ip, uint16_t port, int latencyMs)> ping;
};

struct UdpAppCallbacks : UdpChannelHandlers {
  // A connection attempt that names no channel: true accepts it.
  std::function<bool(uint32_t ip, uint16_t port, const uint8_t* message, int length)> connectAttempt;
};

// Starts the layer's PT2 socket on the port of this machine (any address).
int UdpLayerInit(uint16_t port, int incomingSize, int outgoingSize, UdpAppCallbacks callbacks);
bool UdpLayerIsInitialised();
uint16_t UdpLayerGetLocalPort();
void UdpLayerShutdown();
bool UdpLayerIsUnused();
bool UdpLayerHasNoCallbacks();

int UdpLayerAddChannel(const char* name, UdpChannelHandlers handlers);
int UdpLayerRemoveChannel(const char* name);

int UdpLayerConnectPeer(uint32_t ip, uint16_t port, const char* channel, uint32_t timeoutMs);
int UdpLayerSend(uint32_t ip, uint16_t port, const char* channel, const void* data, int length, bool reliable);
// PT2's public state of the connection to the peer; kPT2Closed when unknown.
int UdpLayerPeerState(uint32_t ip, uint16_t port);
int UdpLayerFreeSpace(uint32_t ip, uint16_t port);
// Soft-closes the connection to the peer (all channels lose it).
int UdpLayerClosePeer(uint32_t ip, uint16_t port);
void UdpLayerPoll();

// The layer's socket, for tests that shape its traffic.
PT2Socket* UdpLayerSocketForTests();

}  // namespace OnlineSvc
