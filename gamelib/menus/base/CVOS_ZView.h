// CVOS_ZView: the base of every front-end screen. A plug-in view bound to
// one menu movie that adds what all screens have: the six PC buttons of the
// bottom bar (each starting disabled, its label taking the movie's text),
// a title and an information text, a listener part through which the
// screen hears other objects, and tracking of the movie's focus so that a
// screen hears a focus move once, on the next Update. Screens are made
// from the engine allocator and Release gives them back to it.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/genericlib/IObject.h"
#include "libs/plyxplayer/ZPluginView.h"

class CKD_ZNavigationMng;
class CKD_ZNavigationObj;

class CVOS_ZView : public CKD_ZPluginView, public IObject {
 public:
  enum ePcButton { kConfirm = 0, kBack, kExtra1, kExtra2, kExtra3, kExtra4, kPcButtons };

  explicit CVOS_ZView(CKD_ZFlashFile* movie);
  ~CVOS_ZView() override;

  void Release() override;
  void Update(float dt) override;
  bool PreFrame(float /*dt*/) override { return true; }
  void ViewRegisterObj(CKD_ZPlacedObj* object) override { RegisterObj(object); }
  bool OnInput(const SInputMessage* message) override;
  // The plug-ins first, then the buttons the page gave an action.
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  // The plug-ins first; then the wheel turns what the page's arrows turn:
  // left and right on a page whose arrows are all sideways (a carousel),
  // up and down otherwise.
  bool OnPointerWheel(bool away, uint8_t* action) override;
  void OnTransitionAccepted(SKD_ZTransition* /*transition*/) override { m_bTransitionAccepted = true; }
  bool OnTransitionEnd(SKD_ZTransition* /*transition*/) override { return false; }
  // A focus move, heard on the Update after it (null: no focus).
  virtual void OnSelectionChanged(CKD_ZNavigationObj* /*selection*/) {}

  // The plug-ins first, then the PC buttons and the two texts; true when
  // someone claimed the object. Screens with member widgets call it first.
  virtual bool RegisterObj(CKD_ZPlacedObj* object);

  CKD_ZOTextButton& PcButton(ePcButton which) { return m_aoPcButtons[which]; }
  // A PC button the page offers shows and answers its key and a click
  // (they start disabled: a button only shown takes neither); one not
  // offered hides and answers nothing.
  void OfferPcButton(ePcButton which, bool offered = true);
  // A click on the button (a page's or a list's arrow, which the focus
  // never rests on or which the page turns with its keys) stands for that
  // menu action, as its key would, steps times (an item two places away);
  // a multi-state button in each of its looks.
  void ClickStandsFor(const CKD_ZCallbackInterface& button, uint8_t action, uint8_t steps = 1);
  template <class W, bool kTracksShown>
  void ClickStandsFor(TKD_ZOMultiStateButton<W, kTracksShown>& button, uint8_t action, uint8_t steps = 1) {
    for (int s = 0; s < CKD_ZOMultiStateObject::kStates; ++s) ClickStandsFor(button.StateButton(s), action, steps);
  }
  CVOS_ZOText& Title() { return m_oTitle; }
  CVOS_ZOText& Info() { return m_oInfo; }
  CKD_ZNavigationMng* GetNavigationMng() const { return m_poNavigation; }
  bool IsTransitionAccepted() const { return m_bTransitionAccepted; }

  static constexpr const char* kPcButtonNames[kPcButtons] = {"PCBTN_CONFIRM", "PCBTN_BACK",   "PCBTN_EXTRA1",
                                                             "PCBTN_EXTRA2",  "PCBTN_EXTRA3", "PCBTN_EXTRA4"};
  static constexpr const char* kPcLabelNames[kPcButtons] = {"TXT_confirm", "TXT_back",   "TXT_extra1",
                                                            "TXT_extra2",  "TXT_extra3", "TXT_extra4"};

 protected:
  bool m_bTransitionAccepted = false;
  CKD_ZNavigationMng* m_poNavigation = nullptr;
  CKD_ZNavigationObj* m_poLastSelection = nullptr;
  CKD_ZOTextButton m_aoPcButtons[kPcButtons];
  CVOS_ZOText m_oTitle;
  CVOS_ZOText m_oInfo;
  float m_fDelay = 0.0f;
  bool m_bDelayDone = true;

 private:
  static constexpr int kClickButtons = 64;
  struct SClickButton {
    const CKD_ZCallbackInterface* button;
    uint8_t action;
    uint8_t steps;
  } m_aClickButtons[kClickButtons] = {};
  int m_iClickButtons = 0;
};
