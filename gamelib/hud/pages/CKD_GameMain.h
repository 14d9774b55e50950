// CKD_GameMain: the start page of a race (starting grid, stop-and-start,
// attract demo). It owns the per-player layout movies: on opening it loads
// each player view's overprint and change-scene movie and places them;
// when the race, or in a split race the view's own vehicle, is over it
// swaps the overprint for the end-of-race movie. It mutes the race's
// input and sound around a pause and lets the four page commands "EXIT",
// "RESTART", "REPLAY" and "ENDRACE" through to the game flow.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CKD_RaceView.h"
#include "libs/genericlib/IObject.h"

class CKD_GameMain : public CKD_RaceView, public IObject {
 public:
  static constexpr int kMaxViews = 2;

  explicit CKD_GameMain(CKD_ZFlashFile* movie);
  ~CKD_GameMain() override;
  void Release() override { CKD_RaceView::Release(); }

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  bool PreFrame(float dt) override;
  void OnTransitionAccepted(SKD_ZTransition* transition) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // 0 for a view at or beyond the count.
  int GetOverprintId(int view) const;
  int GetChangeSceneId(int view) const { return view >= 0 && view < kMaxViews ? m_aiChangeScene[view] : 0; }
  int GetPlayerViewCount() const { return m_iViews; }
  bool IsEnded(int view) const { return view >= 0 && view < kMaxViews && m_abEnded[view]; }
  bool IsInputSuspended() const { return m_bInputSuspended; }

  // True for "EXIT", "RESTART", "REPLAY" and "ENDRACE", case ignored.
  static bool IsPageCommand(const char* name);

 protected:
  // Loads a layout movie for a view, sets its pad and places it; its id or 0.
  int LoadLayout(const char* file, int view);
  void SwapToEndRace(int view);
  void SetInputSuspended(bool suspended);

  int m_aiOverprint[kMaxViews] = {0, 0};
  int m_iViews = 0;
  int m_aiChangeScene[kMaxViews] = {0, 0};
  bool m_abEnded[kMaxViews] = {false, false};
  IObject* m_poListened = nullptr;
  bool m_bInputSuspended = false;
  bool m_bInputWasEnabled = true;
};
