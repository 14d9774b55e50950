// The settings of one channel as the application declares them at start:
// its id, delivery rule (unreliable, reliable, sequential, ordered),
// priority and send flags, with the predicates that find an entry in a
// list of them by id or by type.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetTypes.h"

namespace NET {

struct QRB_API NetChannelSettings {
  static constexpr uint32_t INVALID_CHANNEL_ID = 0xFFFFFFFFu;

  NetChannelSettings() = default;
  NetChannelSettings(uint32_t id, EChannelFlag flag, EPacketPriority priority = PRIORITY_MEDIUM,
                     ESendFlags sendFlags = SEND_FLAGS_NONE, EChannelType type = 0)
      : m_priority(priority), m_sendFlags(sendFlags), m_id(id), m_channelType(type), m_channelFlag(flag) {}

  bool IsReliable() const { return m_channelFlag == CHANNEL_RELIABLE || m_channelFlag == CHANNEL_ORDERED; }

  EPacketPriority m_priority = PRIORITY_MEDIUM;
  ESendFlags m_sendFlags = SEND_FLAGS_NONE;
  uint32_t m_id = INVALID_CHANNEL_ID;
  EChannelType m_channelType = 0;
  EChannelFlag m_channelFlag = CHANNEL_UNRELIABLE;
};

struct SameChannelID {
  uint32_t id;
  bool operator()(const NetChannelSettings& s) const { return s.m_id == id; }
};
struct SameChannelType {
  EChannelType type;
  bool operator()(const NetChannelSettings& s) const { return s.m_channelType == type; }
};

}  // namespace NET
