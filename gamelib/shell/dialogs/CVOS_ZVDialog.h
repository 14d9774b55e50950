// CVOS_ZVDialog: the page of a dialog movie. The view factory makes one for
// every movie named by a dialog model; the dialog state (CZDialog) fills it
// on entry. It plays the opening ("FRM_OPENED1"/"FRM_OPENED2" or
// "FRM_OPENED"), refuses every movie transition until the opening is done,
// turns a button's transition into that button's event, plays the closing
// ("FRM_END" or the exit animation "FRM_NAV_EXIT<n>") and keeps the other
// movies suspended while it is up. It also counts the time-out down, posts
// a device change when it watches the storage and posts the pending page
// event that a transition condition stored for it. A step back (Escape, a
// pad's B) presses the dialog's way back (its No, Cancel, Back or only
// button) once it is open.
//
// Everything it asks of its movie goes through IKD_ZDialogMovie; events go
// out as movie transitions (code 60), which reach the game flow through the
// menu player's transition behaviour, except "MC_DIALOGOPENED" and
// "PLAYER_BACK", which go straight to the machine.
#pragma once

#include <cstdint>

#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/dialogs/IKD_ZDialogMovie.h"
#include "libs/plyxplayer/ZView.h"
#include "libs/plyxplayer/ZViewsState.h"

struct SKD_DialogModel;

class CVOS_ZVDialog : public CKD_ZView {
 public:
  static constexpr int kButtons = CZDialog::kButtons;
  static constexpr int32_t kPostCode = 60;
  static constexpr float kNoInteractionSeconds = 40.0f;
  // Menu actions that close a dialog as a step back.
  static constexpr int kActionCancel = 23;
  static constexpr int kActionBack = 25;

  enum EOpenState { eOpening = 0, eOpenedWait = 1, eOpenedNotify = 2, eOpen = 3 };
  enum ECloseState { eNotClosing = 0, eClosing = 1, eMovieEnded = 2 };

  // One of the page's three text widgets, bound to the movie's text object
  // of its instance name.
  struct SText {
    char m_szName[64] = {};
    bool m_bActive = true;
    CKD_ZTextEntry m_oText;
    IKD_ZDialogObject* m_poObject = nullptr;
    void SetName(const char* name);
    // Applied to the bound object too, when there is one.
    void SetActive(bool active);
    // Takes the object when it carries the widget's name.
    bool Offer(IKD_ZDialogObject* object);
    // Shows the text in the bound object (nothing to do when none is bound).
    bool Refresh();
  };

  explicit CVOS_ZVDialog(IKD_ZDialogMovie* movie);

  void SetModel(int index);
  int GetModel() const { return m_iModel; }
  void SetUpdateCallback(KD_PFNDialogUpdate callback);
  void SetInitialSelection(int item) { m_iInitialSelection = item; }
  void SetButton(int button, const CKD_ZTextEntry* caption, const char* event);
  void SetDefaultButton(int button) { m_iDefaultButton = button; }
  // The button a step back presses (-1: none, the step back goes to the
  // game flow as "PLAYER_BACK").
  void SetBackButton(int button) { m_iBackButton = button; }
  void SetTimeout(float seconds);
  void SetDisplayFlag(uint8_t flag) { m_poMovie->SetDisplayFlag(flag); }
  void SetPoll(KD_PFNDialogPoll condition, const char* event, bool withTime);

  // CKD_ZView.
  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;

  // The view operations the dialog answers beyond the player's base view.
  // The movie registers its objects here as it places them (its own
  // wrapper around each placed object).
  void RegisterObject(IKD_ZDialogObject* object);
  // 0 refuses the movie transition, 1 accepts it.
  int OnTransition(const char* name, int32_t code);
  void OnTransitionAccepted(const char* event);
  // The menu input event: its second byte is the menu action. False when
  // the page consumed it.
  bool OnInput(const uint8_t* inputEvent);
  bool IsMovieEnded() const { return m_iCloseState == eMovieEnded; }

  SText m_MessageText, m_SubTitleText, m_TitleText;
  const CKD_ZTextEntry* m_apButtonText[kButtons] = {};
  int32_t m_iModel = -1;
  KD_PFNDialogPoll m_pfnPollCondition = nullptr;
  const char* m_szPollEvent = nullptr;
  uint8_t m_bPollWithTime = 1;
  KD_PFNDialogUpdate m_pfnUpdate = nullptr;
  uint8_t m_bHasButtons = 0;
  uint8_t m_bOpened1 = 0;
  uint8_t m_bResumePlay = 0;
  uint8_t m_bTimerOn = 0;
  float m_fTimer = 0.0f;
  uint8_t m_bNoInteractionOn = 0;
  float m_fNoInteraction = kNoInteractionSeconds;
  uint8_t m_bWatchStorage = 0;
  uint8_t m_bNotifyOpened = 0;
  int32_t m_iInitialSelection = -1;
  int32_t m_iExitAnimation = -1;
  int32_t m_iOpenState = eOpening;
  int32_t m_iCloseState = eNotClosing;
  CKD_ZViewsState m_ViewsState;
  const char* m_apszButtonEvent[kButtons] = {};
  int32_t m_iDefaultButton = -1;
  int32_t m_iBackButton = -1;
  // The movie's button objects, by button (null until the movie registers
  // them; cleared when the page closes).
  IKD_ZDialogObject* m_apButtonObject[kButtons] = {};

 private:
  const SKD_DialogModel* Model() const;
  void Post(const char* event, int32_t code = kPostCode);
  void CompleteOpening();
  // Tells the flow the opening is done; false when the news must wait.
  bool NotifyOpened();
  void ModelDataOnFirstUse();
  // The button number after the model's prefix, minus 1; -1 when the name
  // does not start with the prefix.
  int ButtonFromPrefixedName(const char* name) const;
  bool HasCaption(int button) const;

  IKD_ZDialogMovie* m_poMovie;
  bool m_bModelDataRead = false;
};

// Writes a temperature (degrees Celsius) into a text entry as the menu
// screens' measure formatter does in its Celsius mode: the number, then the
// unit text (text 6 of "MEASURE_UNITS").
void SetTemperatureText(CKD_ZTextEntry* entry, int8_t celsius);
