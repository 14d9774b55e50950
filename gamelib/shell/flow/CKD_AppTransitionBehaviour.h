// CKD_AppTransitionBehaviour: the menu player's transition behaviour in the
// running program. Movie events reach the game flow as the flow's own
// behaviour posts them; an event raised on another thread (the render
// side advancing a loading screen, which reports the render-only mode
// from there) is kept under a lock and posted by the application's next
// frame, so the machine is only ever touched by the application's thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gamelib/shell/flow/CKD_ZFSMTransitionBehaviour.h"

class CKD_AppTransitionBehaviour : public CKD_ZFSMTransitionBehaviour {
 public:
  // The thread that makes it is the application's.
  explicit CKD_AppTransitionBehaviour(CFSMMachine* machine);

  bool DoTransition(const char* event) override;
  // Posts what other threads raised, in order; the application's thread.
  void PostDeferred();
  size_t GetDeferredCount();

 private:
  CFSMMachine* m_poFlow;
  uint32_t m_uApplicationThread;
  std::mutex m_oLock;
  std::vector<std::string> m_oDeferred;
};
