// The key-name table shared by query reporting, the server browser and its
// direct queries: key ids are bytes, 1..32 carry fixed names, 50..254 are
// registered by the game, 0 is the empty name and every other id has none.
#pragma once
#include <cstdint>

namespace OnlineSvc {

enum QrKeyId : int {
  kQrKeyHostname = 1,
  kQrKeyGamename = 2,
  kQrKeyGamever = 3,
  kQrKeyHostport = 4,
  kQrKeyMapname = 5,
  kQrKeyGametype = 6,
  kQrKeyGamevariant = 7,
  kQrKeyNumplayers = 8,
  kQrKeyNumteams = 9,
  kQrKeyMaxplayers = 10,
  kQrKeyGamemode = 11,
  kQrKeyPassword = 19,
  kQrKeyCountry = 31,
  kQrKeyRegion = 32,
  kQrFirstCustomKey = 50,
  kQrMaxKeyId = 254,
};

// Stores the name for ids 50..254 (at most 63 characters kept); other ids
// are ignored. Safe from any thread.
void QrRegisterKey(int keyId, const char* name);
// The name of an id, or null when it has none. The text stays valid until
// the id is registered again.
const char* QrKeyName(int keyId);
// The id of a name (compared without regard to case), or -1.
int QrKeyIdOf(const char* name);
// Forgets every registered name (for tests).
void QrClearRegisteredKeys();

}  // namespace OnlineSvc
