// Buddy traffic from the connection manager: the buddy and block lists,
// buddy status, buddy messages by type and profile information answers.
// Every value is cut to its field's limit; a message that lacks a required
// key is a parse error, fatal to the connection.
#include <cstdlib>
#include <cstring>

#include "gamelib/onlineservices/presence/PresenceConnectionData.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/time.h"

namespace OnlineSvc {

namespace {

// Values of the "bm" key, which select how the "msg" text is read.
enum PrsBuddyMessageType : int {
  kPrsBmText = 1,
  kPrsBmRequest = 2,
  kPrsBmAuth = 4,
  kPrsBmUtm = 5,
  kPrsBmRevoke = 6,
  kPrsBmStatus = 100,
  kPrsBmInvite = 101,
  kPrsBmPing = 102,
  kPrsBmPong = 103,
};

// Queues a fatal error; the connection is closed later by the pass that called the parser, not in
// here.
void PrsParseError(PrsConnection* c, const char* text = "Parse Error.") {
  PrsQueueError(c, kPrsNetworkError, kPrsErrParse, text, true);
}

// Dotted or decimal address text into network order; 0 when it reads as neither.
uint32_t PrsAddressValue(const std::string& v) {
  uint32_t parts[4] = {};
  int count = 0;
  uint64_t cur = 0;
  bool digit = false;
  for (char ch : v) {
    if (ch >= '0' && ch <= '9') {
      cur = cur * 10 + static_cast<uint64_t>(ch - '0');
      // Checked after each digit, so cur stays within 32 bits and the next multiplication can't
      // overflow its 64.
      if (cur > 0xFFFFFFFFull) return 0;
      digit = true;
    } else if (ch == '.' && digit && count < 3) {
      if (cur > 255) return 0;
      parts[count++] = static_cast<uint32_t>(cur);
      cur = 0;
      digit = false;
    } else {
      return 0;
    }
  }
  if (!digit) return 0;
  uint32_t host;
  if (count == 0) {
    host = static_cast<uint32_t>(cur);
  } else {
    if (count != 3 || cur > 255) return 0;
    host = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | static_cast<uint32_t>(cur);
  }
  return pl::HostToNet32(host);
}

// "|key|" inside a status text, read up to the next "|".
bool PrsBarValue(const std::string& text, const char* key, std::string* value, size_t limit) {
  // The bars on both sides keep "s" from matching "ss": in "|s|3|ss|Ready|" the key "s" gives "3"
  // and "ss" gives "Ready".
  const std::string k = std::string("|") + key + "|";
  const size_t at = text.find(k);
  if (at == std::string::npos) return false;
  const size_t start = at + k.size();
  const size_t end = text.find('|', start);
  const size_t n = (end == std::string::npos ? text.size() : end) - start;
  value->assign(text, start, n < limit ? n : limit);
  return true;
}

// Reads leading digits and stops at the first other character; text without a number gives 0.
int32_t PrsInt(const std::string& v) { return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)); }

// Takes a snapshot of the buddy's status for a callback that runs later from PrsDeliver. The
// strings are copied into the closure because the cache may change before then, and the pointers
// in the argument last only for the call.
void PrsQueueStatus(PrsConnection* c, int32_t profileId, uint32_t date) {
  const PrsProfile* p = c->cache.Find(profileId);
  if (!p || !p->buddy) return;
  const int32_t status = p->buddy->status;
  const std::string text = p->buddy->statusText, loc = p->buddy->locationText;
  PRSConnection* h = c->handle;
  PrsQueueCallback(c, kPrsCbBuddyStatus, [h, profileId, date, status, text, loc](PrsCallback cb, void* param) {
    PrsBuddyStatusArg arg{profileId, date, status, text.c_str(), loc.c_str()};
    cb(h, &arg, param);
  });
}

// Shared by plain and "utm" messages, which differ only in the callback number.
void PrsQueueText(PrsConnection* c, int number, int32_t profileId, uint32_t date, const std::string& text) {
  PRSConnection* h = c->handle;
  PrsQueueCallback(c, number, [h, profileId, date, text](PrsCallback cb, void* param) {
    PrsBuddyMessageArg arg{profileId, date, text.c_str()};
    cb(h, &arg, param);
  });
}

void PrsQueueEvent(PrsConnection* c, int number, int32_t profileId, uint32_t date) {
  PRSConnection* h = c->handle;
  PrsQueueCallback(c, number, [h, profileId, date](PrsCallback cb, void* param) {
    PrsBuddyEventArg arg{profileId, date};
    cb(h, &arg, param);
  });
}

}  // namespace

