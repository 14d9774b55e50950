/*
 * Maps key ids to names and back, using a constant table for ids 0 to 32 and a mutex-guarded one
 * for 50 to 254. The reverse lookup goes through QrKeyName, so both directions accept the same
 * ids.
 */
#include "gamelib/onlineservices/qr/QrKeys.h"

#include "gamelib/onlineservices/util/OlsText.h"

#include <cstring>
#include <mutex>
#include <string>

namespace OnlineSvc {
namespace {

const char* const kQrFixedKeyNames[33] = {
    "",           "hostname",      "gamename",    "gamever",   "hostport",  "mapname",      "gametype",
    "gamevariant", "numplayers",   "numteams",    "maxplayers", "gamemode", "teamplay",     "fraglimit",
    "teamfraglimit", "timeelapsed", "timelimit",  "roundtime", "roundelapsed", "password",  "groupid",
    "player_",    "score_",        "skill_",      "ping_",     "team_",     "deaths_",      "pid_",
    "team_t",     "score_t",       "nn_groupid",  "country",   "region"};

struct QrCustomNames {
  std::mutex lock;
  // Fixed buffers so that a name handed out stays readable while another
  // thread registers a different id.
  char names[kQrMaxKeyId + 1][64] = {};
};

QrCustomNames& QrCustom() {
  static QrCustomNames table;
  return table;
}

}  // namespace

void QrRegisterKey(int keyId, const char* name) {
  if (keyId < kQrFirstCustomKey || keyId > kQrMaxKeyId || !name) return;
  QrCustomNames& t = QrCustom();
  std::lock_guard<std::mutex> hold(t.lock);
  // Byte 63 is never set to anything but zero, so a cut name stays terminated. strncpy zero-fills
  // the rest, leaving no tail of a longer old name.
  std::strncpy(t.names[keyId], name, sizeof(t.names[keyId]) - 1);
}

const char* QrKeyName(int keyId) {
  if (keyId >= 0 && keyId <= 32) return kQrFixedKeyNames[keyId];
  if (keyId < kQrFirstCustomKey || keyId > kQrMaxKeyId) return nullptr;
  QrCustomNames& t = QrCustom();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.names[keyId][0] ? t.names[keyId] : nullptr;
}

int QrKeyIdOf(const char* name) {
  if (!name || !*name) return -1;
  // Id 0 is skipped as the empty name, and the lowest id wins among equal names. QrKeyName locks
  // for each id; holding the non-recursive mutex around this loop would deadlock.
  for (int id = 1; id <= kQrMaxKeyId; ++id) {
    const char* n = QrKeyName(id);
    if (n && OlsEqualNoCase(n, name)) return id;
  }
  return -1;
}

void QrClearRegisteredKeys() {
  QrCustomNames& t = QrCustom();
  std::lock_guard<std::mutex> hold(t.lock);
  std::memset(t.names, 0, sizeof(t.names));
}

}  // namespace OnlineSvc
