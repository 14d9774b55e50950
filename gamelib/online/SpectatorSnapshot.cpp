/*
 * Packs race standings into a bit stream and unpacks them again. Write and Read must keep the same
 * field order and widths, and ENTRY_BITS must equal their sum, since both size their batches with
 * it.
 */
#include "gamelib/online/SpectatorSnapshot.h"

#include <algorithm>

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/BitStreamBatch.h"

namespace ONLINE {

bool SpectatorSnapshot::Write(NET::BitStream& s) const {
  const uint8_t count = std::min(m_uCount, MAX_ENTRIES);
  {
    // Two entries take 16 + 2 * 116 = 248 bits, or 31 bytes. The inner scope ends the batch before
    // the stream itself is aligned below.
    NET::BitWriteBatch w(s, 16 + count * ENTRY_BITS);
    w.UInt8(m_uKind);
    w.UInt8(count);
    for (uint8_t i = 0; i < count; ++i) {
      const RaceStandingEntry& e = m_aEntries[i];
      w.UInt64(e.m_uPlayerId);
      w.UInt8(e.m_uLapsToGo);
      w.UInt8(e.m_uPosition);
      w.Real(e.m_fRaceValue);
      w.Bit(e.m_auBytes[0] != 0);
      w.Bit(e.m_auBytes[1] != 0);
      w.Bit(e.m_abFlags[0]);
      w.Bit(e.m_abFlags[1]);
    }
    if (!w.Ok()) return false;
  }
  s.AlignByte();
  return !s.HasWriteError();
}

bool SpectatorSnapshot::Read(NET::BitStream& s) {
  if (s.GetByteSize() < 2) return false;
  // Decoding goes into a local copy, so a refused message leaves the current standings as they
  // were.
  SpectatorSnapshot read;
  {
    NET::BitReadBatch head(s, 16);
    read.m_uKind = head.UInt8();
    read.m_uCount = head.UInt8();
    if (!head.Ok()) return false;
  }
  // The record has room for 16 entries: a larger count is refused whole.
  if (read.m_uCount > MAX_ENTRIES) return false;
  {
    NET::BitReadBatch r(s, read.m_uCount * ENTRY_BITS);
    if (read.m_uCount && !r.Ok()) return false;
    for (uint8_t i = 0; i < read.m_uCount; ++i) {
      RaceStandingEntry& e = read.m_aEntries[i];
      e.m_uPlayerId = r.UInt64();
      e.m_uLapsToGo = r.UInt8();
      e.m_uPosition = r.UInt8();
      e.m_fRaceValue = r.Real();
      e.m_auBytes[0] = r.Bit() ? 1 : 0;
      e.m_auBytes[1] = r.Bit() ? 1 : 0;
      e.m_abFlags[0] = r.Bit();
      e.m_abFlags[1] = r.Bit();
      // This flag is not part of the message; it marks entries that were filled from the network.
      e.m_bReceived = true;
    }
    if (read.m_uCount && !r.Ok()) return false;
  }
  *this = read;
  return true;
}

}  // namespace ONLINE
