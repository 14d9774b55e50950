/*
 * Runs the game's one online session as a state machine shared with a worker. A call such as Login
 * or BrowsingRefresh moves m_state on and sets the matching step's state in COLS_SystemData to 1
 * as the request. Update later reads the step states, moves m_state further and notifies the
 * listeners, so nothing finishes unless Update keeps being called. An error recorded in the shared
 * data makes Update log the session out. Create has to come before any use of the instance, and
 * the server keys are a separate table guarded by dataLock.
 */
#include "gamelib/onlineservices/COLS_System.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "gamelib/onlineservices/COLS_SystemData.h"
#include "gamelib/onlineservices/COLS_SystemSteps.h"
#include "gamelib/onlineservices/COLS_SystemWorker.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsText.h"
#include "gamelib/onlineservices/util/OlsLog.h"
#include "pl/random.h"
#include "pl/time.h"

namespace OnlineSvc {
namespace {

COLS_System* g_olsSystem = nullptr;

// Refreshing and sending a cookie start from the logged-in state, so the session still holds while
// they run.
bool OlsStateHasSession(int32_t s) { return s == kOlsLoggedIn || s == kOlsRefreshing || s == kOlsSendingCookie; }

}  // namespace

COLS_System::COLS_System() = default;

// Does nothing when an instance exists, so the first caller's settings stay. If the system or its
// data cannot be allocated, no instance is published and GetInstance goes on returning null. Null
// texts become empty; the name is cut at 255 characters and the key at 6.
void COLS_System::Create(const char* gameName, const char* secretKey, int32_t gameId, int32_t productId,
                         uint32_t gameVersion, int32_t distributionId) {
  if (g_olsSystem) return;
  auto* sys = new (std::nothrow) COLS_System;
  if (!sys) return;
  sys->m_data.reset(new (std::nothrow) COLS_SystemData);
  if (!sys->m_data) {
    delete sys;
    return;
  }
  COLS_SystemData& d = *sys->m_data;
  d.gameName = std::string(gameName ? gameName : "").substr(0, 255);
  d.secretKey = std::string(secretKey ? secretKey : "").substr(0, 6);
  d.gameId = gameId;
  d.productId = productId;
  d.gameVersion = gameVersion;
  d.distributionId = distributionId;
  // The low word is drawn so that peers cannot guess it; the high word is
  // the high word of the time, so bit 32 stays free to mark machine ids.
  const uint64_t seconds = static_cast<uint64_t>(pl::UnixTime());
  // While the time fits in 32 bits the mask leaves 0, and the id is the random word alone.
  d.machineId = (seconds & 0xFFFFFFFF00000000ull) | pl::RandomU32();
  sys->m_worker.reset(new (std::nothrow) COLS_SystemWorker(sys));
  // A worker that fails to start does not stop the instance from being published; HasWorker tells
  // the two cases apart.
  if (sys->m_worker && !sys->m_worker->Start()) {
    OlsLog("Cannot create a Thread!!!\n");
  }
  g_olsSystem = sys;
}

COLS_System* COLS_System::GetInstance() { return g_olsSystem; }

void COLS_System::DestroyInstance() {
  delete g_olsSystem;
  g_olsSystem = nullptr;
}

// The order matters: the abort flag is raised first, then the worker is stopped, and only then are
// the modules it may be using destroyed. The data goes last because the steps before it still need
// it. Each pointer is tested because Create also deletes a system whose data could not be
// allocated.
COLS_System::~COLS_System() {
  if (m_data) m_data->abort = true;
  if (m_worker) m_worker->Stop();
  if (m_data) COLS_SystemSteps::DestroyModules(*this);
  m_worker.reset();
  m_data.reset();
}

bool COLS_System::HasWorker() const { return m_worker && m_worker->Running(); }

// A login starts only from idle and only with no profile id or ticket left from an earlier one.
bool COLS_System::CanLogin() {
  if (m_state != kOlsIdle) {
    OlsLog("Cannot login: invalid state %d\n", static_cast<int>(m_state.load()));
    return false;
  }
  if (m_data->profileId != 0 || m_data->loginTicket[0]) {
    OlsLog("Cannot login: profile ID and login tickets already set\n");
    return false;
  }
  return true;
}

int32_t COLS_System::Login(const char* nick, const char* email, const char* password, bool fullLogin) {
  if (!nick || !email || !password) {
    OlsLog("Cannot login: no valid nick info\n");
    return kOlsRefused;
  }
  if (!CanLogin()) return kOlsRefused;
  // The service's limits: nick and password 30 characters, e-mail 50.
  m_data->nick = std::string(nick).substr(0, 30);
  m_data->email = std::string(email).substr(0, 50);
  m_data->password = std::string(password).substr(0, 30);
  // Kind 2 is the one IsFullLogin looks for, and so the one that opens the certificate and private
  // data; LoginAnonymous uses 0.
  m_data->loginKind = fullLogin ? 2 : 1;
  m_state = kOlsLoggingIn;
  // The request is raised after the texts and the kind are in place, since the worker may already
  // be running.
  m_data->login.state = 1;
  if (m_worker) m_worker->Wake();
  return kOlsStarted;
}

int32_t COLS_System::LoginAnonymous() {
  if (!CanLogin()) return kOlsRefused;
  // Clearing the texts keeps an earlier login's details out of the anonymous one.
  m_data->nick.clear();
  m_data->email.clear();
  m_data->password.clear();
  m_data->loginKind = 0;
  m_state = kOlsLoggingIn;
  m_data->login.state = 1;
  if (m_worker) m_worker->Wake();
  return kOlsStarted;
}

// Refused while a refresh or a cookie is under way. The logout is over only when Update finds its
// step state at 2.
int32_t COLS_System::Logout() {
  if (m_state != kOlsLoggedIn) return kOlsRefused;
  m_state = kOlsLoggingOut;
  m_data->logout.state = 1;
  return kOlsStarted;
}

void COLS_System::Update() {
  COLS_SystemData& d = *m_data;
  // Any recorded error ends the session, whatever was going on. The two logout states are left out
  // so that an error during a logout does not start it again.
  if (d.errorCategory != 0 && m_state != kOlsLoggingOut && m_state != kOlsLogoutFinished) {
    m_hostingState = kOlsHostingStoppedOnError;
    // The listeners are told before the category is cleared, so GetLastError still answers inside
    // the callback.
    NotifyListeners(kOlsEventError, 0);
    d.errorCategory = 0;
    d.logout.state = 1;
    m_state = kOlsLoggingOut;
  }
  switch (m_state.load()) {
    case kOlsLoggingIn: {
      const int32_t s = d.login.state;
      if (s == 0 || s == 9 || s == 15) {
        // The state changes before the event goes out, so a listener already sees a logged-in
        // session and may start the next call.
        m_state = kOlsLoggedIn;
        NotifyListeners(kOlsEventLoggedIn, 0);
        d.login.state = 0;
      }
      break;
    }
    case kOlsRefreshing: {
      const int32_t s = d.browse.state;
      if (s == 0 || s == 4 || s == 5) {
        // The swap hands the servers to the list given to BrowsingRefresh, which must therefore
        // still exist. The caller's old entries come back in exchange and are cleared on the next
        // line.
        if (m_browseTarget) m_browseTarget->swap(d.browse.servers);
        d.browse.servers.clear();
        // The state is still refreshing during this event, so a listener that calls
        // BrowsingRefresh from it is refused; it has to wait until Update has returned.
        NotifyListeners(kOlsEventServerList, 0);
        d.browse.state = 0;
        m_state = kOlsLoggedIn;
      }
      break;
    }
    case kOlsSendingCookie: {
      const int32_t s = d.cookie.state;
      if (s == 0 || s == 2 || s == 4) {
        NotifyListeners(kOlsEventCookieSent, static_cast<int32_t>(d.natCookie.load()));
        d.cookie.state = 0;
        m_state = kOlsLoggedIn;
      }
      break;
    }
    case kOlsLoggingOut:
      if (d.logout.state == 2) {
        NotifyListeners(kOlsEventLoggedOut, 0);
        d.logout.state = 0;
        m_state = kOlsLogoutFinished;
        // The steps and the error are reset so that nothing from this session is taken for a
        // result of the next.
        d.login.state = 0;
        d.browse.state = 0;
        d.cookie.state = 0;
        d.SetError(0, 0);
        d.hostingSocket = -1;
        d.hostingPort = 0;
        NotifyListeners(kOlsEventLoginReset, 0);
      }
      break;
    // This state lasts until the next Update, and a new login is refused until that call has made
    // the system idle.
    case kOlsLogoutFinished:
      m_state = kOlsIdle;
      NotifyListeners(kOlsEventIdle, 0);
      break;
    default:
      break;
  }
}

uint64_t COLS_System::GetProfileId() const {
  const int32_t s = m_state;
  // Relies on the numeric order of the states: any value below kOlsLoggedIn reports profile 0.
  return (s >= kOlsLoggedIn) ? m_data->profileId.load() : 0;
}
uint64_t COLS_System::GetMachineId() const { return m_data->machineId; }
const char* COLS_System::GetSecretKey() const { return m_data->secretKey.c_str(); }
const char* COLS_System::GetGameName() const { return m_data->gameName.c_str(); }
int32_t COLS_System::GetGameId() const { return m_data->gameId; }
uint32_t COLS_System::GetGameVersion() const { return m_data->gameVersion; }
bool COLS_System::IsFullLogin() const { return OlsStateHasSession(m_state) && m_data->loginKind == 2; }
bool COLS_System::IsServiceAvailable() const {
  return OlsStateHasSession(m_state) && AvailabilityResultValue() == kAvailAvailable;
}
const AuthCertificate* COLS_System::GetLoginCertificate() const {
  // The pointer leads into the system's own data, so it must not be kept past DestroyInstance.
  return IsFullLogin() ? &m_data->certificate : nullptr;
}
const AuthPrivateData* COLS_System::GetLoginPrivateData() const {
  return IsFullLogin() ? &m_data->privateData : nullptr;
}
CompInterface* COLS_System::GetCompetitionInterface() const { return m_data->competition; }
StorageInterface* COLS_System::GetStorageInterface() const { return m_data->storage; }
uint32_t COLS_System::GetPublicIp() const { return m_data->browser ? BrowserGetPublicIp(m_data->browser) : 0; }
OlsError COLS_System::GetLastError() const { return OlsError{m_data->errorCategory, m_data->errorCode}; }
uint32_t COLS_System::GetLastNatCookie() const { return m_data->natCookie; }
void COLS_System::SetLastError(int32_t category, int32_t code) { m_data->SetError(category, code); }

void COLS_System::SetRichPresence(int32_t status, const char* statusText, const char* locationText) {
  // The connection belongs to the worker; the status goes with its next pass.
  COLS_SystemSteps::QueuePresenceStatus(*this, status, statusText ? statusText : "", locationText ? locationText : "");
}

void COLS_System::SetRichPresenceW(int32_t status, const char16_t* statusText, const char16_t* locationText) {
  const std::string s = OlsUtf16ToUtf8(statusText, 255);
  const std::string l = OlsUtf16ToUtf8(locationText, 255);
  SetRichPresence(status, s.c_str(), l.c_str());
}

int32_t COLS_System::BrowsingRefresh(OlsServerList* list) {
  if (m_state != kOlsLoggedIn) {
    OlsLog("BrowsingRefresh :Cannot execute browse task because current state is %d\n",
                    static_cast<int>(m_state.load()));
    return kOlsRefused;
  }
  if (!list) {
    OlsLog("BrowsingRefresh :Cannot execute browse task because input server list is NULL\n");
    return kOlsRefused;
  }
  // Only the pointer is kept; the list is filled later, from Update.
  m_browseTarget = list;
  m_state = kOlsRefreshing;
  if (m_data->browse.state != 0) {
    m_data->SetError(kOlsErrorBrowse, 1);
    return kOlsRefused;
  }
  // A cancel left from an earlier refresh is cleared before the new request is raised.
  m_data->browse.cancel = false;
  m_data->browse.state = 1;
  return kOlsStarted;
}

int32_t COLS_System::BrowsingCancel() {
  if (m_state == kOlsRefreshing) m_data->browse.cancel = true;
  m_state = kOlsLoggedIn;
  return kOlsStarted;
}

int32_t COLS_System::SendNatNegotiateCookie(uint32_t address, uint16_t port) {
  if (m_state != kOlsLoggedIn) return kOlsRefused;
  m_state = kOlsSendingCookie;
  if (m_data->cookie.state != 0) return kOlsRefused;
  m_data->cookie.address = address;
  m_data->cookie.port = port;
  // Address and port are written first, so the request never goes up with old values.
  m_data->cookie.state = 1;
  return kOlsStarted;
}

void COLS_System::StartHosting(int socket, uint16_t port) {
  m_data->hostingSocket = socket;
  m_data->hostingPort = port;
  // The socket and port are stored before the state asks for the start.
  m_hostingState = kOlsHostingStartRequested;
}

void COLS_System::StopHosting() {
  int32_t expected = kOlsHosting;
  // The exchange happens only from kOlsHosting, so a stop on error that Update has set is not
  // overwritten.
  m_hostingState.compare_exchange_strong(expected, kOlsHostingStopRequested);
}

// Ids run from 1 to 254, and the first registration of a name stays. A second name may share an
// id; it then shares the value too, with the type given first.
void COLS_System::RegisterServerKey(int32_t id, const char* name, int32_t type) {
  if (!name || id < 1 || id > 254) return;
  pl::ScopedLock hold(m_data->dataLock);
  if (m_data->keyNames.count(name)) return;
  m_data->keyNames[name] = id;
  if (!m_data->keyValues.count(id)) {
    OlsKeyValue v;
    v.type = type;
    m_data->keyValues[id] = v;
  }
}

void COLS_System::RegisterCustomServerKey(const char* name, int32_t type) {
  if (!name) return;
  int32_t id;
  {
    pl::ScopedLock hold(m_data->dataLock);
    if (m_data->keyNames.count(name) || m_data->lastCustomKey >= 254) return;
    id = ++m_data->lastCustomKey;
  }
  RegisterServerKey(id, name, type);
}

int32_t COLS_System::GetServerKeyId(const char* name) const {
  if (!name) return -1;
  pl::ScopedLock hold(m_data->dataLock);
  auto it = m_data->keyNames.find(name);
  return it == m_data->keyNames.end() ? -1 : it->second;
}

void COLS_System::SetServerKeyInt(const char* name, int32_t value) { SetServerKeyInt64(name, value); }

void COLS_System::SetServerKeyInt64(const char* name, int64_t value) {
  if (!name) return;
  pl::ScopedLock hold(m_data->dataLock);
  auto it = m_data->keyNames.find(name);
  if (it == m_data->keyNames.end()) return;  // never registered: nothing to set
  // The entry exists already, because RegisterServerKey adds the name and its value under one
  // lock.
  OlsKeyValue& v = m_data->keyValues[it->second];
  if (v.number != value) m_data->keysChanged = true;
  v.number = value;
}

void COLS_System::SetServerKeyString(const char* name, const char* value) {
  if (!name) return;
  pl::ScopedLock hold(m_data->dataLock);
  auto it = m_data->keyNames.find(name);
  if (it == m_data->keyNames.end()) return;
  OlsKeyValue& v = m_data->keyValues[it->second];
  // Texts are compared without regard to case, and a null value marks the keys as changed.
  if (!v.hasText || !value || !OlsEqualNoCase(v.text.c_str(), value)) m_data->keysChanged = true;
  v.hasText = value != nullptr;
  v.text = value ? value : "";
}

void COLS_System::AddTask(IOLS_Task* task) {
  // Adding and removing go through the same queue, told apart by the flag. Without a worker the
  // call does nothing.
  if (task && m_worker) m_worker->QueueTask(task, true);
}

void COLS_System::RemoveTask(IOLS_Task* task) {
  if (task && m_worker) m_worker->QueueTask(task, false);
}

}  // namespace OnlineSvc
