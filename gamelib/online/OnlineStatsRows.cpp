/*
 * Turns a table read from the service into typed rows and finds them again by leaderboard position
 * or by player. Parse appends a row, lets the row type decode its own value, and takes the row
 * back if that fails. The first row kept by an unlisted read sets m_uRankOffset, which HasRow and
 * GetRow use to map a position in the whole leaderboard to a loaded row. Each Parse replaces the
 * previous rows, so row pointers must not be kept across it.
 */
#include "gamelib/online/OnlineStatsRows.h"

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"

namespace ONLINE {

bool OnlineTimeStatsRow::ParseValue(const NET::CStatsRow& row, uint32_t column) {
  const NET::CStatField* field = row.GetField(column);
  if (!field || !field->IsValid()) return false;
  uint64_t v = 0;
  switch (field->GetType()) {
    case NET::NetAttribute::INT32:
    case NET::NetAttribute::VALUE32:
      // Widened through int64_t so that a negative 32-bit value keeps its sign in the shift below.
      v = static_cast<uint64_t>(static_cast<int64_t>(field->GetInt()));
      break;
    case NET::NetAttribute::INT64:
      v = static_cast<uint64_t>(field->GetInt64());
      break;
    default:
      return false;
  }
  // 296550498 is 9050 * 32768 + 3 * 32 + 2: a time of 90.5 seconds, rider 3 and small value 2.
  m_fTime = static_cast<float>(static_cast<int64_t>(v) >> 15) / 100.0f;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const uint32_t rider = static_cast<uint32_t>(v >> 5) & 31u;
  m_poRider = db && db->m_poPilots ? db->m_poPilots->GetItem(rider) : nullptr;
  m_uSmall = static_cast<uint8_t>(v & 31u);
  return true;
}

bool OnlineValueStatsRow::ParseValue(const NET::CStatsRow& row, uint32_t column) {
  const NET::CStatField* field = row.GetField(column);
  if (!field || !field->IsValid()) return false;
  switch (field->GetType()) {
    case NET::NetAttribute::INT32:
    case NET::NetAttribute::VALUE32:
      m_iValue = field->GetInt();
      return true;
    case NET::NetAttribute::INT64: {
      const int64_t v = field->GetInt64();
      // A value that does not fit 32 bits is refused rather than cut, since a cut one would pass
      // for a real rating.
      if (v < INT32_MIN || v > INT32_MAX) return false;
      m_iValue = static_cast<int32_t>(v);
      return true;
    }
    default:
      return false;
  }
}

void OnlineGameStatsContainerBase::Clear() {
  m_uTotal = 0;
  m_uRankOffset = 0;
}

void OnlineGameStatsContainerBase::Parse(const NET::CStatsTable& table, bool listed, uint32_t column) {
  Clear();
  bool first = true;
  // The limit is on rows kept, not rows looked at, so dropped rows use up no capacity.
  for (uint32_t r = 0; r < table.GetNumRows() && GetLoadedCount() < kCapacity; ++r) {
    const NET::CStatsRow* source = table.GetRow(r);
    if (!source) continue;
    OnlineStatsRowBase* row = Append();
    row->m_uOwnerId = source->ownerId;
    size_t n = 0;
    while (n < NET::CStatsRow::NICK_UNITS && source->nick[n]) ++n;
    row->m_oNick.assign(source->nick, n);
    // Ranks from the service are bounded to the leaderboard's last row.
    row->m_iRank = source->rowNumber > 999999u ? 999999 : static_cast<int32_t>(source->rowNumber);
    row->m_bValid = row->ParseValue(*source, column);
    if (!row->m_bValid && !m_bKeepInvalid) {
      DropLast();
      continue;
    }
    // Ranks count from 1 and positions from 0: a first rank of 41 gives offset 40. Rank 0 gives
    // offset 0 instead of wrapping round.
    if (!listed && first) m_uRankOffset = row->m_iRank > 0 ? static_cast<uint32_t>(row->m_iRank - 1) : 0;
    first = false;
  }
  m_uTotal = listed ? GetLoadedCount() : table.GetTotalRows();
}

bool OnlineGameStatsContainerBase::HasRow(uint32_t index) const {
  const uint32_t loaded = GetLoadedCount();
  // With offset 40 and 10 rows loaded, positions 40 to 49 pass, as long as they are below the
  // total. The lower bound is tested before the subtraction, which is unsigned and would wrap.
  return loaded > 0 && index < m_uTotal && index >= m_uRankOffset && index - m_uRankOffset < loaded;
}

const OnlineStatsRowBase* OnlineGameStatsContainerBase::GetRow(uint32_t index) const {
  return HasRow(index) ? At(index - m_uRankOffset) : nullptr;
}

const OnlineStatsRowBase* OnlineGameStatsContainerBase::FindRow(uint64_t ownerId) const {
  const int32_t i = FindRowIndex(ownerId);
  return i >= 0 ? At(static_cast<uint32_t>(i)) : nullptr;
}

int32_t OnlineGameStatsContainerBase::FindRowIndex(uint64_t ownerId) const {
  for (uint32_t i = 0; i < GetLoadedCount(); ++i)
    if (At(i)->m_uOwnerId == ownerId) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace ONLINE
