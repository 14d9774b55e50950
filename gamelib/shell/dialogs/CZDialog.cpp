/*
 * Turns a dialog state's stored texts, captions and events into a loaded movie page and takes it
 * down again. Captions and transitions are set up beforehand; entry counts the captions, has
 * ChooseDialogModel measure the texts, loads the chosen movie and hands the settings to its page.
 * Exit unloads by the file handle kept from entry. The default event names, the pending page event
 * and the over-dialog mark live in file-level variables shared by all dialogs.
 */
#include "gamelib/shell/dialogs/CZDialog.h"

#include <cstdio>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/dialogs/CVOS_ZVDialog.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/plyxplayer/ZID.h"

using Shell::Neighbours;

namespace {

// Twelve bytes hold the eleven characters of "BTN_CHOICE1" and the terminator. The row addresses
// themselves identify default events, so callers must pass on these pointers and not copies of the
// text.
char g_aszDefaultButtonEvent[CZDialog::kButtons][12];
const char* g_szPendingPageEvent = nullptr;
bool g_bOverDialogLoading = false;

// Also sizes the font table in ChooseDialogModel: three fonts a model, 60 slots.
constexpr int kMaxDialogModels = 20;

}  // namespace

const char* CZDialog::GetDefaultButtonEvent(int button) {
  if (button < 0 || button >= kButtons) return nullptr;
  // An empty first row means the names are not built yet; the constructor calls in here so that
  // they exist before a dialog is used. Button 2 gives "BTN_CHOICE3".
  if (!g_aszDefaultButtonEvent[0][0])
    for (int i = 0; i < kButtons; ++i)
      std::snprintf(g_aszDefaultButtonEvent[i], sizeof g_aszDefaultButtonEvent[i], "BTN_CHOICE%c",
                    static_cast<char>('1' + i));
  return g_aszDefaultButtonEvent[button];
}

bool CZDialog::IsDefaultButtonEvent(const char* event) {
  for (int i = 0; i < kButtons; ++i)
    if (event == g_aszDefaultButtonEvent[i]) return true;
  return false;
}

bool CZDialog::IsOverDialogLoading() { return g_bOverDialogLoading; }

// Only the pointer is kept, so the string must outlive its use by the page.
void SetPendingPageEvent(const char* event) { g_szPendingPageEvent = event; }
const char* GetPendingPageEvent() { return g_szPendingPageEvent; }

CZDialog::CZDialog() { GetDefaultButtonEvent(0); }

CZDialog::~CZDialog() = default;

int CZDialog::CountButtons() const {
  int count = 0;
  for (const CKD_ZTextEntry& caption : m_aButtonText)
    if (!caption.IsEmpty()) ++count;
  return count;
}

int CZDialog::GetBackButton() const {
  // A button named by the graph is final: if it is out of range or has no caption the answer is
  // -1, with no search through the captions.
  if (m_iBackButton >= 0)
    return m_iBackButton < kButtons && !m_aButtonText[m_iBackButton].IsEmpty() ? m_iBackButton : -1;
  // The captions that take the player back where he was, the surest first
  // (the race's pause menu goes back to the race).
  static const struct {
    const char* key;
    uint16_t column;
  } kWaysBack[] = {{"CANCEL", 0}, {"MENU_CANCEL", 0}, {"SAVE_ANSWER", 5}, {"BACK", 0},
                   {"MENU_BACK", 0}, {"NO", 0},          {"MENU_NO", 0},       {"RESUME_RACE", 0}};
  // The outer loop runs over the keys, so the order of the table outranks the order of the
  // buttons. With YES, NO, CANCEL the result is 2, because CANCEL is listed before NO; with YES,
  // NO it is 1.
  for (const auto& way : kWaysBack) {
    const uint32_t key = CKD_ZID(way.key).Get();
    for (int i = 0; i < kButtons; ++i)
      if (!m_aButtonText[i].IsEmpty() && m_aButtonText[i].GetKey() == key && m_aButtonText[i].GetColumn() == way.column)
        return i;
  }
  // A lone button serves as the way back whatever its caption; with several unrecognised captions
  // none is chosen.
  if (CountButtons() != 1) return -1;
  for (int i = 0; i < kButtons; ++i)
    if (!m_aButtonText[i].IsEmpty()) return i;
  return -1;
}

