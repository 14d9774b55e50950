// The text the online error dialog shows for the online manager's last
// error (kind, detail), with what the dialog knows of the session: whether
// one exists, whether the local player hosts it, whether a match is under
// way, and the online quick race's match type.
#pragma once

#include <cstdint>

namespace ONLINE {

class OnlineManagerBase;

struct OnlineErrorContext {
  bool sessionExists = false;
  bool localHost = false;
  bool inGame = false;
  int32_t matchType = -1;
};

const char* GetOnlineErrorTextKey(uint32_t kind, uint32_t detail, const OnlineErrorContext& context);
// The context read from the manager's session; matchType is the online
// quick race record's.
OnlineErrorContext GetOnlineErrorContext(const OnlineManagerBase& manager, int32_t matchType);

}  // namespace ONLINE
