/*
 * Builds the binary competition report in one fixed-size buffer and seals it for sending.
 * CompCreateReport sets aside the header and the blocks whose size depends on the player and team
 * counts; key entries are then appended at pos. The state moves only forward, from created to game
 * data to player data, which keeps each section contiguous. CompReportEnd writes the counts and
 * lengths gathered on the way into the header and stops further values, after which
 * CompReportFinalize can digest the bytes.
 */
#include "gamelib/onlineservices/competition/CompReport.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pl/crypto.h"

namespace OnlineSvc {
namespace {

// Most significant byte first: 0x0102 in 4 bytes becomes 00 00 01 02.
void CompPutBE(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A player takes 20 bytes of roster and 16 of authentication, and each player and team 4 bytes of
// results. With 2 players and 2 teams the sections start at 68 + 72 + 16 = 156.
size_t CompSectionsStart(const CompReport* r) {
  return kCompReportHeaderBytes + static_cast<size_t>(r->players) * 36 +
         static_cast<size_t>(r->players + r->teams) * 4;
}

int CompHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The entry's head: key id and value type; false when the report has no
// room or is not taking values.
uint8_t* CompBeginEntry(CompReport* r, uint16_t key, uint16_t type, size_t valueBytes) {
  if (!r || r->ended || (r->state != 2 && !(r->state == 3 && r->hasCurrentPlayer))) return nullptr;
  const size_t size = 4 + valueBytes;
  if (r->pos + size > kCompReportCapacity) return nullptr;
  if (r->state == 2 && r->gameKeys == 0xFFFF) return nullptr;
  // The counts are 16 bits wide in the report, so an entry that would wrap one is refused before
  // anything is written.
  if (r->state == 3 && (r->playerKeys == 0xFFFF || r->currentCount == 0xFFFF)) return nullptr;
  uint8_t* p = &r->data[r->pos];
  CompPutBE(p, key, 2);
  CompPutBE(p + 2, type, 2);
  r->pos += size;
  if (r->state == 2) {
    ++r->gameKeys;
    r->gameLength += static_cast<uint32_t>(size);
  } else {
    ++r->playerKeys;
    r->playerLength += static_cast<uint32_t>(size);
    // The player's count stands ahead of its entries, so it is rewritten in place with each one
    // added.
    CompPutBE(&r->data[r->currentCountPos], ++r->currentCount, 2);
  }
  return p + 4;
}

}  // namespace

bool CompConnectionIdBytes(const char* t, uint8_t out[16]) {
  static const int kGroups[5] = {8, 4, 4, 4, 12};
  if (!t || std::strlen(t) != 36) return false;
  // 36 characters are 32 hex digits and 4 dashes, which give 16 bytes. On a malformed text, out
  // may already be partly filled.
  size_t k = 0, o = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0 && t[k++] != '-') return false;
    for (int i = 0; i < kGroups[g]; i += 2) {
      const int hi = CompHexValue(t[k]), lo = CompHexValue(t[k + 1]);
      if (hi < 0 || lo < 0) return false;
      out[o++] = static_cast<uint8_t>(hi << 4 | lo);
      k += 2;
    }
  }
  // Text order is already the first group big-endian, the next two
  // big-endian, then the remaining eight bytes as written.
  return true;
}

int CompCreateReport(int32_t version, int players, int teams, CompReport** out) {
  if (!out || players < 0 || teams < 0 || players > 0xFFFF || teams > 0xFFFF) return kCompInvalid;
  *out = nullptr;
  auto* r = new (std::nothrow) CompReport;
  if (!r) return kCompNoMemory;
  r->players = players;
  r->teams = teams;
  // Counts within 16 bits can still be too large for the buffer: without teams, 1636 players need
  // 65508 bytes and fit, 1637 need 65548 and do not.
  if (CompSectionsStart(r) > kCompReportCapacity) {
    delete r;
    return kCompInvalid;
  }
  try {
    // Zero-filled, so a roster or result slot that is not set goes out as zeros.
    r->data.assign(kCompReportCapacity, 0);
  } catch (const std::bad_alloc&) {
    delete r;
    return kCompNoMemory;
  }
  CompPutBE(&r->data[0], 2, 4);
  CompPutBE(&r->data[4], static_cast<uint32_t>(version), 4);
  r->pos = CompSectionsStart(r);
  r->state = 1;
  *out = r;
  return kCompOk;
}

void CompDestroyReport(CompReport* r) { delete r; }

int CompReportSetPlayerData(CompReport* r, int player, const char* connectionId, int32_t teamId, int32_t result) {
  uint8_t id[16];
  if (!r || r->ended || player < 0 || player >= r->players || !CompConnectionIdBytes(connectionId, id))
    return kCompInvalid;
  // Done before any write, so a refused 65th team leaves the report's bytes as they were.
  if (std::find(r->teamIds.begin(), r->teamIds.end(), teamId) == r->teamIds.end()) {
    if (r->teamIds.size() >= 64) return kCompNoMemory;
    r->teamIds.push_back(teamId);
  }
  uint8_t* roster = &r->data[kCompReportHeaderBytes + static_cast<size_t>(player) * 20];
  std::memcpy(roster, id, 16);
  CompPutBE(roster + 16, static_cast<uint32_t>(teamId), 4);
  // Results follow the roster and authentication blocks. For player 1 of 2, the roster slot is at
  // 68 + 20 = 88 and the result at 68 + 72 + 4 = 144.
  const size_t results = kCompReportHeaderBytes + static_cast<size_t>(r->players) * 36;
  CompPutBE(&r->data[results + static_cast<size_t>(player) * 4], static_cast<uint32_t>(result), 4);
  return kCompOk;
}