void PrsHandleBuddyList(PrsConnection* c, const std::string& m, bool blocked) {
  int32_t count = 0;
  std::string list;
  // Both the count and the list are required, and a negative count is refused before it can serve
  // as the loop bound.
  if (!PrsIntValue(m, blocked ? "blk" : "bdy", &count) || !PrsValue(m, "list", &list, 1u << 16) || count < 0)
    return PrsParseError(c, "Unexpected data was received from the server.");
  size_t pos = 0;
  int32_t seen = 0;
  // The announced count caps the list: with a count of 2, "5,0,7,9" takes 5 and 7, skips 0 without
  // counting it, and ignores 9.
  while (pos < list.size() && seen < count) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    const int32_t id = PrsInt(list.substr(pos, comma - pos));
    pos = comma + 1;
    if (id <= 0) continue;
    ++seen;
    // The list only adds marks; a profile that is absent from it keeps the one it has.
    if (blocked) c->cache.Get(id).blocked = true;
    else c->cache.MakeBuddy(id);
  }
}

void PrsHandleBuddyStatusInfo(PrsConnection* c, const std::string& m) {
  int32_t profile = 0;
  if (!PrsIntValue(m, "profile", &profile) || profile <= 0) return PrsParseError(c);
  static const char* const kKeys[] = {"state",  "bip",    "bport",    "hostip",  "hprivip", "qport",   "hport",
                                      "sessflags", "rstatus", "gameType", "gameVnt", "gameMn", "product", "qmodeflags"};
  // All fourteen values are read before the cache is touched, so an incomplete message leaves the
  // old status whole. The indexes used below follow the order of kKeys.
  std::string v[14];
  for (int i = 0; i < 14; ++i)
    if (!PrsValue(m, kKeys[i], &v[i], 255)) return PrsParseError(c);
  PrsProfile& p = c->cache.Get(profile);
  // MakeBuddy has to fill in the profile that p already refers to, since p.buddy is dereferenced
  // right after.
  if (!p.buddy) c->cache.MakeBuddy(profile);
  PrsBuddyStatus& b = *p.buddy;
  b.status = PrsInt(v[0]);
  b.ip = PrsAddressValue(v[1]);
  b.port = static_cast<uint16_t>(PrsInt(v[2]));
  b.hostIp = PrsAddressValue(v[3]);
  b.hostPrivateIp = PrsAddressValue(v[4]);
  b.queryPort = static_cast<uint16_t>(PrsInt(v[5]));
  b.hostPort = static_cast<uint16_t>(PrsInt(v[6]));
  b.sessionFlags = PrsInt(v[7]);
  b.richStatus = v[8];
  b.gameType = v[9].substr(0, 32);
  b.gameVariant = v[10].substr(0, 32);
  b.gameMapName = v[11].substr(0, 32);
  b.productId = PrsInt(v[12]);
  b.quietFlags = PrsInt(v[13]);
  PrsQueueStatus(c, profile, static_cast<uint32_t>(pl::UnixTime()));
}

void PrsHandleBuddyMessage(PrsConnection* c, const std::string& m) {
  int32_t type = 0, from = 0;
  std::string text;
  if (!PrsIntValue(m, "bm", &type) || !PrsIntValue(m, "f", &from) || !PrsValue(m, "msg", &text, 4095))
    return PrsParseError(c);
  int32_t dateValue = 0;
  // A message without a date is stamped with the local time of arrival.
  const uint32_t date = PrsIntValue(m, "date", &dateValue) ? static_cast<uint32_t>(dateValue)
                                                           : static_cast<uint32_t>(pl::UnixTime());
  switch (type) {
    case kPrsBmText:
      return PrsQueueText(c, kPrsCbBuddyMessage, from, date, text);
    case kPrsBmUtm:
      return PrsQueueText(c, kPrsCbBuddyUtm, from, date, text);
    case kPrsBmRequest: {
      const size_t at = text.find("|signed|");
      // The marker is 8 characters long and exactly 32 must follow: "hi|signed|" plus 32 makes 42,
      // and 42 - 2 - 8 is 32.
      if (at == std::string::npos || text.size() - at - 8 != 32) return PrsParseError(c);
      // The signature is kept apart from the reason text shown to the game.
      if (from > 0) c->cache.Get(from).signature = text.substr(at + 8);
      const std::string reason = text.substr(0, at < 1024 ? at : 1024);
      PRSConnection* h = c->handle;
      PrsQueueCallback(c, kPrsCbBuddyRequest, [h, from, date, reason](PrsCallback cb, void* param) {
        PrsBuddyRequestArg arg{from, date, reason.c_str()};
        cb(h, &arg, param);
      });
      return;
    }
    case kPrsBmAuth:
      return PrsQueueEvent(c, kPrsCbBuddyAuth, from, date);
    case kPrsBmRevoke: {
      PrsQueueEvent(c, kPrsCbBuddyRevoke, from, date);
      // Once the game has heard of it, the buddy is dropped on both sides.
      PrsQueued q;
      // Queued behind the revoke callback, so the game can still look the buddy up while it is
      // told. Without a registered callback the removal happens all the same. The request it
      // writes goes out with the next flush.
      q.call = [c, from] {
        PrsQueueOutput(c, "\\delbuddy\\\\sesskey\\" + std::to_string(c->sessionKey) + "\\delprofileid\\" +
                              std::to_string(from) + kPrsFinal);
        if (PrsProfile* p = c->cache.Find(from)) p->buddy.reset();
      };
      c->queue.push_back(std::move(q));
      return;
    }
    case kPrsBmStatus: {
      // A status without a valid sender is ignored, not treated as a parse error.
      if (from <= 0) return;
      PrsProfile& p = c->cache.Get(from);
      if (!p.buddy) c->cache.MakeBuddy(from);
      PrsBuddyStatus& b = *p.buddy;
      std::string v;
      // Each key is optional and changes only its own field, so a partial update keeps the rest of
      // what was known.
      if (PrsBarValue(text, "s", &v, 16)) b.status = PrsInt(v);
      if (PrsBarValue(text, "ss", &v, 255)) b.statusText = v;
      if (PrsBarValue(text, "ls", &v, 255)) b.locationText = v;
      if (PrsBarValue(text, "ip", &v, 16)) b.ip = PrsAddressValue(v);
      if (PrsBarValue(text, "p", &v, 8)) b.port = static_cast<uint16_t>(PrsInt(v));
      if (PrsBarValue(text, "qm", &v, 16)) b.quietFlags = PrsInt(v);
      return PrsQueueStatus(c, from, date);
    }
    case kPrsBmInvite: {
      std::string product, location;
      // Missing keys aren't errors here: without "p" the product reads as 0, and without "l" the
      // location stays empty.
      PrsBarValue(text, "p", &product, 16);
      PrsBarValue(text, "l", &location, 255);
      const int32_t productId = PrsInt(product);
      PRSConnection* h = c->handle;
      PrsQueueCallback(c, kPrsCbGameInvite, [h, from, productId, location](PrsCallback cb, void* param) {
        PrsGameInviteArg arg{from, productId, location.c_str()};
        cb(h, &arg, param);
      });
      return;
    }
    case kPrsBmPing:
      // Answered at once without telling the game; outside a login the send is refused and the
      // ping goes unanswered.
      PrsSendBuddyMessageType(c, from, kPrsBmPong, "1");
      return;
    default:
      return;  // pongs complete pings the game never sends; others are not ours
  }
}

