/*
 * Runs a dialog through an opening state and a closing state, moved on by the movie's frame
 * labels, its transitions and the update of each frame. InitWindow locks navigation and saves the
 * other views, the labels open the dialog and unlock it, Update posts timer, poll and callback
 * events, and the first transition taken while open starts the closing. CloseWindow restores the
 * saved views. A model must be set before objects are registered, since the text and button names
 * are matched against it.
 */
#include "gamelib/shell/dialogs/CVOS_ZVDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/plyxplayer/ZStrings.h"

using Shell::Neighbours;

namespace {

constexpr char kTextButtonPrefix[] = "TXT_BUTTON";  // 10 characters

// The number that follows a prefix, or -1 when none does.
int DialogNumberAfter(const char* text, size_t prefixLength) {
  const char* digits = text + prefixLength;
  // Checking for a digit first rules out signs and blanks that atoi would accept. Text after the
  // number is ignored, so "TXT_BUTTON12_A" gives 12, while "TXT_BUTTON" alone gives -1.
  if (*digits < '0' || *digits > '9') return -1;
  return std::atoi(digits);
}

}  // namespace

// ---- text widgets ----

void CVOS_ZVDialog::SText::SetName(const char* name) {
  // A null name becomes an empty one, which Offer never matches; a name too long for the buffer is
  // cut.
  std::snprintf(m_szName, sizeof m_szName, "%s", name ? name : "");
}

void CVOS_ZVDialog::SText::SetActive(bool active) {
  m_bActive = active;
  if (m_poObject) {
    m_poObject->SetActive(active);
    m_poObject->SetVisible(active);
  }
}

bool CVOS_ZVDialog::SText::Offer(IKD_ZDialogObject* object) {
  if (!m_szName[0] || !ZEqualNoCase(object->GetName(), m_szName)) return false;
  // The object takes on the widget's current flag, so SetActive works even before the movie has
  // placed the object. If two objects share the name, the later one is kept.
  m_poObject = object;
  m_poObject->SetActive(m_bActive);
  m_poObject->SetVisible(m_bActive);
  return true;
}

bool CVOS_ZVDialog::SText::Refresh() {
  // A model without this text object has nothing to refresh.
  if (!m_poObject) return true;
  // The text is pushed again on each update, so a change to m_oText shows on the next one. An
  // inactive widget leaves the object's text as it was.
  if (m_bActive) m_poObject->SetText(m_oText);
  return true;
}

// ---- the page ----

CVOS_ZVDialog::CVOS_ZVDialog(IKD_ZDialogMovie* movie) : m_poMovie(movie) {
  m_poMovie->SetNavigationLocked(true);
  // A dialog loaded over another goes to layer 3 instead of 2.
  m_poMovie->SetLayer(CZDialog::IsOverDialogLoading() ? 3 : 2);
}

const SKD_DialogModel* CVOS_ZVDialog::Model() const {
  return m_iModel >= 0 ? Neighbours().menuPlayer->GetDialogModel(m_iModel) : nullptr;
}

void CVOS_ZVDialog::SetModel(int index) {
  m_iModel = index;
  const SKD_DialogModel* model = Model();
  if (!model) {
    Shell::Report("CVOS_ZVDialog::SetModel", "invalid dialog model!");
    // Back to -1, so Model() gives null and the page keeps holding its placed objects back.
    m_iModel = -1;
    return;
  }
  m_MessageText.SetName(model->m_szMainText);
  m_SubTitleText.SetName(model->m_szSubTitle);
  m_TitleText.SetName(model->m_szTitle);
}

void CVOS_ZVDialog::SetUpdateCallback(KD_PFNDialogUpdate callback) {
  m_pfnUpdate = callback;
  // The callback runs once straight away with -1.0 as its time. An event it returns here is
  // dropped, while Update posts it.
  if (m_pfnUpdate) m_pfnUpdate(-1.0f, this);
}

void CVOS_ZVDialog::SetButton(int button, const CKD_ZTextEntry* caption, const char* event) {
  if (button < 0 || button >= kButtons) return;
  // Only the pointers are kept, so the caption and the event string must outlive their use by the
  // dialog.
  m_apButtonText[button] = caption;
  m_apszButtonEvent[button] = event;
}

