// CKD_FrontServicesLink: the application's answers to what the front pages
// ask of the game around them (IKD_FrontServices): events into the game
// flow's machine, the quit request, the pad that takes the menus (the
// engine's action maps swapped between that pad and slot 0), the game
// mode, the loading screens' bookkeeping and the application's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "gamelib/menus/front/IKD_FrontServices.h"

class CFSMMachine;
class CGDController;

namespace ORV {
class CEngine;
}

class CKD_FrontServicesLink : public IKD_FrontServices {
 public:
  // The thread that calls the constructor is the application's.
  CKD_FrontServicesLink(ORV::CEngine* engine, CGDController* controller);

  void PostFlowEvent(const char* event, int32_t priority) override;
  bool RequestQuit() override;
  void TakeMenuPad(int32_t pad) override;
  int32_t GetGameMode() override;
  void SetMusicSelection(int32_t selection) override;
  void ClearScreenToBlack() override;
  void SetLoadingScreenFlag(bool on) override { m_bLoadingScreen = on; }
  void AddLoadingScreen(int32_t delta) override { m_iLoadingScreens += delta; }
  bool IsApplicationThread() override;
  void SetQuitEnabled(bool enabled) override;
  bool HasQaMarker() override;
  // The player's race display option "KmUnit" (the loading pages' speeds).
  bool UsesImperialUnits() override;
  IKD_FrontVideo* GetBackgroundVideo() override { return m_poVideo; }
  void SetBackgroundVideo(IKD_FrontVideo* video) { m_poVideo = video; }

  bool IsLoadingScreenUp() const { return m_bLoadingScreen; }
  int32_t GetLoadingScreenCount() const { return m_iLoadingScreens; }

 private:
  ORV::CEngine* m_poEngine;
  CGDController* m_poController;
  uint32_t m_uApplicationThread;
  IKD_FrontVideo* m_poVideo = nullptr;
  std::atomic<bool> m_bLoadingScreen{false};
  std::atomic<int32_t> m_iLoadingScreens{0};
};