void CZDialog::AddButton(const char* key, uint16_t index, CFSMState* target, const char* event) {
  for (int i = 0; i < kButtons; ++i) {
    // A caption marks its slot as taken, so buttons fill from 0 upwards. When all six are taken
    // the loop ends without adding a caption or a transition.
    if (!m_aButtonText[i].IsEmpty()) continue;
    m_aButtonText[i].SetId(key, index);
    m_apszButtonEvent[i] = event ? event : GetDefaultButtonEvent(i);
    AddTransition(m_apszButtonEvent[i], static_cast<FSMCondition>(nullptr), target);
    return;
  }
}

void CZDialog::DefaultButton(int button, const char* key, uint16_t index) {
  // A caption set by the graph wins, together with its event. Unlike AddButton this adds no
  // transition, so one keyed by the default event has to be put on the state separately.
  if (!m_aButtonText[button].IsEmpty()) return;
  m_aButtonText[button].SetId(key, index);
  m_apszButtonEvent[button] = GetDefaultButtonEvent(button);
}

void CZDialog::OnTransition(const char* event, bool forwarded, CFSMState* target) {
  // Default events are left out because their names say only which button was pressed, not what
  // was decided. The test is by address, so a graph's own "BTN_CHOICE1" string still passes.
  if (forwarded || !target || IsDefaultButtonEvent(event)) return;
  // Enclosing page states learn the events that close a dialog above them.
  if (target != this && target->IsAncestorOf(this)) target->NotifyEvent(event);
}

void CZDialog::OnEnter() {
  m_poPage = nullptr;
  m_iDialogFile = 0;
  // Derived dialogs fill in their default captions before calling this entry, so the count
  // includes them.
  int buttons = CountButtons();
  if (m_bSaveTitle) {
    static const char* const kSaveTitles[] = {"SAVETITLE_PROGRESSION", "SAVETITLE_GHOST", "SAVETITLE_BIKESETTINGS",
                                              "SAVETITLE_TELEMETRY"};
    CGDController* controller = FlowController(this);
    CVOS_SavingSupport* support = controller ? controller->GetSavingSupport() : nullptr;
    int kind = support ? support->GetSelectedKind() : 0;
    // Kinds 1 to 4 index the titles from 0: kind 2 gives "SAVETITLE_GHOST". For another kind, or
    // without saving support, the title stays as it was and the request is dropped for later
    // entries too.
    if (kind >= 1 && kind <= 4)
      m_Title.SetId(kSaveTitles[kind - 1], 0);
    else
      m_bSaveTitle = 0;
  }
  IKD_MenuPlayer* player = Neighbours().menuPlayer;
  int model = ChooseDialogModel(m_Title, m_SubTitle, m_Message, buttons, m_iModelKind);
  if (model < 0) {
    Shell::Report("CZDialog::OnEnter", "cannot find a dialog which contains the given dialog text! (%s)", GetName());
    return;
  }
  const SKD_DialogModel* data = player->GetDialogModel(model);
  // The mark covers just the LoadPage call and is lowered before the result is checked, so a
  // failed load cannot leave it raised.
  if (m_bOverDialog) g_bOverDialogLoading = true;
  m_iDialogFile = player->LoadPage(data->m_szName, 0, nullptr, true);
  g_bOverDialogLoading = false;
  if (!m_iDialogFile) {
    Shell::Report("CZDialog::OnEnter", "cannot execute dialog flashfile! (%s)", data->m_szName ? data->m_szName : "");
    return;
  }
  m_poPage = dynamic_cast<CVOS_ZVDialog*>(player->GetPageView(m_iDialogFile));
  // The file handle is kept on this path, so OnExit still unloads the movie although there is no
  // page.
  if (!m_poPage) {
    Shell::Report("CZDialog::OnEnter", "the dialog movie %s has no dialog page", data->m_szName ? data->m_szName : "");
    return;
  }
  CVOS_ZVDialog::SText* widgets[] = {&m_poPage->m_TitleText, &m_poPage->m_SubTitleText, &m_poPage->m_MessageText};
  const CKD_ZTextEntry* texts[] = {&m_Title, &m_SubTitle, &m_Message};
  for (int i = 0; i < 3; ++i) {
    widgets[i]->SetActive(!texts[i]->IsEmpty());
    // The three texts are assigned into the page's widgets, whereas button captions are passed
    // below as pointers into this state.
    if (!texts[i]->IsEmpty()) widgets[i]->m_oText = *texts[i];
  }
  m_poPage->SetModel(model);
  m_poPage->SetDefaultButton(m_iDefaultButton);
  m_poPage->SetBackButton(GetBackButton());
  for (int i = 0; i < kButtons; ++i)
    if (!m_aButtonText[i].IsEmpty()) m_poPage->SetButton(i, &m_aButtonText[i], m_apszButtonEvent[i]);
  if (m_bDisplayFlag) m_poPage->SetDisplayFlag(m_bDisplayFlag);
  m_poPage->m_bNoInteractionOn = m_bNoInteraction;
  if (m_fTimeout != 0.0f) m_poPage->SetTimeout(m_fTimeout);
  m_poPage->m_bWatchStorage = m_bWatchStorage;
  m_poPage->m_bNotifyOpened = m_bNotifyOpened;
  if (m_pfnPollCondition) {
    // A condition without an event name is reported and not installed, since the page would have
    // nothing to post.
    if (!m_szPollEvent || !m_szPollEvent[0])
      Shell::Report("CZDialog::OnEnter", "invalid parameter!");
    else
      m_poPage->SetPoll(m_pfnPollCondition, m_szPollEvent, m_bPollWithTime != 0);
  }
  m_poPage->SetUpdateCallback(m_pfnUpdate);
  if (m_iInitialSelection >= 0) m_poPage->SetInitialSelection(m_iInitialSelection);
}

