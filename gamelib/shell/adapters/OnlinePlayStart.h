// How the game makes online play at start-up: the online-service system
// with the settings of OnlineService.ini, the matchmaker's link to the
// service, the game's online manager, and the flow's adapter over it.
// Registered with the shell only when the settings read and apply (a
// machine without them has no online play and the online menu stays
// closed); any later failure leaves the shell without a manager.
#pragma once

namespace Shell {

// True when online play was registered.
bool RegisterOnlinePlay();

}  // namespace Shell