void CVOS_ZVDialog::SetTimeout(float seconds) {
  // InitWindow switches the timer off, so a timeout has to be set after it. The time also runs
  // during the opening but fires only once the dialog is open: 1 second set on a 2 second opening
  // fires in the first open update.
  m_bTimerOn = 1;
  m_fTimer = seconds;
}

void CVOS_ZVDialog::SetPoll(KD_PFNDialogPoll condition, const char* event, bool withTime) {
  m_pfnPollCondition = condition;
  m_szPollEvent = event;
  m_bPollWithTime = withTime ? 1 : 0;
}

void CVOS_ZVDialog::Post(const char* event, int32_t code) { m_poMovie->AddTransition(event, code); }

bool CVOS_ZVDialog::HasCaption(int button) const {
  // An index out of range counts as having no caption, which lets OnInput pass m_iBackButton
  // unchecked.
  return button >= 0 && button < kButtons && m_apButtonText[button] && !m_apButtonText[button]->IsEmpty();
}

int CVOS_ZVDialog::ButtonFromPrefixedName(const char* name) const {
  const SKD_DialogModel* model = Model();
  const char* prefix = model ? model->m_szButtonPrefix : nullptr;
  if (!prefix || !prefix[0] || !ZStartsWithNoCase(name, prefix)) return -1;
  int number = DialogNumberAfter(name, std::strlen(prefix));
  // Names count from 1 and the arrays from 0: with a prefix of "BTN", "BTN3" gives 2 and "BTN0"
  // gives -1. There is no upper limit here, so callers compare with kButtons.
  return number < 0 ? -1 : number - 1;
}

bool CVOS_ZVDialog::InitWindow(int initParameter) {
  m_poMovie->ResetNavigationFocus();
  m_bTimerOn = 0;
  m_fTimer = 0.0f;
  m_iOpenState = eOpening;
  m_iCloseState = eNotClosing;
  m_bOpened1 = 0;
  m_bResumePlay = 0;
  m_bHasButtons = 0;
  m_ViewsState.Clear();
  int flags = CKD_ZViewsState::kNavigationLocked;
  if (CZDialog::IsOverDialogLoading()) flags |= CKD_ZViewsState::kPaused;
  m_poMovie->SaveOtherViews(&m_ViewsState, flags);
  m_poMovie->SetNavigationLocked(true);
  bool ok = CKD_ZView::InitWindow(initParameter);
  // Drops a page event left from before the opening, which Update would otherwise post into this
  // dialog.
  SetPendingPageEvent(nullptr);
  float width = 0, height = 0, screenWidth = 0, screenHeight = 0;
  m_poMovie->GetSize(&width, &height);
  m_poMovie->GetScreenSize(&screenWidth, &screenHeight);
  // Centres the movie: 300 units wide on a 480 unit screen gives x = 90. A movie wider than the
  // screen gets a negative x and overhangs both sides equally.
  m_poMovie->SetPosition((screenWidth - width) / 2.0f, (screenHeight - height) / 2.0f);
  return ok;
}

void CVOS_ZVDialog::CloseWindow() {
  m_poMovie->RestoreOtherViews(&m_ViewsState);
  // The objects belong to the page, which may destroy them after this call.
  for (IKD_ZDialogObject*& button : m_apButtonObject) button = nullptr;
}

void CVOS_ZVDialog::ModelDataOnFirstUse() {
  if (m_bModelDataRead) return;
  const SKD_DialogModel* model = Model();
  if (!model) return;
  // Set only once a model is found, so a call that comes too early is repeated at the next label
  // or update, and the start label is queued a single time.
  m_bModelDataRead = true;
  m_iExitAnimation = model->m_iExitAnimation;
  if (model->m_szStartLabel && model->m_szStartLabel[0]) m_poMovie->QueueGoToLabel(model->m_szStartLabel);
}

