// CKD_ZOMultiStateTextButton: one logical button drawn by six movie
// buttons, one per look, named after a base name and the look's suffix;
// at most one shows at a time. A plug-in of its screen: its own interface
// binds nothing but hears every placed object, which the six state buttons
// linked behind it take by name. Pressing a look that does not fire
// transitions (all but the normal one, unless set) is refused.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOMultiStateObject.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "libs/plyxplayer/ZPlugin.h"

class CKD_ZOMultiStateTextButton : public CKD_ZPlugin, public CKD_ZOMultiStateObject {
 public:
  CKD_ZOMultiStateTextButton();
  explicit CKD_ZOMultiStateTextButton(const char* baseName);
  CKD_ZOMultiStateTextButton(const char* baseName, const char* labelName, const char* labelKey, uint16_t labelColumn);

  // Names the six state buttons; a base name whose longest form does not
  // fit an instance name is refused whole (reported), false.
  bool SetName(const char* baseName);
  void SetTextName(const char* labelName);
  void SetTextKey(const char* key, uint16_t column, int state = kAllStates);
  void SetDescriptionKey(const char* key, uint16_t column, int state = kAllStates);
  void SetText(const CKD_ZTextEntry& text, int state = kAllStates);
  void SetEnabled(bool enabled, int state = kAllStates);
  void SetFiresTransitions(int state, bool fires);
  void ResetStates(int state = kAllStates);
  void ShowCurrent();
  void RefreshStates();
  void SilenceNextSound() { m_aoStates[m_iState].SilenceNextSound(); }

  void SetState(int32_t state) override;
  int32_t GetState() override { return m_iState; }

  CKD_ZPlacedObj* GetPlacedObj() override { return m_aoStates[m_iState].GetPlacedObj(); }
  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOTextButton& StateButton(int state) { return m_aoStates[Valid(state) ? state : 0]; }
  CKD_ZOTextButton& Current() { return m_aoStates[m_iState]; }

 private:
  static bool Valid(int state) { return state >= 0 && state < kStates; }
  template <class F>
  void ForStates(int state, F f) {
    for (int i = 0; i < kStates; ++i)
      if (state == kAllStates || state == i) f(m_aoStates[i], i);
  }

  CKD_ZOTextButton m_aoStates[kStates];
  int32_t m_iState = kNormal;
  bool m_abFires[kStates] = {true, false, false, false, false, false};
  bool m_abShownWhenCurrent[kStates] = {true, true, true, true, true, true};
};
