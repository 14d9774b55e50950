// The online manager's creation at start-up. Online play registers how its
// manager is made and destroyed (SetOnlineManagerMaker); the application's
// online start-up formats the networking memory pool and makes the
// manager, and installs it as the neighbours' online manager. Without a
// maker, or when the pool or the manager cannot be had, there is no
// manager and the online menu stays closed.
#pragma once

#include <cstddef>

#include "gamelib/shell/adapters/IKD_OnlineManager.h"

namespace Shell {

struct SOnlineManagerMaker {
  IKD_OnlineManager* (*create)() = nullptr;  // null when it failed
  void (*destroy)(IKD_OnlineManager* manager) = nullptr;
};

// The networking pool the game gives online play.
inline constexpr size_t kOnlinePoolSize = 2097152;

void SetOnlineManagerMaker(const SOnlineManagerMaker& maker);

// The pool, then the manager, installed in Neighbours().onlineManager;
// answers it (null: none). A second call answers the manager made before.
IKD_OnlineManager* CreateOnlineManager();
// The manager made here goes (uninstalled first), then the pool made here.
void DestroyOnlineManager();

}  // namespace Shell