void CVOS_ZVDialog::CompleteOpening() {
  // With a notice due, the dialog is not yet eOpen although navigation is unlocked. OnTransition
  // turns transitions away until the notice has been accepted.
  m_iOpenState = m_bNotifyOpened ? eOpenedWait : eOpen;
  m_poMovie->SetNavigationLocked(false);
}

// The flow waits for this news to start the work the dialog announces (a
// save): the machine's one event slot may hold another event of the same
// rank (a step back pressed as the opening ended), and the news then waits
// for the next frame rather than being lost.
bool CVOS_ZVDialog::NotifyOpened() {
  CGDController* controller = CGDController::GetInstance();
  // Without a controller the news counts as delivered; otherwise the dialog would wait for ever.
  return !controller || controller->SetEvent("MC_DIALOGOPENED", 1, 0);
}

void CVOS_ZVDialog::OnFrameLabel(const char* label) {
  ModelDataOnFirstUse();
  if (m_iOpenState != eOpening || !label) return;
  // This label ends the opening in one step, with or without buttons. A notice that is refused
  // here is tried again by Update.
  if (ZEqualNoCase(label, "FRM_OPENED")) {
    m_iOpenState = !m_bNotifyOpened || NotifyOpened() ? eOpen : eOpenedNotify;
    m_poMovie->SetNavigationLocked(false);
    return;
  }
  for (const CKD_ZTextEntry* caption : m_apButtonText)
    if (caption) m_bHasButtons = 1;
  // With buttons the opening has two stages: FRM_OPENED1 asks for the movie to play on and
  // FRM_OPENED2 completes it. Without buttons FRM_OPENED1 completes it at once.
  if (m_bHasButtons) {
    if (ZEqualNoCase(label, "FRM_OPENED1")) {
      m_bOpened1 = 1;
      m_bResumePlay = 1;
    } else if (ZEqualNoCase(label, "FRM_OPENED2")) {
      CompleteOpening();
    }
  } else if (ZEqualNoCase(label, "FRM_OPENED1")) {
    m_bOpened1 = 1;
    CompleteOpening();
  }
}

void CVOS_ZVDialog::Update(float dt) {
  // While the movie's input is off, everything below stands still, the timeout included.
  if (!m_poMovie->IsInputEnabled()) return;
  CKD_ZView::Update(dt);
  ModelDataOnFirstUse();
  for (SText* widget : {&m_MessageText, &m_SubTitleText, &m_TitleText})
    if (!widget->Refresh()) break;
  if (m_bTimerOn) m_fTimer -= dt;
  CGDController* controller = CGDController::GetInstance();
  // The timer, the poll and the callback are independent, so one update can post up to three
  // events.
  if (m_iOpenState == eOpen) {
    if (m_bTimerOn && m_fTimer < 0.0f) {
      Post("DLG_TIMEELAPSED");
      m_bTimerOn = 0;
    }
    if (m_pfnPollCondition) {
      bool fire = m_bPollWithTime ? m_pfnPollCondition(dt, nullptr)
                                  : m_pfnPollCondition(0.0f, controller ? controller->GetCurrentState() : nullptr);
      if (fire) Post(m_szPollEvent);
    }
    if (m_pfnUpdate)
      if (const char* event = m_pfnUpdate(dt, this)) Post(event);
  }
  if (m_bWatchStorage && controller) {
    CVOS_SavingSupport* support = controller->GetSavingSupport();
    if (support && support->CheckDeviceChanged()) Post("MC_CHANGED");
  }
  // The flag is used up here, after any label jump that OnTransition queued, so the play action
  // follows the jump in the queue.
  if (m_bResumePlay) {
    m_bResumePlay = 0;
    m_poMovie->QueuePlay();
  }
  // After CompleteOpening chose eOpenedWait, the first update only moves on to eOpenedNotify and
  // the second sends the news, repeating each update until it is accepted.
  if (m_iOpenState == eOpenedNotify) {
    if (NotifyOpened()) m_iOpenState = eOpen;
  } else if (m_iOpenState == eOpenedWait) {
    m_iOpenState = eOpenedNotify;
  }
  if (const char* pending = GetPendingPageEvent()) {
    // Cleared before posting, so the event goes out once.
    SetPendingPageEvent(nullptr);
    Post(pending);
  }
  if (m_bNoInteractionOn) {
    m_fNoInteraction -= dt;
    if (m_fNoInteraction <= 0.0f) {
      // Runs out once: the flag is cleared even if the startup state is not 1 and no event is
      // posted.
      m_bNoInteractionOn = 0;
      if (controller && controller->GetGameModel().GetStartupState() == 1) Post("NO_INTERACTION", 50);
    }
  }
}

