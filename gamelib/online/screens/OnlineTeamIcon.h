// The team icon of a session player ("team0<n>", n the team index + 1),
// shown by the result tables. A player the session no longer knows, or a
// team index off the team list (it comes from a peer), shows none.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

namespace ONLINE {
class OnlineManagerBase;
}

bool KD_SetOnlineTeamIcon(ONLINE::OnlineManagerBase* manager, uint64_t playerId,
                          CVOS_ZOBitmap::CKD_ZOBitmapData& image);
