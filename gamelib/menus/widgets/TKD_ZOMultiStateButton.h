// TKD_ZOMultiStateButton<W>: one logical button drawn by six movie buttons
// of widget kind W (text, image or text-image button), one per look, named
// after a base name and the look's suffix; at most one shows at a time. A
// plug-in of its screen: its own interface binds nothing but hears every
// placed object, which the six state buttons linked behind it take by
// name. Pressing a look that does not fire transitions (all but the normal
// one, unless set) is refused. The text kind remembers which looks were
// reset and keeps them hidden when they become current.
#pragma once

#include <cstdio>

#include "gamelib/menus/widgets/CKD_ZOMultiStateObject.h"
#include "libs/plyxplayer/ZPlugin.h"
#include "libs/plyxplayer/ZTransition.h"
#include "orv/Report.h"

template <class W, bool kTracksShown>
class TKD_ZOMultiStateButton : public CKD_ZPlugin, public CKD_ZOMultiStateObject {
 public:
  TKD_ZOMultiStateButton() {
    MarkInterfaceUnused();
    // A not-selected look can never take the focus.
    m_aoStates[kNotSelected].SetEnabled(false);
  }
  explicit TKD_ZOMultiStateButton(const char* baseName) : TKD_ZOMultiStateButton() { SetName(baseName); }

  // Names the six state buttons; a base name whose longest form does not
  // fit an instance name is refused whole (reported), false.
  bool SetName(const char* baseName) {
    if (!baseName) baseName = "";
    char names[kStates][CKD_ZCallbackInterface::kNameSize];
    for (int i = 0; i < kStates; ++i) {
      const int n = std::snprintf(names[i], sizeof names[i], "%s%s", baseName, kSuffixes[i]);
      if (n < 0 || n >= static_cast<int>(sizeof names[i])) {
        ORV::Report("TKD_ZOMultiStateButton::SetName: \"%s\" is too long for its state names", baseName);
        return false;
      }
    }
    for (int i = 0; i < kStates; ++i) {
      m_aoStates[i].SetName(names[i]);
      GetInterface().Link(&m_aoStates[i]);
    }
    RefreshStates();
    return true;
  }
  void SetEnabled(bool enabled, int state = kAllStates) {
    ForStates(state, [&](W& b, int) { b.SetEnabled(enabled); });
  }
  void SetFiresTransitions(int state, bool fires) {
    for (int i = 0; i < kStates; ++i)
      if (state == kAllStates || state == i) m_abFires[i] = fires;
  }
  void ResetStates(int state = kAllStates) {
    ForStates(state, [&](W& b, int i) {
      b.Hide();
      m_abShownWhenCurrent[i] = false;
    });
  }
  void ShowCurrent() {
    m_aoStates[m_iState].Show();
    m_abShownWhenCurrent[m_iState] = true;
  }
  // Undoes ResetStates: every look shows again when it becomes current.
  void ShowStates() {
    for (bool& shown : m_abShownWhenCurrent) shown = true;
    RefreshStates();
  }
  void RefreshStates() {
    for (int i = 0; i < kStates; ++i)
      if (i != m_iState) m_aoStates[i].Hide();
    m_aoStates[m_iState].Show();
  }
  void SilenceNextSound() { m_aoStates[m_iState].SilenceNextSound(); }

  void SetState(int32_t state) override {
    if (state < 0 || state >= kStates) {
      ORV::Report("TKD_ZOMultiStateButton::SetState: %d non gestito!", int{state});
      return;
    }
    if (state == m_iState) return;
    m_aoStates[m_iState].Hide();
    m_iState = state;
    if (!kTracksShown || m_abShownWhenCurrent[state]) m_aoStates[state].Show();
  }
  int32_t GetState() override { return m_iState; }

  CKD_ZPlacedObj* GetPlacedObj() override { return m_aoStates[m_iState].GetPlacedObj(); }
  int OnTransition(SKD_ZTransition* transition) override {
    CKD_ZPlacedObj* current = m_aoStates[m_iState].GetPlacedObj();
    if (transition && current && transition->IsForObject(current) && !m_abFires[m_iState]) return 0;
    return -1;
  }

  W& StateButton(int state) { return m_aoStates[state >= 0 && state < kStates ? state : 0]; }
  W& Current() { return m_aoStates[m_iState]; }

 protected:
  template <class F>
  void ForStates(int state, F f) {
    for (int i = 0; i < kStates; ++i)
      if (state == kAllStates || state == i) f(m_aoStates[i], i);
  }

  W m_aoStates[kStates];
  int32_t m_iState = kNormal;
  bool m_abFires[kStates] = {true, false, false, false, false, false};
  bool m_abShownWhenCurrent[kStates] = {true, true, true, true, true, true};
};