int CVOS_ZVDialog::OnTransition(const char* name, int32_t code) {
  if (!name) return 0;
  int button = ButtonFromPrefixedName(name);
  // Handled before the open check, so the movie's end counts in whatever state the dialog is. The
  // transition queue is stepped by hand here.
  if (ZEqualNoCase(name, "MOVIEEND")) {
    m_iCloseState = eMovieEnded;
    m_poMovie->FrameTransitions(0.02f);
    return 0;
  }
  if (m_iOpenState != eOpen) return 0;
  // The closing starts once; later transitions skip the animation but still reach the button check
  // below.
  if (m_iCloseState == eNotClosing) {
    m_iCloseState = eClosing;
    // A movie opened in two stages just plays on from where it stands. Others jump to a label:
    // exit animation 2 goes to "FRM_NAV_EXIT2", and 0 or less goes to "FRM_END" and plays from
    // there.
    if (m_bHasButtons && m_bOpened1) {
      m_bResumePlay = 1;
    } else {
      if (m_iExitAnimation <= 0) {
        m_poMovie->QueueGoToLabel("FRM_END");
        m_bResumePlay = 1;
      } else {
        char label[32];
        std::snprintf(label, sizeof label, "%s%d", "FRM_NAV_EXIT", m_iExitAnimation);
        m_poMovie->QueueGoToLabel(label);
        m_bResumePlay = 0;
      }
      m_poMovie->SetNavigationLocked(true);
    }
  }
  // A button's own event replaces the button's name: a press on "BTN2" with the event "MC_OK"
  // posts "MC_OK" with the same code and returns 0. An event equal to the name is let through,
  // since posting it again would repeat without end.
  if (button >= 0 && button < kButtons && m_apszButtonEvent[button] && !ZEqualNoCase(m_apszButtonEvent[button], name)) {
    Post(m_apszButtonEvent[button], code);
    return 0;
  }
  return 1;
}

void CVOS_ZVDialog::OnTransitionAccepted(const char* event) {
  CKD_BackgroundMng* background = Neighbours().app->GetBackgroundMng();
  CGDController* controller = CGDController::GetInstance();
  if (!background || !background->m_poCurrentBackground || !controller) return;
  // The target the flow will enter for the event, looked up without taking
  // the transition (the machine takes it when the event arrives).
  CFSMState* current = controller->GetCurrentState();
  const SKD_FSMTransition* record = current ? current->LookUpTransitionRecord(event) : nullptr;
  if (!record) return;
  // A transition without a target leads back to the previous state.
  CFSMState* target = record->m_poTarget ? record->m_poTarget : current->m_poPreviousState;
  // Entering a state also enters its initial substates, so the innermost one is wanted. The depth
  // limit ends the walk even if the links form a ring.
  for (int depth = 0; target && target->m_poInitialSubState && depth < kFSMMaxDepth; ++depth)
    target = target->m_poInitialSubState;
  if (!target) return;
  // Only background states are ever made the manager's current one.
  static_cast<CKD_GDController::CBackground*>(background->m_poCurrentBackground)->IsMenuFileChanged(target);
}

