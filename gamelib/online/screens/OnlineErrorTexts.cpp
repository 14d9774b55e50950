/*
 * Maps an error's kind and detail, with a snapshot of the session's state, to the key of the
 * dialog's text. GetOnlineErrorContext takes the snapshot and GetOnlineErrorTextKey works from it
 * alone, returning a key for any pair of numbers.
 */
#include "gamelib/online/screens/OnlineErrorTexts.h"

#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"

namespace ONLINE {

const char* GetOnlineErrorTextKey(uint32_t kind, uint32_t detail, const OnlineErrorContext& c) {
  const bool underWay = c.sessionExists && c.inGame;
  // The kind must be chosen first because details are reused: 19 means a failed host negotiation
  // under 26 or 27, but a firewall text in the default branch.
  switch (kind) {
    case 26:
    case 27:
      switch (detail) {
        case 1: return "OL_DIALOG_ROOM_FULL";
        case 2: return "OL_DIALOG_GAME_STARTED";
        case 19: return "OL_DIALOG_HOST_NEGOTIATION_FAILED";
        default: return "OL_DIALOG_ERROR_CANT_JOIN";
      }
    case 28:
    case 29:
      // Hosting is tested first, so a local host is never told that the connection to the host was
      // lost.
      if (c.sessionExists && c.localHost) return "OL_DIALOG_HOST_ALONE";
      if (underWay && c.matchType == 0) return "OL_DIALOG_HOST_CONN_LOST_IN_GAME";
      return "OL_DIALOG_HOST_CONN_LOST";
    default:
      switch (detail) {
        case 3: return underWay ? "OL_DIALOG_NETWORK_ERROR_IN_GAME" : "OL_DIALOG_NETWORK_ERROR";
        case 18: return "OL_DIALOG_KICKED";
        case 19: return "OL_DIALOG_FIREWALL_CONNECTION";
        case 20: return "OL_DIALOG_ANOTHER_LOGGEDIN";
        default: return underWay ? "OL_DIALOG_OLS_CONN_LOST_IN_GAME" : "OL_DIALOG_OLS_CONN_LOST";
      }
  }
}

OnlineErrorContext GetOnlineErrorContext(const OnlineManagerBase& manager, int32_t matchType) {
  OnlineErrorContext c;
  const OnlineSessionBase* session = manager.GetSession();
  c.sessionExists = session != nullptr;
  c.localHost = session && session->IsHost();
  c.inGame = session && session->IsInGame();
  c.matchType = matchType;
  return c;
}

}  // namespace ONLINE