int CompReportBeginGlobalData(CompReport* r) {
  if (!r || r->ended || r->state != 1) return kCompInvalid;
  r->pos = CompSectionsStart(r);
  r->state = 2;
  return kCompOk;
}

int CompReportBeginPlayerData(CompReport* r) {
  // State 1 is enough, so the game section may be left out. Values are refused until
  // CompReportBeginNewPlayer opens a player to count them for.
  if (!r || r->ended || r->state < 1) return kCompInvalid;
  r->state = 3;
  r->hasCurrentPlayer = false;
  return kCompOk;
}

int CompReportBeginNewPlayer(CompReport* r) {
  if (!r || r->ended || r->state != 3 || r->pos + 2 > kCompReportCapacity) return kCompInvalid;
  // Keeps room for this player's entry count, which CompBeginEntry fills in. The 2 bytes belong to
  // playerLength: a player with one int value takes 2 + 8 = 10.
  r->currentCountPos = r->pos;
  r->currentCount = 0;
  CompPutBE(&r->data[r->pos], 0, 2);
  r->pos += 2;
  r->playerLength += 2;
  r->hasCurrentPlayer = true;
  return kCompOk;
}

int CompReportAddIntValue(CompReport* r, uint16_t key, int32_t value) {
  uint8_t* p = CompBeginEntry(r, key, 0, 4);
  if (!p) return kCompInvalid;
  CompPutBE(p, static_cast<uint32_t>(value), 4);
  return kCompOk;
}

int CompReportAddInt64Value(CompReport* r, uint16_t key, int64_t value) {
  uint8_t* p = CompBeginEntry(r, key, 5, 8);
  if (!p) return kCompInvalid;
  CompPutBE(p, static_cast<uint64_t>(value), 8);
  return kCompOk;
}

int CompReportAddByteValue(CompReport* r, uint16_t key, uint8_t value) {
  uint8_t* p = CompBeginEntry(r, key, 2, 1);
  if (!p) return kCompInvalid;
  *p = value;
  return kCompOk;
}

int CompReportAddFloatValue(CompReport* r, uint16_t key, float value) {
  uint8_t* p = CompBeginEntry(r, key, 4, 4);
  if (!p) return kCompInvalid;
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // Unlike the integer values, 1.0f (0x3F800000) is stored as 00 00 80 3F.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));  // least significant first
  return kCompOk;
}

int CompReportAddStringValue(CompReport* r, uint16_t key, const char* value) {
  if (!value) return kCompInvalid;
  const size_t n = std::min(std::strlen(value), kCompReportMaxString);
  // The terminator is not stored: "abc" takes 4 + 1 + 3 = 8 bytes.
  uint8_t* p = CompBeginEntry(r, key, 3, 1 + n);
  if (!p) return kCompInvalid;
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, value, n);
  return kCompOk;
}

int CompReportEnd(CompReport* r, bool authoritative, uint32_t status) {
  if (!r || r->ended) return kCompInvalid;
  uint8_t* h = r->data.data();
  // Bytes 8 to 23 are left to the digest. For 2 players and 2 teams the three fixed block lengths
  // come out as 40, 32 and 16.
  CompPutBE(h + 24, status, 4);
  CompPutBE(h + 28, authoritative ? 1 : 0, 4);
  CompPutBE(h + 32, static_cast<uint32_t>(r->players), 2);
  CompPutBE(h + 34, static_cast<uint32_t>(r->teams), 2);
  CompPutBE(h + 36, r->gameKeys, 2);
  CompPutBE(h + 38, r->playerKeys, 2);
  CompPutBE(h + 40, r->teamKeys, 2);
  CompPutBE(h + 44, static_cast<uint32_t>(r->players) * 20, 4);
  CompPutBE(h + 48, static_cast<uint32_t>(r->players) * 16, 4);
  CompPutBE(h + 52, static_cast<uint32_t>(r->players + r->teams) * 4, 4);
  CompPutBE(h + 56, r->gameLength, 4);
  CompPutBE(h + 60, r->playerLength, 4);
  CompPutBE(h + 64, r->teamLength, 4);
  r->ended = true;
  return kCompOk;
}

const uint8_t* CompReportFinalize(CompReport* r, size_t* length) {
  if (!r || !r->ended) return nullptr;
  // The digest covers its own field as zeros, so finalizing again gives the same result. The
  // pointer returned is into the report's buffer and ends with CompDestroyReport.
  std::memset(&r->data[8], 0, 16);
  uint8_t digest[16];
  pl::Md5(r->data.data(), r->pos, digest);
  std::memcpy(&r->data[8], digest, 16);
  *length = r->pos;
  return r->data.data();
}

}  // namespace OnlineSvc