bool CVOS_ZVDialog::OnInput(const uint8_t* inputEvent) {
  // Byte 1 is the action, as packed by the page's OnInput; a null event becomes -1 and passes
  // through as neither cancel nor back.
  int action = inputEvent ? inputEvent[1] : -1;
  if (action != kActionCancel && action != kActionBack) return true;
  if (HasCaption(m_iBackButton)) {
    // Pressed as confirm on it would press it: its answer comes once the
    // press has shown, in a later frame, when the key has left the input
    // (answered in this frame, the page under the dialog would take the
    // same key). Only while the dialog is open and not answered yet.
    IKD_ZDialogObject* button = m_apButtonObject[m_iBackButton];
    if (button && m_iOpenState == eOpen && m_iCloseState == eNotClosing) m_poMovie->PressButton(button);
    return false;
  }
  // A notice without buttons (a save under way) has no way back: the step
  // back is the player's impatience, and as an event it would only stand
  // in the way of the news the flow waits for.
  bool answers = false;
  for (int button = 0; button < kButtons; ++button) answers = answers || HasCaption(button);
  if (!answers) return false;
  // Some button has a caption but none is the back button, so the flow itself gets the step back.
  if (CGDController* controller = CGDController::GetInstance()) controller->SetEvent("PLAYER_BACK", 1, 0);
  return false;
}

void CVOS_ZVDialog::RegisterObject(IKD_ZDialogObject* object) {
  if (!object) return;
  const SKD_DialogModel* model = Model();
  if (!model) {
    Shell::Report("CVOS_ZVDialog::ViewRegisterObj", "invalid dialog model!");
    return;
  }
  // An object taken by a text widget is never considered as a button.
  if (m_MessageText.Offer(object) || m_TitleText.Offer(object) || m_SubTitleText.Offer(object)) return;
  const char* name = object->GetName();
  if (ZStartsWithNoCase(name, kTextButtonPrefix)) {
    int button = DialogNumberAfter(name, sizeof kTextButtonPrefix - 1) - 1;
    // "TXT_BUTTON2" gives index 1. Without a number the sum is -2, and the number is taken from
    // the parent's name instead, so a caption can sit inside its button.
    if (button < 0) button = ButtonFromPrefixedName(object->GetParentName());
    if (button < 0 || button >= kButtons) {
      Shell::Report("CVOS_ZVDialog::ViewRegisterObj", "invalid button number!");
      object->SetActive(false);
      return;
    }
    if (HasCaption(button))
      object->SetText(*m_apButtonText[button]);
    else
      object->SetActive(false);
    return;
  }
  int button = ButtonFromPrefixedName(name);
  // A -1 has two meanings: a name without the prefix is an ordinary object and is ignored, while
  // one with the prefix but no usable number goes on to be reported below.
  if (button == -1 &&
      !(model->m_szButtonPrefix && model->m_szButtonPrefix[0] && ZStartsWithNoCase(name, model->m_szButtonPrefix)))
    return;
  if (button < 0 || button >= kButtons) {
    Shell::Report("CVOS_ZVDialog::ViewRegisterObj", "invalid button number!");
    object->SetActive(false);
    return;
  }
  m_apButtonObject[button] = object;
  bool shown = HasCaption(button);
  object->SetActive(shown);
  object->SetVisible(shown);
  int focused = m_iDefaultButton <= 0 ? 0 : m_iDefaultButton;
  // Focus is given only during the opening, so a button placed later does not pull it away from
  // the player's choice.
  if (shown && button == focused && m_iOpenState == eOpening) m_poMovie->SetFocus(object);
}

// ---- temperatures ----

void SetTemperatureText(CKD_ZTextEntry* entry, int8_t celsius) {
  if (!entry) return;
  CKD_ZTextEntry unit;
  unit.SetId("MEASURE_UNITS", 6);
  char16_t unitText[32];
  Neighbours().menuPlayer->GetText(unit, unitText, 32);
  char number[8];
  // The range -128 to 127 needs at most four characters and the terminator, so 8 are enough.
  std::snprintf(number, sizeof number, "%.0f", static_cast<double>(celsius));
  char16_t text[48];
  size_t n = 0;
  // Digits and sign are widened one by one, and the unit follows with no space added. Both loops
  // stop at n = 47, which leaves room for the terminator.
  for (const char* c = number; *c && n + 1 < 48; ++c) text[n++] = static_cast<char16_t>(*c);
  for (const char16_t* c = unitText; *c && n + 1 < 48; ++c) text[n++] = *c;
  text[n] = 0;
  entry->SetString(text, true);
}
