/*
 * Builds and tears down the one online manager along with the transport and networking pool
 * beneath it, and holds errors back until the game flow can take them. SetError records an error
 * and either calls the sink at once or leaves a pending flag, which UpdateHook turns into one call
 * when the gate is open. The file-level variables remember what CreateInstance made, so that
 * DestroyInstance frees just that, in reverse order.
 */
#include "gamelib/online/CKD_OnlineManager.h"

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/UGNetworkManager.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/online/screens/OLPrevRiderFlag.h"
#include "libs/plyxplayer/ZFlashFile.h"

namespace ONLINE {

namespace {
CKD_OnlineManager* g_pOnlineManager = nullptr;
NET::UGNetworkManager* g_pOnlineTransport = nullptr;
bool g_bOnlinePoolOwned = false;
}

// A second call returns the existing manager and ignores both arguments. An empty factory or a
// null matchmaker undoes the steps taken so far, so a later call can start afresh.
CKD_OnlineManager* CKD_OnlineManager::CreateInstance(const MatchMakerFactory& makeMatchMaker,
                                                     OnlineSvc::COLS_System* system) {
  if (g_pOnlineManager) return g_pOnlineManager;
  // The network stack allocates from the networking pool: it comes first.
  if (!NET::NetMemoryManager::IsInitialized()) {
    if (!NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE)) return nullptr;
    g_bOnlinePoolOwned = true;
  }
  g_pOnlineTransport = new NET::UGNetworkManager();
  std::unique_ptr<NET::INetMatchMaker> matchmaker = makeMatchMaker ? makeMatchMaker(*g_pOnlineTransport) : nullptr;
  if (!matchmaker) {
    delete g_pOnlineTransport;
    g_pOnlineTransport = nullptr;
    if (g_bOnlinePoolOwned) NET::NetMemoryManager::DestroyMemoryPool();
    g_bOnlinePoolOwned = false;
    return nullptr;
  }
  g_pOnlineManager = new CKD_OnlineManager(std::move(matchmaker), system);
  // From here on an online race's overprints name the online players.
  OLPrevRiderFlag::Register();
  return g_pOnlineManager;
}

CKD_OnlineManager* CKD_OnlineManager::GetInstance() { return g_pOnlineManager; }

void CKD_OnlineManager::DestroyInstance() {
  if (!g_pOnlineManager) return;
  // The manager owns the matchmaker, which was built over the transport, so it goes first and the
  // pool last. The global pointer stays set during the delete: an OnSessionDestroying call made
  // from the destructor must still pass its identity test.
  delete g_pOnlineManager;
  g_pOnlineManager = nullptr;
  delete g_pOnlineTransport;
  g_pOnlineTransport = nullptr;
  // A pool that was there before the manager is its maker's to destroy.
  if (g_bOnlinePoolOwned) NET::NetMemoryManager::DestroyMemoryPool();
  g_bOnlinePoolOwned = false;
}

void CKD_OnlineManager::OnSessionCreated(OnlineSessionBase* session) {
  if (this == g_pOnlineManager) IKD_HudOnlineSession::Current() = session;
}

void CKD_OnlineManager::OnSessionDestroying(OnlineSessionBase* session) {
  if (this == g_pOnlineManager && IKD_HudOnlineSession::Current() == session) IKD_HudOnlineSession::Current() = nullptr;
}

void CKD_OnlineManager::SetError(uint32_t kind, uint32_t detail) {
  if (m_bIgnoreHostErrors && (kind == OLERR_HOST_LOST || kind == OLERR_HOST_ALONE)) return;
  RecordError(kind, detail);
  m_bErrorPending = !m_bGateOpen;
  if (m_bGateOpen) PostErrorEvent();
}

void CKD_OnlineManager::UpdateHook(float) {
  if (m_bErrorPending && m_bGateOpen) {
    OnlineLog("Notify pending error. This is a global state transition\n");
    // Cleared before the sink runs: if the sink closes the gate and sets a new error, that error's
    // pending flag must survive.
    m_bErrorPending = false;
    PostErrorEvent();
  }
}

void CKD_OnlineManager::PostErrorEvent() {
  if (m_fnErrorSink) m_fnErrorSink();
}

bool CKD_OnlineManager::IsPostRace() const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  const int32_t state = mm ? mm->GetState() : NET::MM_STATE_IDLE;
  switch (state) {
    case NET::MM_STATE_ENDING:
    case NET::MM_STATE_ENDED:
      return true;
    case NET::MM_STATE_IDLE:
    case NET::MM_STATE_LOBBY:
    case NET::MM_STATE_LEAVING:
    case NET::MM_STATE_ERROR:
      return false;
    // MM_STATE_INGAME has no case of its own, so a race still running ends up here: logged, then
    // false.
    default:
      OnlineLog("CKD_OnlineManager::IsPostRace() default %u\n", static_cast<unsigned>(state));
      return false;
  }
}

void CKD_OnlineManager::Logout() {
  OnlineManagerBase::Logout();
  // Comes after the base logout, so an error raised by logging out is dropped as well.
  m_bErrorPending = false;
}

}  // namespace ONLINE

namespace ONLINE {

void CKD_OnlineManager::EnableOverprintInput(bool enable) {
  OLOverprint* page = GetOverprint();
  CKD_ZFlashFile* movie = page ? page->GetFlashFile() : nullptr;
  if (!movie) return;
  if (!enable) {
    // Only the first of several disable calls saves the input state; a second would read back the
    // false just set. With input on, disable, disable, enable gives true again.
    if (!m_bOverprintInputOff) {
      m_bOverprintInputWas = movie->IsInputEnabled();
      movie->SetInputEnabled(false);
      m_bOverprintInputOff = true;
    }
    movie->Pause();
  } else {
    // The movie's own pause keeps the input it met (off by then): the
    // remembered input goes back after it.
    movie->Resume();
    if (m_bOverprintInputOff) {
      movie->SetInputEnabled(m_bOverprintInputWas);
      m_bOverprintInputOff = false;
    }
  }
}

}  // namespace ONLINE