void PrsHandleProfileInfo(PrsConnection* c, PrsOperation& op, const std::string& m) {
  // Marked done before anything is checked, so that an unusable answer also ends the operation and
  // it doesn't wait for another.
  op.done = true;
  int32_t profile = 0;
  if (!PrsStartsWith(m, "pi") || !PrsIntValue(m, "profileid", &profile) || profile <= 0) return;
  PrsProfile& p = c->cache.Get(profile);
  if (!p.info) p.info = std::make_unique<PrsProfileInfo>();
  PrsProfileInfo& i = *p.info;
  PrsValue(m, "nick", &i.nick, 30);
  PrsValue(m, "uniquenick", &i.uniqueNick, 20);
  PrsValue(m, "email", &i.email, 50);
  PrsValue(m, "firstname", &i.firstName, 30);
  PrsValue(m, "lastname", &i.lastName, 30);
  PrsValue(m, "homepage", &i.homepage, 75);
  PrsValue(m, "zipcode", &i.zipCode, 10);
  PrsValue(m, "countrycode", &i.countryCode, 2);
  PrsValue(m, "loc", &i.place, 127);
  PrsValue(m, "aim", &i.aimName, 50);
  std::string sex;
  // Changed only when the key is present; anything but "0" and "1" counts as other.
  if (PrsValue(m, "sex", &sex, 8)) i.sex = sex == "0" ? kPrsMale : sex == "1" ? kPrsFemale : kPrsSexOther;
  struct {
    const char* key;
    int32_t* field;
  } ints[] = {{"icquin", &i.icqNumber}, {"pmask", &i.publicMask}, {"pic", &i.picture},   {"occ", &i.occupationId},
              {"ind", &i.industryId},   {"inc", &i.incomeId},     {"mar", &i.marriedId}, {"chc", &i.childCount},
              {"i1", &i.interests1},    {"o1", &i.ownership1},    {"conn", &i.connectionTypeId}};
  for (auto& f : ints) PrsIntValue(m, f.key, f.field);
  std::string sig;
  // A signature of another length is dropped and the earlier one stays.
  if (PrsValue(m, "sig", &sig, 32) && sig.size() == 32) p.signature = sig;
}

// Builds a message to one profile and appends it to the output, so a success means queued, not
// sent. It needs a login because the text carries the session key.
int PrsSendBuddyMessageType(PrsConnection* c, int32_t profileId, int type, const std::string& text) {
  if (c->state != kPrsLoggedIn) return kPrsParameterError;
  PrsQueueOutput(c, "\\bm\\" + std::to_string(type) + "\\sesskey\\" + std::to_string(c->sessionKey) + "\\t\\" +
                        std::to_string(profileId) + "\\msg\\" + PrsCleanText(text, 3500) + kPrsFinal);
  return kPrsNoError;
}

}  // namespace OnlineSvc
