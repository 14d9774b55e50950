// CKD_RaceOverprint: the base of the per-mode HUD pages drawn over the
// running race. On top of the layout it finds the player's vehicle, keeps
// the movie's opacity and top-left box to the HUD options, hides itself
// while the player's rider is down, and opens the pause menu (the
// transition "OPTIONS") when that is allowed. The derived overprints build
// their gadgets, bind them to the movie's objects and set them up with the
// player's vehicle when the page opens.
#pragma once

#include <atomic>
#include <cstdint>

#include "gamelib/hud/CKD_Layout.h"
#include "gamelib/hud/CKD_OverprintAction.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CKD_ZVGOGaugeDynamicRPM;
class IKD_HudVehicle;

class CKD_RaceOverprint : public CKD_Layout {
 public:
  explicit CKD_RaceOverprint(CKD_ZFlashFile* movie);
  ~CKD_RaceOverprint() override;
  void Release() override { CKD_RaceView::Release(); }

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  bool PreFrame(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;
  // True when the pause menu was asked for.
  virtual bool OpenPauseMenu();

  void ApplyHudSettings();
  const IKD_HudVehicle* GetPlayerVehicle() const { return m_poVehicle; }
  bool IsFallen() const { return m_bFallen; }
  CKD_ZOGOImage& TopLeftBox() { return m_oTopLeft; }
  CKD_ZVGOGaugeDynamicRPM* GetGauge() const { return m_poGauge; }
  // A system pause (a pad lost, the window left): the pause menu opens.
  void OnSystemPause();

 protected:
  // The options record changed (code 0).
  virtual void OnOptionsChanged() { ApplyHudSettings(); }
  // A race notification (the base does nothing with them).
  virtual void OnRaceEvent(int32_t /*code*/, int32_t /*data*/) {}

  void PollActions(float dt);
  // The player's rev counter, kept until the page closes.
  void LoadGauge();

  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bLookBackReleasePending = false;
  // Written by the update, read by the render side.
  std::atomic<bool> m_bFallen{false};
  // The rev-counter page this overprint loaded (null: none).
  CKD_ZVGOGaugeDynamicRPM* m_poGauge = nullptr;
  CKD_OverprintAction m_oLookBack{"CAMERA_BACK"};
  CKD_OverprintAction m_oChangeView{"CAMERA_CYCLE"};
  CKD_OverprintAction m_oPause{"GOTO_PAUSE"};
  CKD_ZOGOImage m_oTopLeft{"IMG_box_topleft"};
  IObject* m_poRaceListened = nullptr;
  IObject* m_poOptionsListened = nullptr;
};
