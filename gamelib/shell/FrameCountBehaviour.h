// The game module's behaviour object as it stands until the game shell is
// built: it counts the engine's frames and, once a given number has run,
// asks the engine to close its window (which ends the main loop). The number
// comes from the environment variable QRB09_EXIT_AFTER_FRAMES or from the
// program's command line ("--frames N"); with neither, it runs until the
// window is closed or the program is told to stop. It registers the
// keyboard and the pads with the engine, as the game does.
#pragma once

#include <cstdint>

#include "engine/runtime/IBehaviourBase.h"

namespace qrb {

// The frame limit from an environment value and the program's arguments
// (the environment wins); 0 for none. Values that are not a positive number
// count as none.
uint64_t ParseFrameLimit(const char* environmentValue, const char* const* arguments, int count);
// The same from the running process.
uint64_t FrameLimitOfProcess();

class CFrameCountBehaviour : public ORV::IBehaviourBase {
 public:
  CFrameCountBehaviour(ORV::IAllocator* allocator, uint64_t frameLimit);
  ~CFrameCountBehaviour() override;

  int32_t Init(ORV::CEngine* engine) override;
  int32_t Update(float time, float elapsed) override;
  int32_t Terminate() override;
  int32_t GetInterface(const char* name, void** out) override;
  DeallocatorFunc GetDeallocatorFunc() const override;

  uint64_t GetFrames() const { return m_uFrames; }
  bool HasAskedToClose() const { return m_bCloseAsked; }

 private:
  static void Free(const ORV::Object* object);

  uint64_t m_uFrameLimit;
  uint64_t m_uFrames;
  bool m_bInitialized;
  bool m_bCloseAsked;
};

}  // namespace qrb
