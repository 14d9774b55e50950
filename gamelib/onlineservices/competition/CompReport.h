// The competition report: the binary record of one online race that each
// player submits to the competition service. A 68-byte header (counts and
// section lengths big-endian, an MD5 digest of the whole report), then the
// roster, authentication, results, game, player and team sections. Built
// step by step: players, then the game's keys, then each player's keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OnlineSvc {

constexpr size_t kCompReportCapacity = 65536;
constexpr size_t kCompReportHeaderBytes = 68;
constexpr size_t kCompReportMaxString = 126;  // one length byte always holds

enum CompReportCode : int { kCompOk = 0, kCompInvalid = 2, kCompNoMemory = 5 };

struct CompReport {
  std::vector<uint8_t> data;  // kCompReportCapacity bytes
  size_t pos = 0;
  int state = 0;  // 1 created, 2 game data, 3 player data
  int players = 0, teams = 0;
  uint16_t gameKeys = 0, playerKeys = 0, teamKeys = 0;
  uint32_t gameLength = 0, playerLength = 0, teamLength = 0;
  size_t currentCountPos = 0;
  uint16_t currentCount = 0;
  bool hasCurrentPlayer = false;
  std::vector<int32_t> teamIds;  // at most 64
  bool ended = false;
};

int CompCreateReport(int32_t reportVersion, int players, int teams, CompReport** out);
void CompDestroyReport(CompReport* report);
// connectionId: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; 2 when malformed or
// the index is out of range, 5 for a 65th distinct team id.
int CompReportSetPlayerData(CompReport* r, int player, const char* connectionId, int32_t teamId, int32_t result);
int CompReportBeginGlobalData(CompReport* r);
int CompReportBeginPlayerData(CompReport* r);
int CompReportBeginNewPlayer(CompReport* r);
int CompReportAddIntValue(CompReport* r, uint16_t key, int32_t value);
int CompReportAddInt64Value(CompReport* r, uint16_t key, int64_t value);
int CompReportAddByteValue(CompReport* r, uint16_t key, uint8_t value);
int CompReportAddFloatValue(CompReport* r, uint16_t key, float value);
// Text past 126 characters is cut, so its one-byte length prefix holds.
int CompReportAddStringValue(CompReport* r, uint16_t key, const char* value);
int CompReportEnd(CompReport* r, bool authoritative, uint32_t status);
// Zeroes the digest field and stores the MD5 of the report's bytes there;
// answers the bytes to submit.
const uint8_t* CompReportFinalize(CompReport* r, size_t* length);

// A connection id text as its 16 roster bytes; false when malformed.
bool CompConnectionIdBytes(const char* text, uint8_t out[16]);

}  // namespace OnlineSvc
