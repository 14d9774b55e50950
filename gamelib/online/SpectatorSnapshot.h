// ONLINE::SpectatorSnapshot: the race standings the host sends to the
// players who watch a running race from the lobby (message "]"): a kind
// byte, a count byte and up to 16 standing entries of 116 bits each, with
// no alignment between fields; the message ends on a whole byte.
#pragma once

#include <cstdint>

namespace NET {
class BitStream;
}

namespace ONLINE {

struct RaceStandingEntry {
  uint64_t m_uPlayerId = 0;
  uint8_t m_uLapsToGo = 0;
  uint8_t m_uPosition = 255;  // 255: no standing
  float m_fRaceValue = 0.0f;
  uint8_t m_auBytes[2] = {};  // only zero or non-zero travels
  bool m_abFlags[2] = {};
  bool m_bReceived = false;
  bool operator<(const RaceStandingEntry& o) const { return m_uPosition < o.m_uPosition; }
};

struct SpectatorSnapshot {
  static constexpr uint8_t KIND = ']';
  static constexpr uint8_t MAX_ENTRIES = 16;
  static constexpr uint32_t ENTRY_BITS = 64 + 8 + 8 + 32 + 4;

  uint8_t m_uKind = KIND;
  uint8_t m_uCount = 0;
  RaceStandingEntry m_aEntries[MAX_ENTRIES];

  bool Write(NET::BitStream& s) const;
  // False, with nothing stored, for a stream shorter than two bytes, a
  // count above 16 or entries cut short.
  bool Read(NET::BitStream& s);
};

}  // namespace ONLINE
