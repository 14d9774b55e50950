// What the online states of the game flow use of online play: the online
// manager (login, errors, the lobby's entry kind, the current session, the
// search manager, the lobby views' helper and the race overprint) and the
// session of the current match. Online play implements these; the flow
// reaches them through Shell::Neighbours().onlineManager, which is null
// when there is no online manager (no online play in this build, or its
// creation failed): then the online menu stays closed.
//
// The manager and the session are IObjects: the listener states register
// with them and receive their reports through OnEvent, and compare the
// sender against them to ignore anyone else.
#pragma once

#include <cstdint>
#include <memory>

#include "libs/genericlib/IObject.h"

namespace Shell {
class CKD_OLBaseViewHelper;
}

namespace ONLINE {
class PlayerData;
}

// Codes of the online manager's answers and reports.
enum EKD_OnlineResult : int32_t {
  eOLResult_LoginFinished = 21,  // report: kind 1, 2 or 3
  eOLResult_Success = 23,        // StartLogin: started; TakeLastError: no error
  eOLResult_LoginFailed = 24,    // StartLogin or report: the code says why
};

// A pair (result or error type, code).
struct SKD_OnlineAnswer {
  int32_t type = eOLResult_Success;
  int32_t code = 0;
};

// A look-up of one player of a session. Empty (no record, not local, no
// data) when the session holds no such player: callers treat that as no
// player. The caller owns the handle and its share of the player data.
struct SKD_OLPlayerInfo {
  const void* m_pRecord = nullptr;  // the matchmaker's record of the player
  uint8_t m_bLocal = 0;
  uint8_t m_bFlag = 0;
  std::shared_ptr<ONLINE::PlayerData> m_pData;

  bool IsEmpty() const { return m_pRecord == nullptr && !m_pData; }
};

class IKD_OnlineSession : public IObject {
 public:
  // Listener report: the session has left the match.
  static constexpr int32_t kLeftMatch = 2;

  virtual void ResetLobbyTimer() = 0;
  virtual void SetupRace() = 0;
  // Leaves the match; the listeners hear kLeftMatch once it is left.
  virtual void Leave() = 0;
  virtual bool IsLocalHost() = 0;
  virtual bool IsInGame() = 0;

  // Players are named by 64-bit ids; 0 is no player.
  virtual uint64_t GetLocalPlayerId() = 0;
  // The id of the player at the index of the players' list, asked afresh
  // at every call; 0 when the index is not below the list's length.
  virtual uint64_t GetPlayerIdByIndex(uint32_t index) = 0;
  // Fills the handle for a player the session holds; empty otherwise.
  virtual void GetPlayer(uint64_t id, SKD_OLPlayerInfo* out) = 0;

  // The local player's handle, and the handle of the player at an index.
  SKD_OLPlayerInfo& GetLocalPlayerInfo(SKD_OLPlayerInfo& out);
  SKD_OLPlayerInfo& GetPlayerInfoByIndex(SKD_OLPlayerInfo& out, uint32_t index);
};

// The online race's overprint: shown while the race runs, a listener of
// the race, with a countdown for the championship's race session.
class IKD_OLOverprint {
 public:
  virtual ~IKD_OLOverprint() = default;
  virtual void SetShown(bool shown) = 0;
  virtual void ListenToRace(IObject* race) = 0;
  virtual void StartCountdown(float seconds) = 0;
  virtual void StopCountdown() = 0;
};

class IKD_OnlineManager : public IObject {
 public:
  // Lobby entry kinds: how the player came to the lobby.
  enum : int32_t { kLobbyFromRoomList = 1, kLobbyCreated = 2, kLobbyQuickMatch = 3 };

  // (23, 0) when the login has started (a type-21 or type-24 report
  // follows), otherwise the failure.
  virtual SKD_OnlineAnswer StartLogin() = 0;
  virtual void Logout() = 0;
  virtual void EnableErrorNotification(bool enabled) = 0;
  virtual bool HasMatchmakingError() = 0;
  virtual bool HasSessionError() = 0;
  // The last error, cleared by the call; (23, 0) when there is none.
  virtual SKD_OnlineAnswer TakeLastError() = 0;
  // The matchmaker's host query: this player hosts the match.
  virtual bool IsMatchHost() = 0;
  // While set, errors of types 28 and 29 are ignored.
  virtual void SetHostErrorSuppression(bool suppressed) = 0;
  virtual int32_t GetLobbyEntryKind() = 0;
  virtual bool IsPostRace() = 0;

  // Null when there is no current session.
  virtual IKD_OnlineSession* GetSession() = 0;
  // The search manager searches again with its stored criteria.
  virtual void RefreshSearch() = 0;
  virtual Shell::CKD_OLBaseViewHelper* GetViewHelper() = 0;
  virtual IKD_OLOverprint* GetOverprint() = 0;
  // Online play's step, once a frame on the application's thread.
  virtual void Update(float /*seconds*/) {}
};
