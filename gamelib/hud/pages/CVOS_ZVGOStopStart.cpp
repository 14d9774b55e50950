/*
 * Holds back the pad message until the black fade has shown and gone. Update checks the fade
 * before the base update runs, and m_bFadeVisible carries the last state from one call to the
 * next.
 */
#include "gamelib/hud/pages/CVOS_ZVGOStopStart.h"

#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "libs/plyxplayer/ZPlacedObj.h"

void CVOS_ZVGOStopStart::FollowFade(const CKD_ZOGOImage& fade, bool* wasVisible) {
  const CKD_ZPlacedObj* object = fade.GetPlacedObj();
  const bool visible = object && object->IsVisible() && object->GetColorTransform().mul[3] > 0;
  // Acts only on changes: InitWindow starts with the message barred and the fade unseen, so this
  // page allows it only after a fade has been seen.
  if (*wasVisible && !visible) CKD_RacePageContext::Get().padMessageAllowed = true;
  if (!*wasVisible && visible) CKD_RacePageContext::Get().padMessageAllowed = false;
  *wasVisible = visible;
}

bool CVOS_ZVGOStopStart::InitWindow(int initParameter) {
  CKD_RacePageContext::Get().padMessageAllowed = false;
  m_bFadeVisible = false;
  return CKD_GameMain::InitWindow(initParameter);
}

void CVOS_ZVGOStopStart::Update(float dt) {
  FollowFade(m_oFade, &m_bFadeVisible);
  CKD_GameMain::Update(dt);
}

void CVOS_ZVGOStopStart::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oFade.Bind(object)) return;
  CKD_GameMain::ViewRegisterObj(object);
}
