// A leaderboard reader for tests: it keeps each read request and answers
// only when the test says, with a table the test builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/CNetStatsManagerBase.h"

namespace ONLINE {
namespace test {

class FakeStatsReader : public NET::CNetStatsManagerBase {
 public:
  void Read(const NET::CLeaderboardReadFmt& format, NET::CStatsCallbackHandler* handler) override {
    SetHandler(handler);
    reads.push_back(format);
  }
  void Update(float) override {}
  void Answer(const NET::CStatsTable& table) { CallReadResult(0, &table, 1); }
  void Fail() { CallReadResult(-1, nullptr, 0); }

  std::vector<NET::CLeaderboardReadFmt> reads;
};

// A leaderboard table: rows ranked from firstRank, each with a rating and
// a games count; total: the records matching in all.
inline NET::CStatsTable MakeBoard(uint32_t firstRank, const std::vector<std::pair<uint64_t, int32_t>>& rows,
                                  uint32_t total) {
  NET::CStatsTable t;
  t.SetNumFields(rows.empty() ? 0 : 2);
  t.SetTotalRows(total);
  uint32_t rank = firstRank;
  for (const auto& r : rows) {
    NET::CStatsRow row;
    row.ownerId = r.first;
    row.rowNumber = rank++;
    const std::u16string nick = u"Rider" + std::u16string(1, static_cast<char16_t>(u'A' + (r.first % 26)));
    for (size_t i = 0; i < nick.size() && i < NET::CStatsRow::NICK_UNITS; ++i) row.nick[i] = nick[i];
    row.fields.resize(2);
    row.fields[0].SetInt(r.second);
    row.fields[1].SetInt(3);
    t.Rows().push_back(row);
  }
  return t;
}

}  // namespace test
}  // namespace ONLINE
