// The game module's behaviour object. Its first update makes the
// application object (CQRB09App), which starts the game's services and its
// game flow; every update then runs the application's frame. When the
// application asks to quit, the behaviour counts down a few frames and
// posts one close message to the engine's window, which ends the main loop;
// Terminate runs the application's orderly shutdown.
//
// A start that fails (another copy of the game holds the settings folder's
// instance lock, the game's archives are missing or damaged, or the
// application cannot start) shows a message, ticks
// nothing more and ends the program through the same close with the
// program's exit code (pl/exit_code.h) set to kExitStartFailed. Game data
// that cannot be read while the game runs (FatalError.h) is told the same
// way and ends the game through the orderly exit below.
//
// Development switch: a frame limit from the environment variable
// QRB09_EXIT_AFTER_FRAMES or the command line ("--frames N"). After that
// many frames the behaviour raises the exit request as the quit dialog's
// "YES" does, and the exit takes the path above.
#pragma once

#include <cstdint>

#include "engine/runtime/IBehaviourBase.h"
#include "gamelib/shell/app/CKD_InstanceLock.h"

namespace qrb {

// The frame limit from an environment value and the program's arguments
// (the environment wins); 0 for none. Values that are not a positive number
// count as none.
uint64_t ParseFrameLimit(const char* environmentValue, const char* const* arguments, int count);
// The same from the running process.
uint64_t FrameLimitOfProcess();

}  // namespace qrb

namespace ORV {

class CQRB09App;

class CAppBehaviour : public IBehaviourBase {
 public:
  enum ERunState { eRun_Created = 1, eRun_Running = 2, eRun_Initialised = 3, eRun_Exiting = 4 };
  // Frames between the quit request and the close message.
  static constexpr int kExitCountdown = 3;
  // The program's exit code after a start that failed.
  static constexpr int32_t kExitStartFailed = 1;

  CAppBehaviour(IAllocator* allocator, uint64_t frameLimit);
  ~CAppBehaviour() override;

  int32_t Init(CEngine* engine) override;
  int32_t Update(float time, float elapsed) override;
  int32_t Terminate() override;
  // "gettoolinterface", in any letter case, answers 1 with the tool
  // interface in *out; any other name 0, *out untouched.
  int32_t GetInterface(const char* name, void** out) override;
  DeallocatorFunc GetDeallocatorFunc() const override;

  uint64_t GetFrames() const { return m_uFrames; }
  bool HasAskedToClose() const { return m_bCloseAsked; }
  int GetRunState() const { return m_iRunState; }
  CQRB09App* GetApp() const { return m_poApp; }

 private:
  static void Free(const Object* object);
  void AskToClose();
  // The message, the exit code and the way out of a start that failed.
  void FailStart(const char* caption, const char* text);
  // False only when another copy of the game holds the lock.
  bool TakeInstanceLock();

  uint64_t m_uFrameLimit;
  uint64_t m_uFrames = 0;
  bool m_bInputRegistered = false;
  bool m_bCloseAsked = false;
  int m_iRunState = eRun_Created;
  int m_iCountdown = 0;
  CQRB09App* m_poApp = nullptr;
  CKD_InstanceLock m_oInstanceLock;
};

}  // namespace ORV
