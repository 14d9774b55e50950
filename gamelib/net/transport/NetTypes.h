// Result codes, states and small enumerations of the transport. The numeric
// values travel on the wire or are stored by callers, so they are fixed.
#pragma once

#include <cstdint>

namespace NET {

enum ENetworkResult : uint32_t {
  NET_RESULT_FAILED = 0,
  NET_RESULT_DONE = 1,
  NET_RESULT_IN_PROGRESS = 2,
};

// Combines the results of several connections: any failure fails, else any
// operation in progress keeps the whole in progress.
inline ENetworkResult CombineResults(ENetworkResult a, ENetworkResult b) {
  if (a == NET_RESULT_FAILED || b == NET_RESULT_FAILED) return NET_RESULT_FAILED;
  if (a == NET_RESULT_IN_PROGRESS || b == NET_RESULT_IN_PROGRESS) return NET_RESULT_IN_PROGRESS;
  return NET_RESULT_DONE;
}

enum ENetworkState : uint32_t {
  NET_STATE_ERROR = 0,
  NET_STATE_UNINITIALIZED = 1,
  NET_STATE_INITIALIZED = 2,
  NET_STATE_CLOSING = 3,
  NET_STATE_OPEN = 4,
};

enum ENetworkError : uint32_t {
  NET_ERROR_NONE = 0,
  NET_ERROR_CLOSE_FAILED = 4,
  NET_ERROR_NO_SUCH_PEER = 5,
  NET_ERROR_TABLE_FULL = 6,
  NET_ERROR_HANDLE_DATAGRAM = 11,
  NET_ERROR_RECEIVE = 16,
  NET_ERROR_SEND = 17,
  NET_ERROR_WRONG_STATE = 19,
};

enum EConnectionState : uint32_t {
  CONNECTION_STATE_INVALID = 0,
  CONNECTION_STATE_DISCONNECTED = 1,
  CONNECTION_STATE_CONNECTING = 2,
  CONNECTION_STATE_CONNECTED = 3,
  CONNECTION_STATE_DISCONNECTING = 4,
};

// 0 asks the application to decide; the others are refusal reasons.
enum EConnectionResult : uint32_t {
  CONNECTION_RESULT_DECIDE = 0,
  CONNECTION_RESULT_NOT_OPEN = 1,
  CONNECTION_RESULT_2 = 2,
  CONNECTION_RESULT_TABLE_FULL = 3,
  CONNECTION_RESULT_4 = 4,
  CONNECTION_RESULT_REFUSED = 5,
  CONNECTION_RESULT_6 = 6,
};

enum EDisconnectionReason : uint32_t {
  DISCONNECTION_TIMEOUT = 0,
  DISCONNECTION_CLOSED = 1,
  DISCONNECTION_SOCKET_ERROR = 2,
};

enum ENetMessageType : uint32_t {
  NET_MSG_USER = 0,            // from the sending machine
  NET_MSG_USER_FORWARD = 1,    // the receiver forwards it to the machine in the header
  NET_MSG_USER_BROADCAST = 2,  // delivered locally and forwarded to every other machine
  NET_MSG_USER_RELAYED = 3,    // forwarded on behalf of the machine in the header
  NET_MSG_CONNECTION = 4,
  NET_MSG_ACK = 5,
  NET_MSG_PING = 6,
  NET_MSG_LAN_DISCOVERY = 7,
  NET_MSG_CLOSE = 8,
  NET_MSG_UNASSIGNED = 9,
  NET_MSG_STATISTICS = 10,
  NET_MSG_NONE = 11,
};

// Connection-control sub-codes (first payload byte of a type-4 message);
// 0..6 are refusals carrying the EConnectionResult reason.
enum EConnectionControl : uint8_t {
  CONTROL_REQUEST_INITIAL = 7,
  CONTROL_ACK_REQUEST_INITIAL = 8,
  CONTROL_REQUEST_CONNECTION = 9,
  CONTROL_CONNECTION_ACCEPTED = 10,
  CONTROL_NONE = 11,  // no handshake step pending (established)
};

enum EPacketPriority : uint32_t {
  PRIORITY_HIGH = 0,
  PRIORITY_MEDIUM = 1,
  PRIORITY_LOW = 2,
  PRIORITY_CHANNEL_DEFAULT = 4,
};

enum ESendFlags : uint32_t {
  SEND_FLAGS_NONE = 0,
  SEND_FLAGS_IMMEDIATE = 1,
  SEND_FLAGS_NOT_DROPPABLE = 2,
  SEND_FLAGS_CHANNEL_DEFAULT = 4,
};

enum EChannelFlag : uint32_t {
  CHANNEL_UNRELIABLE = 0,
  CHANNEL_RELIABLE = 1,
  CHANNEL_SEQUENTIAL = 2,
  CHANNEL_ORDERED = 3,
};

using EChannelType = uint32_t;

enum ENetCloseType : uint8_t {
  CLOSE_IMMEDIATE = 0,
  CLOSE_REQUEST = 1,
  CLOSE_ACK = 2,
};

enum ENetMessageHandleResult : uint32_t {
  MSG_HANDLE_REJECTED = 0,
  MSG_HANDLE_DUPLICATE = 1,
  MSG_HANDLE_ACCEPTED = 2,
};

}  // namespace NET
