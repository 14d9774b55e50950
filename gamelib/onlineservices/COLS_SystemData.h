// The data block of OnlineSvc::COLS_System and its four tasks (login,
// logout, server-list refresh, NAT cookie). Private to the system and its
// worker. Task states are atomics: the starter writes them on the main
// thread, the worker steps them, Update resets them.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/browser/ServerBrowser.h"
#include "gamelib/onlineservices/competition/CompService.h"
#include "gamelib/onlineservices/storage/StorageService.h"
#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "pl/thread.h"

namespace OnlineSvc {

struct OlsKeyValue {
  int32_t type = 0;
  int64_t number = 0;
  std::string text;  // a copy: the caller's text need not outlive it
  bool hasText = false;
};

struct CLoginTask {
  std::atomic<int32_t> state{0};
  ResolveJob* jobs[5] = {};
  uint32_t resolved[5] = {};
  bool resolving = false;
  uint32_t stamp = 0;
  // Results posted by the presence and web-service callbacks (worker thread).
  bool connectDone = false;
  int connectResult = 0;
  int32_t connectProfileId = 0;
  uint32_t connectStamp = 0;
  bool webDone = false;
  bool webOk = false;
  uint32_t webStamp = 0;
  AuthLoginResult webResult;
};

struct CLogoutTask {
  std::atomic<int32_t> state{0};
};

struct CBrowseTask {
  std::atomic<int32_t> state{0};
  std::atomic<bool> cancel{false};
  OlsServerList servers;
};

struct CNatCookieTask {
  std::atomic<int32_t> state{0};
  uint32_t address = 0;  // host order
  uint16_t port = 0;
  uint32_t deadline = 0;
};

struct COLS_SystemData {
  std::string gameName;
  std::string secretKey;
  int32_t gameId = 0, productId = 0;
  uint32_t gameVersion = 0;
  int32_t distributionId = 0;
  uint64_t machineId = 0;
  std::atomic<uint64_t> profileId{0};
  char loginTicket[25] = {};
  int32_t loginKind = 0;
  std::string nick, email, password;
  std::atomic<bool> abort{false};
  PRSConnection presence = nullptr;
  ServerBrowser* browser = nullptr;
  CompInterface* competition = nullptr;
  StorageInterface* storage = nullptr;
  AuthCertificate certificate;
  AuthPrivateData privateData;
  // Guarded by dataLock.
  std::map<std::string, int32_t> keyNames;
  std::map<int32_t, OlsKeyValue> keyValues;
  int32_t lastCustomKey = 50;
  bool keysChanged = false;
  pl::CriticalSection dataLock;
  // A rich-presence status waiting for the worker (guarded by dataLock).
  bool statusPending = false;
  int32_t status = 0;
  std::string statusText, locationText;
  std::atomic<int32_t> errorCategory{0}, errorCode{0};
  std::atomic<uint32_t> natCookie{0};
  std::atomic<int> hostingSocket{-1};
  std::atomic<uint16_t> hostingPort{0};
  CLoginTask login;
  CLogoutTask logout;
  CBrowseTask browse;
  CNatCookieTask cookie;

  void SetError(int32_t category, int32_t code) {
    errorCode = code;
    errorCategory = category;
  }
};

}  // namespace OnlineSvc
