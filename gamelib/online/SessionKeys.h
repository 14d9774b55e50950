// The session keys online play advertises and searches by: their names by
// key index and the one-call update of a hosted session's property.
#pragma once

#include <cstdint>

namespace NET {
class INetMatchMaker;
}

namespace ONLINE {

enum ESessionKey : int32_t {
  SESSION_KEY_STYLE = 2,
  SESSION_KEY_TRACK = 3,
  SESSION_KEY_LAPS = 4,
  SESSION_KEY_WEATHER = 7,
  SESSION_KEY_MT = 10,
  SESSION_KEY_FCKPT = 11,
  SESSION_KEY_COL = 12,
  SESSION_KEY_NRS = 13,
  SESSION_KEY_QUAL = 14,
  SESSION_KEY_CHST = 15,
};

// Null for an index that names no key.
const char* GetSessionKeyName(int32_t keyIndex);
// The track key carries the track's name, every other key the integer.
void SetSessionProperty(NET::INetMatchMaker& matchmaker, int32_t keyIndex, int32_t value);

}  // namespace ONLINE
