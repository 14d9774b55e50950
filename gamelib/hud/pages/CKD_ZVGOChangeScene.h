// CKD_ZVGOChangeScene ("Menu\sc_change."): the page that covers the screen
// while the race changes scene: after a crash (the fade follows the
// player's bike reset by itself), when the bike enters the pit box (211)
// and when the game flow asks for a change (code 6715800 through the
// race, its kind as data). Once the screen is covered the page asks the
// flow for "CHANGE_SCENE" (kind 1 also takes the bike out of the box) and
// lets the fade return.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CKD_RaceView.h"
#include "gamelib/hud/overprints/CKD_ZOChangeScene.h"
#include "libs/genericlib/IObject.h"

class CKD_ZVGOChangeScene : public CKD_RaceView, public IObject {
 public:
  static constexpr int32_t kChangeSceneRequest = 6715800;

  explicit CKD_ZVGOChangeScene(CKD_ZFlashFile* movie);
  ~CKD_ZVGOChangeScene() override;
  void Release() override { CKD_RaceView::Release(); }

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  CKD_ZOChangeScene& Fade() { return m_oFade; }

 private:
  CKD_ZOChangeScene m_oFade{"MOV_caduta"};
  IObject* m_poRaceListened = nullptr;
};
