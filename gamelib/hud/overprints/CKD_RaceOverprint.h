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
#include <initializer_list>

#include "gamelib/hud/overprints/CKD_Layout.h"
#include "gamelib/hud/overprints/CKD_OverprintAction.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CKD_ZCallbackInterface;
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
  // The rev-counter page while its movie is loaded (null: none).
  CKD_ZVGOGaugeDynamicRPM* GetGauge() const;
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
  // The player's index in the race (-1 without a race or vehicle).
  int32_t PlayerVehicleIndex() const;
  // Offers a placed object to the gadgets in turn; true once one binds it.
  static bool OfferToGadgets(CKD_ZPlacedObj* object, std::initializer_list<CKD_ZCallbackInterface*> gadgets);
  // The object's instance name is `name`, case ignored.
  static bool IsNamed(CKD_ZPlacedObj* object, const char* name);

  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bLookBackReleasePending = false;
  // Written by the update, read by the render side.
  std::atomic<bool> m_bFallen{false};
  // The menu id of the rev-counter movie this overprint loaded (0: none).
  // Kept by id: the player may have destroyed that movie first (shutdown).
  int m_iGaugeId = 0;
  CKD_OverprintAction m_oLookBack{"CAMERA_BACK"};
  CKD_OverprintAction m_oChangeView{"CAMERA_CYCLE"};
  CKD_OverprintAction m_oPause{"GOTO_PAUSE"};
  CKD_ZOGOImage m_oTopLeft{"IMG_box_topleft"};
  IObject* m_poRaceListened = nullptr;
  IObject* m_poOptionsListened = nullptr;
};
