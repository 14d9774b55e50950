// CZDialog: a modal question of the game as a state of the game flow. On
// entry it picks the smallest of the menu player's dialog models that holds
// its texts and buttons, loads that movie and fills its page
// (CVOS_ZVDialog) with the texts, the buttons and the events they post,
// the time-out and the storage watch; on exit it unloads the movie. The
// transitions that leave a dialog are ordinary transitions on the state,
// keyed by the events its page posts ("BTN_CHOICE1".. by default).
//
// A dialog whose texts fit no model, or whose movie does not load, has no
// page: it reports why once and stays where it is until a transition of
// its own or a global one takes the flow away.
#pragma once

#include <cstdint>

#include "libs/genericlib/CFSMState.h"
#include "libs/plyxplayer/ZTextEntry.h"

class CVOS_ZVDialog;

// A poll condition: called with the frame time and no state, or with no
// time and the machine's current state (as a transition condition).
using KD_PFNDialogPoll = bool (*)(float time, CFSMState* state);
// An update callback of the page: an event to post, or null.
using KD_PFNDialogUpdate = const char* (*)(float time, CVOS_ZVDialog* page);

class CZDialog : public CFSMState {
 public:
  static constexpr int kButtons = 6;

  CZDialog();
  ~CZDialog() override;

  // The default event of button n (0-based): "BTN_CHOICE1".."BTN_CHOICE6".
  // Compared by address: a graph that names its own event gives another
  // pointer even for the same text.
  static const char* GetDefaultButtonEvent(int button);
  static bool IsDefaultButtonEvent(const char* event);
  // Raised while a dialog marked over-dialog loads its movie.
  static bool IsOverDialogLoading();

  // The first empty button takes the caption, the event (null: its
  // default) and a transition to target on that event.
  void AddButton(const char* key, uint16_t index, CFSMState* target, const char* event = nullptr);

  void OnTransition(const char* event, bool forwarded, CFSMState* target) override;
  void OnEnter() override;
  void OnExit() override;

  CKD_ZTextEntry* GetTitle() { return &m_Title; }
  CKD_ZTextEntry* GetSubTitle() { return &m_SubTitle; }
  CKD_ZTextEntry* GetMessage() { return &m_Message; }
  CKD_ZTextEntry* GetButtonText(int button) {
    return button >= 0 && button < kButtons ? &m_aButtonText[button] : nullptr;
  }
  int CountButtons() const;
  // The button (0-based) a step back (Escape, a pad's B) answers: the one
  // the graph named (m_iBackButton), else the one captioned as a cancel or
  // a way back, else the one captioned "NO", else the only button; -1 when
  // every answer is a decision of its own.
  int GetBackButton() const;
  // The page of the open dialog movie; null when there is none.
  CVOS_ZVDialog* GetPage() const { return m_poPage; }

  CKD_ZTextEntry m_aButtonText[kButtons];
  CKD_ZTextEntry m_Title, m_SubTitle, m_Message;
  int32_t m_iDialogFile = 0;
  int32_t m_iModelKind = 0;
  const char* m_szPollEvent = nullptr;
  uint8_t m_bPollWithTime = 1;
  KD_PFNDialogPoll m_pfnPollCondition = nullptr;
  KD_PFNDialogUpdate m_pfnUpdate = nullptr;
  float m_fTimeout = 0.0f;
  uint8_t m_bNoInteraction = 0;
  uint8_t m_bWatchStorage = 0;
  uint8_t m_bNotifyOpened = 0;
  uint8_t m_bDisplayFlag = 0;
  int32_t m_iInitialSelection = -1;
  int32_t m_iDefaultButton = -1;
  int32_t m_iBackButton = -1;  // -1: found from the captions
  const char* m_apszButtonEvent[kButtons] = {};
  uint8_t m_bSaveTitle = 0;
  int32_t m_bOverDialog = 0;

 protected:
  // Empty button n takes the caption and its default event.
  void DefaultButton(int button, const char* key, uint16_t index);

 private:
  CVOS_ZVDialog* m_poPage = nullptr;
};

// The index of the smallest dialog model of the kind with room for the
// buttons whose boxes hold the texts; -1 when none qualifies. A title or
// subtitle that does not fit rules a model out except the table's last;
// the message must fit every model.
int ChooseDialogModel(const CKD_ZTextEntry& title, const CKD_ZTextEntry& subTitle, const CKD_ZTextEntry& message,
                      int buttons, int kind);

// The dialog page's pending page event (posted at its next update).
void SetPendingPageEvent(const char* event);
const char* GetPendingPageEvent();