void CZDialog::OnExit() {
  if (m_iDialogFile) Neighbours().menuPlayer->Unload(m_iDialogFile);
  m_iDialogFile = 0;
  m_poPage = nullptr;
}

int ChooseDialogModel(const CKD_ZTextEntry& title, const CKD_ZTextEntry& subTitle, const CKD_ZTextEntry& message,
                      int buttons, int kind) {
  IKD_MenuPlayer* player = Neighbours().menuPlayer;
  int count = player->GetDialogModelCount();
  if (count > kMaxDialogModels) {
    Shell::Report("ChooseDialogModel", "too much font!");
    count = kMaxDialogModels;
  }
  void* fonts[kMaxDialogModels * 3] = {};
  int loaded = 0;
  double bestSize = 1e11;
  int bestButtons = 255;
  int result = -1;
  CKD_ZTextEntry empty;
  for (int i = 0; i < count; ++i) {
    const SKD_DialogModel* model = player->GetDialogModel(i);
    // Models with more buttons than needed remain candidates; those with fewer are dropped before
    // their fonts are fetched.
    if (!model || model->m_iKind != kind || model->m_iButtons < buttons) continue;
    void* titleFont = fonts[loaded++] = player->GetFont(model->m_oTitleBox.m_szFont);
    void* subTitleFont = fonts[loaded++] = player->GetFont(model->m_oSubTitleBox.m_szFont);
    void* messageFont = fonts[loaded++] = player->GetFont(model->m_oMessageBox.m_szFont);
    // The last entry is the fallback for long titles: its title and subtitle are not measured, but
    // its message still is.
    bool last = i == count - 1;
    if (!last && !title.IsEmpty() &&
        !player->TextFits(title, titleFont, model->m_oTitleBox.m_fWidth, model->m_oTitleBox.m_fHeight))
      continue;
    if (!last && !subTitle.IsEmpty() &&
        !player->TextFits(subTitle, subTitleFont, model->m_oSubTitleBox.m_fWidth, model->m_oSubTitleBox.m_fHeight))
      continue;
    if (!player->TextFits(message.IsEmpty() ? empty : message, messageFont, model->m_oMessageBox.m_fWidth,
                          model->m_oMessageBox.m_fHeight))
      continue;
    double size = static_cast<double>(model->m_oMessageBox.m_fWidth) * model->m_oMessageBox.m_fHeight;
    // A later model must have a smaller message box and no more buttons than the best so far.
    // After a 2-button model of area 80, a 6-button model of area 50 is refused, so the table's
    // order affects the result.
    if (size < bestSize && model->m_iButtons <= bestButtons) {
      bestSize = size;
      bestButtons = model->m_iButtons;
      result = i;
    }
  }
  // Fonts are released only after the search, including those of rejected models.
  for (int i = 0; i < loaded; ++i)
    if (fonts[i]) player->ReleaseFont(fonts[i]);
  return result;
}
