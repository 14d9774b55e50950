// OnlineSvc::COLS_System: the one object through which the game uses the
// online service. It holds the game's service identity, logs the player in
// and out, keeps the server keys that describe a hosted session, announces
// the session through query reporting, refreshes the list of hosted
// sessions, sends NAT-negotiation cookies, and owns the worker thread
// "OLSThread" that steps every service module every 30 ms while there is
// work. The game calls Update once a frame on its main thread; that is the
// only place listeners hear from it, so listeners run on the main thread.
//
// Errors never come back from the calls: a failing step records (category,
// code) and the next Update turns it into a forced logout with event 6.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/onlineservices/browser/SBServer.h"
#include "libs/genericlib/IObject.h"

namespace OnlineSvc {

class IOLS_Task;
struct COLS_SystemData;
class COLS_SystemWorker;

enum OlsSystemState : int32_t {
  kOlsIdle = 0,
  kOlsLoggingIn = 1,
  kOlsLoggedIn = 2,
  kOlsRefreshing = 3,
  kOlsSendingCookie = 4,
  kOlsLoggingOut = 6,
  kOlsLogoutFinished = 7,
};

enum OlsEvent : int32_t {
  kOlsEventLoggedIn = 0,
  kOlsEventLoggedOut = 1,
  kOlsEventServerList = 2,
  kOlsEventCookieSent = 3,
  kOlsEventLoginReset = 4,
  kOlsEventIdle = 5,
  kOlsEventError = 6,
};

enum OlsHostingState : int32_t {
  kOlsHostingNone = 0,
  kOlsHostingStartRequested = 1,
  kOlsHosting = 2,
  kOlsHostingStopRequested = 3,
  kOlsHostingStoppedOnError = 4,
};

enum OlsErrorCategory : int32_t { kOlsErrorLogin = 1, kOlsErrorBrowse = 2, kOlsErrorConnection = 3 };
enum OlsKeyType : int32_t { kOlsKeyInt = 1, kOlsKeyString = 2, kOlsKeyInt64 = 3 };
enum OlsCallResult : int32_t { kOlsStarted = 1, kOlsRefused = 2 };

// The list a refresh fills: delivery swaps the whole list in.
using OlsServerList = std::vector<SBServerPtr>;

struct OlsError {
  int32_t category = 0;
  int32_t code = 0;
};

class COLS_System : public IObject {
 public:
  // Builds the singleton (null afterwards when that failed). The secret key
  // comes from the game's settings; an empty key leaves hosting and
  // browsing refused at login (both key their ciphers with it).
  static void Create(const char* gameName, const char* secretKey, int32_t gameId, int32_t productId,
                     uint32_t gameVersion, int32_t distributionId);
  static COLS_System* GetInstance();
  static void DestroyInstance();

  ~COLS_System() override;

  bool CanLogin();
  int32_t Login(const char* nick, const char* email, const char* password, bool fullLogin);
  // The login kind 0 of the original flow: no presence login, the player id
  // is the machine id with bit 32 set.
  int32_t LoginAnonymous();
  int32_t Logout();
  void Update();

  uint64_t GetProfileId() const;
  static bool IsMachineProfileId(uint64_t id) { return (id >> 32) & 1u; }
  uint64_t GetMachineId() const;
  const char* GetSecretKey() const;
  const char* GetGameName() const;
  int32_t GetGameId() const;
  uint32_t GetGameVersion() const;
  bool IsFullLogin() const;
  bool IsServiceAvailable() const;
  const struct AuthCertificate* GetLoginCertificate() const;
  const struct AuthPrivateData* GetLoginPrivateData() const;
  struct CompInterface* GetCompetitionInterface() const;
  // The statistics tables' interface of a full login (null otherwise).
  struct StorageInterface* GetStorageInterface() const;
  // Host order; 0 without a browser.
  uint32_t GetPublicIp() const;
  OlsError GetLastError() const;
  int32_t GetState() const { return m_state.load(); }
  int32_t GetHostingState() const { return m_hostingState.load(); }
  uint32_t GetLastNatCookie() const;

  void RequestUsageReport() { m_usageReportRequest = true; }
  void SetRichPresence(int32_t status, const char* statusText, const char* locationText);
  void SetRichPresenceW(int32_t status, const char16_t* statusText, const char16_t* locationText);

  int32_t BrowsingRefresh(OlsServerList* list);
  int32_t BrowsingCancel();
  // address in host order.
  int32_t SendNatNegotiateCookie(uint32_t address, uint16_t port);
  // The game's own UDP socket: query reporting only sends on it; the
  // socket's owner hands every foreign datagram to QrProcessPacket.
  void StartHosting(int socket, uint16_t port);
  void StopHosting();
  void RegisterServerKey(int32_t id, const char* name, int32_t type);
  void RegisterCustomServerKey(const char* name, int32_t type);
  void SetServerKeyInt(const char* name, int32_t value);
  void SetServerKeyInt64(const char* name, int64_t value);
  void SetServerKeyString(const char* name, const char* value);
  // The id a name was registered under, -1 when none.
  int32_t GetServerKeyId(const char* name) const;

  void AddTask(IOLS_Task* task);
  void RemoveTask(IOLS_Task* task);

  // Tests: records an error as a failing step would.
  void SetLastError(int32_t category, int32_t code);
  bool HasWorker() const;

 private:
  COLS_System();
  friend class COLS_SystemWorker;
  friend struct COLS_SystemSteps;

  std::atomic<int32_t> m_state{kOlsIdle};
  std::unique_ptr<COLS_SystemData> m_data;
  std::atomic<int32_t> m_hostingState{kOlsHostingNone};
  OlsServerList* m_browseTarget = nullptr;
  std::atomic<bool> m_usageReportRequest{false};
  std::unique_ptr<COLS_SystemWorker> m_worker;
};

}  // namespace OnlineSvc
