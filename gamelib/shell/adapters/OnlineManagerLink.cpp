/*
 * Makes the shell's one online manager on request and takes it down again, through the maker that
 * online play registered. One function-local static keeps the maker, the manager and whether the
 * pool was set up here, and destruction undoes just what it records. The maker has to be set
 * before creation, or the answer is null and the pool is left alone.
 */
#include "gamelib/shell/adapters/OnlineManagerLink.h"

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"

namespace Shell {

namespace {
struct SOnlineManagerLinkState {
  SOnlineManagerMaker maker;
  IKD_OnlineManager* manager = nullptr;
  // Stays false when the pool was already initialised, so neither a failed creation nor the
  // destruction takes down another owner's pool.
  bool ownsPool = false;
};

SOnlineManagerLinkState& OnlineLinkState() {
  static SOnlineManagerLinkState state;
  return state;
}
}  // namespace

void SetOnlineManagerMaker(const SOnlineManagerMaker& maker) { OnlineLinkState().maker = maker; }

IKD_OnlineManager* CreateOnlineManager() {
  SOnlineManagerLinkState& link = OnlineLinkState();
  if (link.manager) return link.manager;
  if (!link.maker.create) return nullptr;  // no online play in this build
  if (!NET::NetMemoryManager::IsInitialized()) {
    if (!NET::NetMemoryManager::InitMemoryPool(kOnlinePoolSize)) {
      Report("CreateOnlineManager", "the networking pool cannot be had");
      return nullptr;
    }
    link.ownsPool = true;
  }
  link.manager = link.maker.create();
  if (!link.manager) {
    Report("CreateOnlineManager", "the online manager cannot be made");
    if (link.ownsPool) NET::NetMemoryManager::DestroyMemoryPool();
    link.ownsPool = false;
    return nullptr;
  }
  Neighbours().onlineManager = link.manager;
  return link.manager;
}

void DestroyOnlineManager() {
  SOnlineManagerLinkState& link = OnlineLinkState();
  if (link.manager) {
    // Cleared only while the slot still holds this manager, and before the destroy call, so the
    // slot is not left pointing at a dead object.
    if (Neighbours().onlineManager == link.manager) Neighbours().onlineManager = nullptr;
    if (link.maker.destroy) link.maker.destroy(link.manager);
    link.manager = nullptr;
  }
  if (link.ownsPool) NET::NetMemoryManager::DestroyMemoryPool();
  link.ownsPool = false;
}

}  // namespace Shell
