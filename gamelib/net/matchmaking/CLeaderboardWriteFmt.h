// NET::CLeaderboardWriteFmt: statistics to report after a race for one
// table: per row a player's identity (profile id, game result, nick) and
// up to 16 fields.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/CStatField.h"

namespace NET {

class QRB_API COLS_WriteStatsData {
 public:
  static constexpr uint32_t NICK_UNITS = 32;
  uint64_t guid = 0;
  COLS_NetPlayer::eGAMERESULT gameResult = COLS_NetPlayer::RESULT_DRAW;
  char16_t nick[NICK_UNITS + 1] = {};
  void SetNick(const char16_t* text) {
    uint32_t n = 0;
    for (; text && n < NICK_UNITS && text[n]; ++n) nick[n] = text[n];
    for (uint32_t i = n; i <= NICK_UNITS; ++i) nick[i] = 0;
  }
};

class QRB_API CLeaderboardWriteFmt {
 public:
  static constexpr uint32_t MAX_FIELDS = 16;
  struct SWriteStatsRow {
    COLS_WriteStatsData player;
    CStatField fields[MAX_FIELDS];
  };

  int32_t m_tableId = -1;
  uint32_t m_fieldsPerRow = 0;

  // Copies the identity and the first fields-per-row fields.
  void AddRecord(const COLS_WriteStatsData& player, const CStatField* fields) {
    SWriteStatsRow row;
    row.player = player;
    for (uint32_t i = 0; fields && i < m_fieldsPerRow && i < MAX_FIELDS; ++i) row.fields[i] = fields[i];
    m_rows.push_back(row);
  }
  void ClearRecords() { m_rows.clear(); }
  uint32_t GetNumRows() const { return static_cast<uint32_t>(m_rows.size()); }
  const COLS_WriteStatsData* GetPlayerAt(uint32_t i) const { return i < m_rows.size() ? &m_rows[i].player : nullptr; }
  const CStatField* GetStatFieldsAt(uint32_t i) const { return i < m_rows.size() ? m_rows[i].fields : nullptr; }

 private:
  std::vector<SWriteStatsRow> m_rows;
};

}  // namespace NET
