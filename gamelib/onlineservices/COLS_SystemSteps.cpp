/*
 * Advances the online service by small steps that a caller repeats: login, logout, server-list
 * refresh, NAT cookie, hosting and the modules underneath. Each task is a small state machine
 * whose number lives in COLS_SystemData; a step does what its state allows, stores the next state
 * and returns, so waiting mostly means being called again. Library callbacks don't advance login
 * themselves: they post results into the data block, and the next Login step reads them. The
 * browser callback, by contrast, fills the server list and ends a refresh directly. Failures are
 * recorded through SetError. Key names and values are shared with other threads and are read under
 * dataLock.
 */
#include "gamelib/onlineservices/COLS_SystemSteps.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/COLS_SystemData.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsLog.h"
#include "gamelib/onlineservices/util/OlsText.h"
#include "pl/crypto.h"
#include "pl/random.h"
#include "pl/time.h"

namespace OnlineSvc {
namespace {

constexpr uint32_t kOlsCookieSendTimeoutMs = 5000;

uint32_t OlsNowSeconds() { return static_cast<uint32_t>(pl::UnixTime()); }

// ---- presence and web-service callbacks (worker thread)

void OlsPresenceError(PRSConnection*, const void* arg, void* param) {
  // Turns a presence error code into the system's own category and code. Codes from 0x200 up store
  // category 0, which means no error. The named codes get their own result; of the rest, 0x100 to
  // 0x1FF become login error 7 and lower ones connection error 4.
  auto* d = static_cast<COLS_SystemData*>(param);
  const int code = static_cast<const PrsErrorArg*>(arg)->errorCode;
  if (code >= 0x200) {
    d->SetError(0, 0);
    return;
  }
  switch (code) {
    case kPrsErrLoginBadNick: d->SetError(kOlsErrorLogin, 2); break;
    case kPrsErrLoginBadPassword: d->SetError(kOlsErrorLogin, 3); break;
    case kPrsErrLoginBadEmail: d->SetError(kOlsErrorLogin, 4); break;
    case kPrsErrForcedDisconnect: d->SetError(kOlsErrorConnection, 1); break;
    default:
      d->SetError(code >= 0x100 ? kOlsErrorLogin : kOlsErrorConnection, code >= 0x100 ? 7 : 4);
      break;
  }
}

// Answers each offered file transfer with a rejection, so no transfer is ever accepted on this
// connection.
void OlsRejectTransfer(PRSConnection* connection, const void* arg, void*) {
  prsRejectFileTransfer(connection, static_cast<const PrsTransferArg*>(arg)->transfer, "");
}

// Posts the connect result for Login state 4 and changes no task state. The fields are plain, not
// atomic, because the callback and the Login step run on the same worker thread.
void OlsPresenceConnected(PRSConnection*, const void* arg, void* param) {
  auto* d = static_cast<COLS_SystemData*>(param);
  const auto* a = static_cast<const PrsConnectArg*>(arg);
  d->login.connectDone = true;
  d->login.connectResult = a->result;
  d->login.connectProfileId = a->profileId;
}

void OlsWebLogin(int32_t, const AuthLoginResult* result, void* user) {
  auto* d = static_cast<COLS_SystemData*>(user);
  d->login.webDone = true;
  // Success needs both the call result and the service's response code to be good. A null result
  // counts as a failed login, which state 7 reports as login error 5.
  d->login.webOk = result && result->result == kAuthSuccess && result->responseCode == 0;
  // The result is copied because state 7 reads it in a later step, after this callback has
  // returned.
  if (result) d->login.webResult = *result;
}

// ---- the browse task's browser callback

const char* OlsKey(const SBServerPtr& s, const char* key) { return ServerGetStringValue(s.get(), key, nullptr); }

// Adds a server to the refresh list, keyed by host name without regard to case. A record without a
// host name is dropped. One without a room time is appended unchecked, since there is nothing to
// decide which twin is newer.
void OlsAddDeduplicated(COLS_SystemData* d, const SBServerPtr& s) {
  OlsServerList& list = d->browse.servers;
  const char* host = OlsKey(s, "hostname");
  if (!host) {
    OlsLog("Trying adding server without hostname!\n Skip it");
    return;
  }
  const char* time = OlsKey(s, "roomtime");
  if (!time) {
    OlsLog("Cannot compare host time. Field not present\n");
    list.push_back(s);
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const char* otherHost = OlsKey(list[i], "hostname");
    if (!otherHost || !OlsEqualNoCase(otherHost, host)) continue;
    // A listed twin without a time is taken as the older one.
    const char* otherTime = OlsKey(list[i], "roomtime");
    // An equal time counts as newer, so a repeated record replaces the listed one. The replacement
    // moves to the end of the list; the erase shifts the indexes, which does no harm because the
    // function returns without looping again.
    if (!otherTime || OlsCompareNoCase(time, otherTime) >= 0) {
      OlsLog("Server present in the list is the older duplicate. Removed");
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      list.push_back(s);
    } else {
      OlsLog("Old server instance found! Not added\n");
    }
    // The first entry with the same host name decides the outcome; later entries are not looked
    // at.
    return;
  }
  OlsLog("Server with the same hostname not found. Add it\n");
  list.push_back(s);
}

void OlsBrowserEvent(ServerBrowser*, int reason, const SBServerPtr& s, void* user) {
  auto* d = static_cast<COLS_SystemData*>(user);
  switch (reason) {
    case kSbServerAdded:
      if (s) {
        OlsAddDeduplicated(d, s);
        OlsLog("sbc_server added %s:%d\n", ServerGetPublicAddressText(s.get()).c_str(), ServerGetPublicPort(s.get()));
      }
      break;
    case kSbServerUpdated: {
      if (!s) break;
      OlsLog("sbc_serverupdated %s:%d\n", ServerGetPublicAddressText(s.get()).c_str(), ServerGetPublicPort(s.get()));
      bool listed = false;
      for (auto& other : d->browse.servers) {
        // An update is matched by public address and port, not by host name, so a server that
        // changed its name still replaces its own entry in place.
        if (other->publicIp == s->publicIp && other->publicPort == s->publicPort) {
          other = s;  // the freshest record of that server
          listed = true;
        }
      }
      // A server can be unlisted here because it was dropped when added, for instance for lack of
      // a host name. The update gives it a second chance under the same duplicate rules.
      if (!listed) {
        OlsAddDeduplicated(d, s);
        OlsLog("sbc_serverupdated %s:%d added\n", ServerGetPublicAddressText(s.get()).c_str(),
               ServerGetPublicPort(s.get()));
      }
      break;
    }
    case kSbServerDeleted:
      if (s)
        OlsLog("sbc_serverdeleted %s:%d", ServerGetPublicAddressText(s.get()).c_str(), ServerGetPublicPort(s.get()));
      break;
    case kSbUpdateComplete:
      OlsLog("Update done\n");
      // Completion counts only while the refresh is running. A refresh already aborted (5) or
      // failed (6) keeps that state.
      if (d->browse.state == 2) d->browse.state = 4;
      break;
    case kSbQueryError:
      d->SetError(kOlsErrorBrowse, 1);
      d->browse.state = 6;
      break;
    case kSbServerUpdateFailed:
    case kSbChallengeReceived:
      break;
    default:
      OlsLog("SBC unknown %d\n", reason);
      break;
  }
}

// ---- query-reporting callbacks (worker or game thread, under the QR lock)

void OlsQrServerKey(int keyId, QrBuffer* out, void* user) {
  auto* d = static_cast<COLS_SystemData*>(user);
  // The port comes from the atomic hostingPort and not from the key table, so it is answered
  // before dataLock is taken.
  if (keyId == kQrKeyHostport) {
    out->AddInt(d->hostingPort);
    return;
  }
  pl::ScopedLock hold(d->dataLock);
  auto it = d->keyValues.find(keyId);
  // These three counts are answered even when the game never set them, with 0. Any other key
  // without a value writes nothing to the buffer.
  if (keyId == kQrKeyNumplayers || keyId == kQrKeyNumteams || keyId == kQrKeyMaxplayers) {
    out->AddInt(it == d->keyValues.end() ? 0 : static_cast<int32_t>(it->second.number));
    return;
  }
  if (it == d->keyValues.end()) return;
  const OlsKeyValue& v = it->second;
  char text[24];
  switch (v.type) {
    case kOlsKeyInt:
      out->AddInt(static_cast<int32_t>(v.number));
      break;
    case kOlsKeyString:
      out->AddString(v.text.c_str());
      break;
    case kOlsKeyInt64:
      // 64-bit values travel as lower-case hex text without a prefix: 255 becomes "ff" and -1
      // becomes sixteen f's. With the terminator that is at most 17 bytes, so the 24-byte buffer
      // is enough.
      std::snprintf(text, sizeof(text), "%" PRIx64, static_cast<uint64_t>(v.number));
      out->AddString(text);
      break;
    default:
      break;
  }
}

// Lists every registered server key except the game name. Other key kinds are left empty.
void OlsQrKeyList(int kind, QrKeyList* keys, void* user) {
  if (kind != kQrServerKeys) return;
  auto* d = static_cast<COLS_SystemData*>(user);
  pl::ScopedLock hold(d->dataLock);
  for (const auto& kv : d->keyNames)
    if (kv.second != kQrKeyGamename) keys->Add(kv.second);
}

// Player and team counts come from the same stored values that OlsQrServerKey reports, so the two
// agree as long as the game doesn't change the value in between. Other kinds count as 0.
int OlsQrCount(int kind, void* user) {
  auto* d = static_cast<COLS_SystemData*>(user);
  const int32_t id = kind == kQrPlayerKeys ? kQrKeyNumplayers : kind == kQrTeamKeys ? kQrKeyNumteams : -1;
  if (id < 0) return 0;
  pl::ScopedLock hold(d->dataLock);
  auto it = d->keyValues.find(id);
  return it == d->keyValues.end() ? 0 : static_cast<int>(it->second.number);
}

void OlsQrAddError(int code, const char* text, void* user) {
  auto* d = static_cast<COLS_SystemData*>(user);
  // Codes 4 and 5 are reported as connection error 3, any other as connection error 0. Code 0 is
  // still an error, because the category is what marks one.
  if (code == 4 || code == 5) {
    OlsLog("Cannot receive response from OLS query-report service. Did you have some NAT that prevent "
           "communication ??\n");
    d->SetError(kOlsErrorConnection, 3);
  } else {
    OlsLog("COLS_Session: Error: %d %s\n", code, text ? text : "");
    d->SetError(kOlsErrorConnection, 0);
  }
}

void OlsQrNatDone(pl::Socket, const pl::SockAddrIn& remote, void*) {
  // In host order the first octet is the top byte: 0x0A000001 prints as 10.0.0.1.
  const uint32_t a = pl::NetToHost32(remote.addr);
  OlsLog("NAT negotiation with %u.%u.%u.%u:%u done\n", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255,
         pl::NetToHost16(remote.port));
}

void OlsRegisterQrKeys(COLS_SystemData& d) {
  pl::ScopedLock hold(d.dataLock);
  for (const auto& kv : d.keyNames) QrRegisterKey(kv.second, kv.first.c_str());
}

// Reuses a browser left by an earlier attempt, emptied, or creates one. It returns nothing: on
// failure d.browser stays null and the error is recorded, and Login state 3 carries on without
// checking.
void OlsCreateBrowser(COLS_SystemData& d) {
  if (d.browser) {
    BrowserClear(d.browser);
  } else {
    d.browser = BrowserNew(d.gameName.c_str(), d.gameName.c_str(), d.secretKey.c_str(), 0, 10, 1, false,
                           OlsBrowserEvent, &d);
  }
  if (!d.browser) {
    d.SetError(kOlsErrorBrowse, 1);
    return;
  }
  OlsRegisterQrKeys(d);
  BrowserClear(d.browser);
}

// Records the error and enters state 8, so that the next Login step releases the services before
// the task ends in 14.
void OlsLoginFailed(COLS_SystemData& d, int32_t code) {
  d.SetError(kOlsErrorLogin, code);
  d.login.state = 8;
}

// Shared by a failed login, Logout and DestroyModules. The pointers are nulled so that a later
// call, or ProcessModules, doesn't touch a freed object. The profile is disconnected before its
// connection is destroyed.
void OlsShutdownServices(COLS_SystemData& d) {
  if (d.competition) CompShutdown(d.competition);
  d.competition = nullptr;
  StorageShutdown(d.storage);
  d.storage = nullptr;
  if (d.presence) {
    prsDisconnectProfile(&d.presence);
    prsDestroyConnection(&d.presence);
  }
  d.presence = nullptr;
}

}  // namespace

// COLS_SystemSteps is a friend of COLS_System and can reach its private data. The file-local
// helpers are not, so they are handed the data block instead.
COLS_SystemData& COLS_SystemSteps::Data(COLS_System& sys) { return *sys.m_data; }

bool COLS_SystemSteps::Aborted(const COLS_System& sys) { return sys.m_data->abort; }

bool COLS_SystemSteps::LogoutRequested(const COLS_System& sys) { return sys.m_data->logout.state == 1; }

// In the idle and logout-finished states there is nothing to step.
bool COLS_SystemSteps::HasWork(const COLS_System& sys) {
  const int32_t s = sys.m_state;
  return s == kOlsLoggingIn || s == kOlsLoggedIn || s == kOlsRefreshing || s == kOlsSendingCookie ||
         s == kOlsLoggingOut;
}

void COLS_SystemSteps::ProcessModules(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  CoreThink(0);
  if (d.presence) {
    bool pending = false;
    int32_t status = 0;
    std::string text, location;
    {
      // The status is copied out under the lock and sent after its release, so the presence
      // library is never called with dataLock held.
      pl::ScopedLock hold(d.dataLock);
      if (d.statusPending) {
        pending = true;
        status = d.status;
        text = d.statusText;
        location = d.locationText;
        d.statusPending = false;
      }
    }
    // The request was cleared when it was taken, so a status picked up before the connection is
    // logged in is discarded, not retried.
    if (pending && prsGetState(&d.presence) == kPrsLoggedIn)
      prsSetProfileStatus(&d.presence, status, text.c_str(), location.c_str());
    prsProcessConnection(&d.presence);
  }
  if (d.competition && compThink(d.competition) != 0) d.SetError(kOlsErrorConnection, 4);
}

void COLS_SystemSteps::UsageReport(COLS_System& sys) {
  static std::atomic<bool> s_reported{false};
  // The exchange consumes the request even when a report has already gone out. s_reported is
  // static, so one successful send covers the whole process; a failed send leaves it false and a
  // later request tries again.
  if (!sys.m_usageReportRequest.exchange(false) || s_reported) return;
  COLS_SystemData& d = Data(sys);
  const uint32_t v = d.gameVersion;
  char version[48];
  std::snprintf(version, sizeof(version), "%u.%u.%u.%u", v >> 28, v >> 24, (v >> 8) & 255, v & 255);
  // An anonymous login reports user 0, because its profile id has bit 32 set and wouldn't fit in
  // 32 bits.
  const int32_t user = d.loginKind == 0 ? 0 : static_cast<int32_t>(d.profileId.load());
  if (UsageReportSend(user, d.productId, version, d.distributionId, false)) s_reported = true;
}

// Runs one step of the hosting state. The game's side stores the request states and this step
// answers them, so both threads write m_hostingState.
void COLS_SystemSteps::Hosting(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  switch (sys.m_hostingState.load()) {
    case kOlsHostingStartRequested: {
      // Repeated here although login registered the keys too, so that names added since then are
      // known before the announcement starts.
      OlsRegisterQrKeys(d);
      QrCallbacks cb;
      cb.serverKey = OlsQrServerKey;
      cb.keyList = OlsQrKeyList;
      cb.count = OlsQrCount;
      cb.addError = OlsQrAddError;
      cb.user = &d;
      if (QrInit(nullptr, d.hostingSocket, d.hostingPort, d.gameName.c_str(), d.secretKey.c_str(), true, true, cb) !=
          kQrOk) {
        OlsLog("COLS_Session: Server announce failed\n");
        d.SetError(kOlsErrorConnection, 4);
        sys.m_hostingState = kOlsHostingNone;
        return;
      }
      OlsLog("COLS_Session::Update hosting started\n");
      QrSetNatNegotiateCallback(nullptr, OlsQrNatDone);
      int32_t expected = kOlsHostingStartRequested;
      // The state moves on only if it still says start requested. A stop requested while QrInit
      // was running would be lost with a plain store; this way it stays and the next step shuts
      // reporting down.
      sys.m_hostingState.compare_exchange_strong(expected, kOlsHosting);
      break;
    }
    case kOlsHosting: {
      // The flag is read and cleared under the data lock; the heartbeat goes
      // out after it is released, because query reporting's own lock is
      // always taken before the data lock.
      bool changed = false;
      {
        pl::ScopedLock hold(d.dataLock);
        changed = d.keysChanged;
        d.keysChanged = false;
      }
      if (changed) QrSendStateChanged(nullptr);
      QrThink(nullptr);
      break;
    }
    case kOlsHostingStopRequested:
      QrShutdown(nullptr);
      sys.m_hostingState = kOlsHostingNone;
      break;
    default:
      break;
  }
}

void COLS_SystemSteps::EndHosting(COLS_System& sys) {
  if (sys.m_hostingState != kOlsHostingNone) {
    QrShutdown(nullptr);
    sys.m_hostingState = kOlsHostingNone;
  }
}

void COLS_SystemSteps::Login(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  CLoginTask& t = d.login;
  // An abort is ignored when no login runs (0) or when it has already ended in success (9) or
  // failure (14). Any other state goes to 15. Resolve jobs still running are not cancelled here;
  // DestroyModules does that.
  if (d.abort && t.state != 0 && t.state != 9 && t.state != 14) {
    t.state = 15;
    return;
  }
  switch (t.state.load()) {
    case 1: {
      // Unlike the other states this one blocks its thread, sleeping 60 ms between polls until the
      // check answers or the login is aborted.
      AvailabilityCheckStart(d.gameName.c_str());
      int32_t r;
      while ((r = AvailabilityCheckThink()) == kAvailWaiting && !d.abort) pl::SleepMs(60);
      if (d.abort) {
        t.state = 15;
        return;
      }
      if (r == kAvailAvailable) {
        t.state = 2;
        t.resolving = false;
      } else {
        // Unavailable gives login error 0, temporarily unavailable gives 1 and any other answer 8.
        OlsLoginFailed(d, r == kAvailUnavailable ? 0 : r == kAvailTemporarilyUnavailable ? 1 : 8);
      }
      break;
    }
    case 2: {
      // The service's names, resolved off this thread; a dotted address
      // comes back at once.
      if (!t.resolving) {
        // The order matters: the results are used by index below, with 0 for the master, 1 for the
        // server list and 2 to 4 for the three NAT servers.
        const std::string names[5] = {QrMasterName(d.gameName), BrowserListServerName(d.gameName),
                                      NatNegServerName(0, d.gameName), NatNegServerName(1, d.gameName),
                                      NatNegServerName(2, d.gameName)};
        for (int i = 0; i < 5; ++i) {
          t.resolved[i] = 0;
          if (ResolveHostStart(names[i].c_str(), &t.jobs[i]) != 0) {
            // Only the jobs before i were started, so only those are cancelled. All pointers are
            // then nulled so that DestroyModules doesn't cancel them again.
            for (int k = 0; k < i; ++k) ResolveHostCancel(t.jobs[k]);
            for (ResolveJob*& j : t.jobs) j = nullptr;
            OlsLoginFailed(d, 6);
            return;
          }
        }
        t.resolving = true;
      }
      bool all = true;
      for (int i = 0; i < 5; ++i) {
        if (!t.jobs[i]) continue;
        // An answer of 0 means still pending and 0xFFFFFFFF means failed. A null job is one
        // already collected, so each name is read once however many steps the slowest one takes.
        const uint32_t a = ResolveHostPoll(t.jobs[i]);  // frees the job once done
        if (a == 0) {
          all = false;
          continue;
        }
        t.jobs[i] = nullptr;
        t.resolved[i] = a;
      }
      if (!all) return;
      // Failure is judged after all five jobs have finished, so none is still running when the
      // login is given up.
      t.resolving = false;
      for (uint32_t a : t.resolved)
        if (a == 0xFFFFFFFFu) {
          OlsLoginFailed(d, 6);
          return;
        }
      QrSetMasterAddress(t.resolved[0]);
      BrowserSetListAddress(t.resolved[1]);
      NatNegSetResolvedServers(t.resolved + 2);
      t.state = 3;
      break;
    }
    case 3: {
      OlsCreateBrowser(d);
      // An anonymous login ends here. A machine id of 0x1234 gives the profile id 0x100001234,
      // which IsMachineProfileId recognises by bit 32.
      if (d.loginKind == 0) {
        d.profileId = d.machineId | (1ull << 32);
        t.state = 9;
        return;
      }
      // Cleared before connecting, so that an answer left from an earlier attempt isn't taken for
      // this one, and one posted during the call isn't wiped.
      t.connectDone = false;
      t.stamp = OlsNowSeconds();
      if (prsInitialize(&d.presence, d.productId, 1, 0) != kPrsNoError) {
        // Nulled so that the clean-up in state 8 doesn't disconnect a connection that was never
        // set up.
        d.presence = nullptr;
        OlsLoginFailed(d, 8);
        return;
      }
      // Installed before connecting, so that an error during the attempt reaches OlsPresenceError
      // and gets its specific code.
      prsSetConnectionCallback(&d.presence, kPrsCbError, OlsPresenceError, &d);
      prsSetConnectionCallback(&d.presence, kPrsCbTransfer, OlsRejectTransfer, &d);
      if (prsConnectProfile(&d.presence, d.nick.c_str(), d.email.c_str(), d.password.c_str(), 0, false,
                            OlsPresenceConnected, &d) != kPrsNoError) {
        OlsLoginFailed(d, 8);
        return;
      }
      t.state = 4;
      break;
    }
    case 4:
      if (!t.connectDone) return;
      t.connectDone = false;
      if (t.connectResult != kPrsNoError) {
        t.state = 8;  // the presence error callback has set the error
        // Code 8 is the fallback when no specific error stands. That includes a presence code of
        // 0x200 or more, for which OlsPresenceError stores category 0.
        if (d.errorCategory == 0) d.SetError(kOlsErrorLogin, 8);
        return;
      }
      // Profile ids are unsigned 32-bit: bit 32 marks machine ids only.
      d.profileId = static_cast<uint32_t>(t.connectProfileId);
      if (prsReadLoginTicket(&d.presence, d.loginTicket) != kPrsNoError) {
        OlsLoginFailed(d, 8);
        return;
      }
      // Login kind 1 is finished with presence alone. The full login goes on through states 5, 7,
      // 6 and 9, in that order.
      t.state = d.loginKind == 1 ? 9 : 5;
      break;
    case 5:
      // A failed start of the competition service doesn't fail the login; the pointer stays null
      // and ProcessModules skips it.
      if (CompInitialize(d.gameId, &d.competition) != 0) d.competition = nullptr;
      t.webDone = false;
      t.stamp = OlsNowSeconds();
      if (authLoginProfile(0, 1, d.nick.c_str(), d.email.c_str(), d.password.c_str(), OlsWebLogin, &d) != 0) {
        OlsLoginFailed(d, 8);
        return;
      }
      t.state = 7;
      break;
    case 6:
      // The statistics tables: the storage interface gets the game's
      // identity and this login's ticket. Without it the login still
      // stands; only statistics reads fail.
      if (!d.storage && StorageStartup(&d.storage) == 0) {
        StorageSetGame(d.storage, d.gameName.c_str(), d.gameId, d.secretKey.c_str());
        StorageSetProfile(d.storage, static_cast<int32_t>(d.profileId.load()), d.loginTicket);
      }
      t.state = 9;
      break;
    case 7:
      if (!t.webDone) return;
      t.webDone = false;
      if (!t.webOk) {
        OlsLoginFailed(d, 5);
        return;
      }
      d.certificate = t.webResult.certificate;
      d.privateData = t.webResult.privateData;
      t.webResult.privateData.Wipe();  // one copy of the peer private key
      t.state = 6;
      break;
    case 8:
      OlsShutdownServices(d);
      t.state = 14;
      break;
    default:
      break;
  }
}

void COLS_SystemSteps::Browse(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  CBrowseTask& t = d.browse;
  // An abort ends a waiting or running refresh in state 5. Finished states are left for their
  // outcome to be read.
  if (d.abort && (t.state == 1 || t.state == 2)) {
    t.state = 5;
    return;
  }
  if (t.state == 1) {
    t.servers.clear();
    uint8_t ids[254];
    int count = 0;
    {
      pl::ScopedLock hold(d.dataLock);
      // The ids are collected under the lock and used after it is released. The array takes at
      // most 254, any further keys are left out, and each id is narrowed to one byte.
      for (const auto& kv : d.keyNames)
        if (count < 254) ids[count++] = static_cast<uint8_t>(kv.second);
    }
    if (!d.browser) {
      d.SetError(kOlsErrorBrowse, 1);
      t.state = 6;
      return;
    }
    BrowserClear(d.browser);
    // Set before BrowserUpdate, because OlsBrowserEvent accepts a completion only in state 2. Set
    // afterwards, it could also overwrite a result the callback had stored during the call.
    t.state = 2;
    const int err = BrowserUpdate(d.browser, true, false, ids, count, "");
    if (err != kSbNoError) {
      // Browser errors 1 to 3 are recorded as browse error 0, all others as 1.
      d.SetError(kOlsErrorBrowse, err >= 1 && err <= 3 ? 0 : 1);
      t.state = 6;
    }
    return;
  }
  if (t.state == 2) {
    // The exchange consumes the request so that it can't cancel the next refresh. A cancelled
    // refresh returns to 0 and records no error.
    if (t.cancel.exchange(false)) {
      BrowserHalt(d.browser);
      t.state = 0;
      return;
    }
    if (!d.browser || BrowserThink(d.browser) != kSbNoError) {
      // BrowserThink can run OlsBrowserEvent, which may already have ended the refresh. The second
      // look at the state keeps that outcome.
      if (t.state == 2) {
        d.SetError(kOlsErrorBrowse, 1);
        t.state = 6;
      }
    }
  }
}

void COLS_SystemSteps::NatCookie(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  CNatCookieTask& t = d.cookie;
  if (d.abort && (t.state == 1 || t.state == 5)) {
    t.state = 4;
    return;
  }
  if (t.state == 1) {
    const uint32_t cookie = pl::RandomU32();
    char address[20];
    const uint32_t a = t.address;
    std::snprintf(address, sizeof(address), "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    const int err = d.browser ? BrowserSendNatNegotiateCookie(d.browser, address, t.port, cookie) : kSbParamError;
    if (err != kSbNoError) {
      d.SetError(kOlsErrorConnection, err >= 1 && err <= 3 ? 0 : 4);
      t.state = 3;
      return;
    }
    // Stored once the browser has accepted the message, so a refused send leaves the previous
    // cookie in place.
    d.natCookie = cookie;
    t.deadline = OlsTickNow() + kOlsCookieSendTimeoutMs;
    t.state = 5;  // written to the list connection; sent once it has left
  }
  // A new request falls through to this check, so a cookie that leaves at once finishes in the
  // same step.
  if (t.state == 5) {
    if (BrowserPendingSend(d.browser) == 0) {
      t.state = 2;
      return;
    }
    const int err = BrowserThink(d.browser);
    // The signed difference survives a wrap of the tick counter. Started at 0xFFFFF000, the
    // deadline is 0x388: at 0xFFFFFF00 the difference is negative and the wait goes on, at 0x400
    // it is 120 and the time is up.
    if (err != kSbNoError || static_cast<int32_t>(OlsTickNow() - t.deadline) >= 0) {
      d.SetError(kOlsErrorConnection, 0);
      t.state = 3;
    } else if (BrowserPendingSend(d.browser) == 0) {
      t.state = 2;
    }
  }
}

void COLS_SystemSteps::Logout(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  if (d.logout.state != 1) return;
  // A refresh cut off by the logout is recorded as a browse error and moved to 5 before the
  // browser it uses is freed.
  if (d.browse.state == 1 || d.browse.state == 2) {
    d.SetError(kOlsErrorBrowse, 1);
    d.browse.state = 5;
  }
  if (d.browser) {
    BrowserHalt(d.browser);
    BrowserFree(d.browser);
    d.browser = nullptr;
  }
  // An anonymous login never starts these services, so there is nothing to shut down.
  if (d.loginKind != 0) OlsShutdownServices(d);
  d.profileId = 0;
  pl::SecureZero(d.loginTicket, sizeof(d.loginTicket));
  d.privateData.Wipe();
  // The characters are overwritten first, because clear alone only sets the length to zero and
  // leaves them in the buffer.
  d.password.assign(d.password.size(), '\0');
  d.password.clear();
  // Set last: whoever sees state 2 finds the session data already cleared.
  d.logout.state = 2;
}

// Releases whatever is left, whichever states the tasks are in. It frees objects the other steps
// use without a lock, so no step may run at the same time or afterwards.
void COLS_SystemSteps::DestroyModules(COLS_System& sys) {
  COLS_SystemData& d = Data(sys);
  for (ResolveJob*& j : d.login.jobs) {
    if (j) ResolveHostCancel(j);
    j = nullptr;
  }
  OlsShutdownServices(d);
  if (d.browser) BrowserFree(d.browser);
  d.browser = nullptr;
  // Done before dataLock is taken, because the query-reporting callbacks take that lock while
  // holding their own; the opposite order could deadlock.
  if (sys.m_hostingState != kOlsHostingNone) QrShutdown(nullptr);
  pl::ScopedLock hold(d.dataLock);
  d.keyNames.clear();
  d.keyValues.clear();
}

// Leaves the status for ProcessModules to send. There is one slot, so a second call before that
// step replaces the first. Both texts must be non-null and are cut to 255 bytes.
void COLS_SystemSteps::QueuePresenceStatus(COLS_System& sys, int32_t status, const char* statusText,
                                           const char* locationText) {
  COLS_SystemData& d = Data(sys);
  pl::ScopedLock hold(d.dataLock);
  d.statusPending = true;
  d.status = status;
  d.statusText = std::string(statusText).substr(0, 255);
  d.locationText = std::string(locationText).substr(0, 255);
}

}  // namespace OnlineSvc
