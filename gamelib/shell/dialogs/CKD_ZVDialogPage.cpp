/*
 * Joins the dialog logic to a movie of the menu player: the movie half turns the logic's requests
 * into player calls, and the page half turns the player's view calls into the logic's. Placed
 * objects are wrapped in CObject and kept in arrival order in m_oObjects, then offered to the
 * logic once a model is chosen. Placed objects point at texts inside these wrappers, so the page
 * must be closed before the movie's objects go.
 */
#include "gamelib/shell/dialogs/CKD_ZVDialogPage.h"

#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Memory.h"

// ---- the movie ----

bool CKD_ZFlashDialogMovie::AddTransition(const char* name, int32_t code) {
  CKD_ZTransitionMng* transitions = m_poFlash ? m_poFlash->GetTransitionMng() : nullptr;
  return transitions && transitions->AddTransition(name, code, nullptr);
}

void CKD_ZFlashDialogMovie::FrameTransitions(float time) {
  if (CKD_ZTransitionMng* transitions = m_poFlash ? m_poFlash->GetTransitionMng() : nullptr) transitions->Frame(time);
}

void CKD_ZFlashDialogMovie::QueueGoToLabel(const char* label) {
  CKD_ZPlayer* player = m_poFlash ? m_poFlash->GetPlayer() : nullptr;
  if (!player || !label) return;
  // The jump is only queued on the movie; if the factory yields no action, nothing is queued.
  if (CKD_ZActionGoToLabel* go = player->GetFactory().NewGoToLabelAction(nullptr)) {
    go->SetLabel(label);
    m_poFlash->QueueAction(go);
  }
}

void CKD_ZFlashDialogMovie::QueuePlay() {
  CKD_ZPlayer* player = m_poFlash ? m_poFlash->GetPlayer() : nullptr;
  if (!player) return;
  if (CKD_ZAction* play = player->GetFactory().NewPlayAction(nullptr)) m_poFlash->QueueAction(play);
}

void CKD_ZFlashDialogMovie::SetNavigationLocked(bool locked) {
  if (CKD_ZNavigationMng* nav = m_poFlash ? m_poFlash->GetNavigation() : nullptr) nav->SetLocked(locked);
}

void CKD_ZFlashDialogMovie::ResetNavigationFocus() {
  if (CKD_ZNavigationMng* nav = m_poFlash ? m_poFlash->GetNavigation() : nullptr) nav->ClearFocus();
}

bool CKD_ZFlashDialogMovie::IsInputEnabled() { return m_poFlash && m_poFlash->IsInputEnabled(); }

void CKD_ZFlashDialogMovie::SetLayer(int32_t layer) {
  // The movie's present placement is passed back in, so only the layer changes.
  if (m_poFlash) m_poFlash->SetLayer(layer, m_poFlash->GetPlacement());
}

void CKD_ZFlashDialogMovie::GetSize(float* width, float* height) {
  CKD_ZDisplayList* list = m_poFlash ? m_poFlash->GetDisplayList() : nullptr;
  *width = list ? list->GetMovieSize().x : 0.0f;
  *height = list ? list->GetMovieSize().y : 0.0f;
}

void CKD_ZFlashDialogMovie::GetScreenSize(float* width, float* height) {
  const ORV::GVector2 size = CKD_ZDisplayList::GetMenuScreenSize();
  *width = size.x;
  *height = size.y;
}

void CKD_ZFlashDialogMovie::SetPosition(float x, float y) {
  if (CKD_ZDisplayList* list = m_poFlash ? m_poFlash->GetDisplayList() : nullptr) list->SetPosition(x, y);
}

void CKD_ZFlashDialogMovie::SaveOtherViews(CKD_ZViewsState* table, int32_t flags) {
  if (CKD_ZPlayer* player = m_poFlash ? m_poFlash->GetPlayer() : nullptr)
    player->SaveViewsState(table, m_poFlash, flags);
}

void CKD_ZFlashDialogMovie::RestoreOtherViews(CKD_ZViewsState* table) {
  if (CKD_ZPlayer* player = m_poFlash ? m_poFlash->GetPlayer() : nullptr) player->RestoreViewsState(table);
}

// ---- the objects ----

// A placed object as the page sees it. The text it shows lives here, bound
// to the object until the page closes.
class CKD_ZVDialogPage::CObject : public IKD_ZDialogObject {
 public:
  explicit CObject(CKD_ZPlacedObj* object) : m_poObject(object) {}
  const char* GetName() override { return m_poObject ? m_poObject->GetName() : ""; }
  const char* GetParentName() override {
    CKD_ZPlacedObj* parent = m_poObject ? m_poObject->GetParent() : nullptr;
    return parent ? parent->GetName() : "";
  }
  void SetVisible(bool visible) override {
    if (m_poObject) m_poObject->SetVisible(visible);
  }
  void SetActive(bool active) override {
    if (m_poObject) m_poObject->SetActive(active);
  }
  void SetText(const CKD_ZTextEntry& text) override {
    if (!m_poObject) return;
    // The object is given the address of this wrapper's own copy, not of the caller's entry, so
    // the wrapper has to outlive the binding. LetGo ends it.
    m_oText = text;
    m_oText.SetChanged(true);
    m_poObject->BindTextEntry(&m_oText);
    m_poObject->MarkDirty();
  }
  CKD_ZPlacedObj* Placed() const { return m_poObject; }
  void LetGo() {
    // Unbinds only if the object still shows this wrapper's text, so a text bound by other code
    // since then is left alone. With the pointer null, later calls on the wrapper do nothing.
    if (m_poObject && m_poObject->GetTextEntry() == &m_oText) m_poObject->BindTextEntry(nullptr);
    m_poObject = nullptr;
  }

 private:
  CKD_ZPlacedObj* m_poObject;
  CKD_ZTextEntry m_oText;
};

// ---- the page ----

CKD_ZVDialogPage::CKD_ZVDialogPage(CKD_ZFlashFile* movie) : CKD_ZFlashDialogMovie(movie), CVOS_ZVDialog(this) {
  CKD_ZView::SetFlashFile(movie);
}

// After CloseWindow the list is already empty and this has nothing left to do.
CKD_ZVDialogPage::~CKD_ZVDialogPage() { LetObjectsGo(); }

// MakeDialogPage allocates the page from ORV::gmem, so it has to go back there and not through a
// plain delete.
void CKD_ZVDialogPage::Release() { ORV::GMemDelete(ORV::gmem, this); }

void CKD_ZVDialogPage::LetObjectsGo() {
  // Each wrapper is unbound before clear() destroys it together with its text. The offer counter
  // restarts with the empty list.
  for (auto& object : m_oObjects) object->LetGo();
  m_oObjects.clear();
  m_uOffered = 0;
}

void CKD_ZVDialogPage::CloseWindow() {
  // The movie's objects go after this: none may keep a text of the page.
  CVOS_ZVDialog::CloseWindow();
  // The text widgets hold raw pointers to the wrappers destroyed on the next line. The base
  // CloseWindow has already cleared the button pointers.
  for (SText* widget : {&m_MessageText, &m_SubTitleText, &m_TitleText}) widget->m_poObject = nullptr;
  LetObjectsGo();
}

void CKD_ZVDialogPage::SetFocus(IKD_ZDialogObject* object) {
  CKD_ZNavigationMng* nav = m_poFlash ? m_poFlash->GetNavigation() : nullptr;
  if (!nav || !object) return;
  // The object is looked up by address in the page's own list, so a pointer to a wrapper that is
  // gone matches nothing. The cast then drops placed objects that cannot take the focus.
  for (auto& each : m_oObjects)
    if (each.get() == object)
      if (auto* target = dynamic_cast<CKD_ZNavigationObj*>(each->Placed())) nav->SetFocus(target);
}

void CKD_ZVDialogPage::PressButton(IKD_ZDialogObject* object) {
  // Same lookup as SetFocus. Only the pressed state is set here; no event is posted by this call.
  for (auto& each : m_oObjects)
    if (each.get() == object && object)
      if (auto* target = dynamic_cast<CKD_ZNavigationObj*>(each->Placed()))
        target->ChangeState(CKD_ZNavigationObj::kPressed);
}

void CKD_ZVDialogPage::ViewRegisterObj(CKD_ZPlacedObj* object) {
  CKD_ZView::ViewRegisterObj(object);
  // Nameless objects are skipped because the logic matches by name, and the loop below keeps an
  // object registered twice from being wrapped and offered twice.
  if (!object || !object->GetName()[0]) return;
  for (auto& each : m_oObjects)
    if (each->Placed() == object) return;
  // Wrappers live on the heap, so the pointers held by the dialog and by the placed objects stay
  // valid when the vector grows.
  m_oObjects.push_back(std::make_unique<CObject>(object));
  OfferObjects();
}

void CKD_ZVDialogPage::OfferObjects() {
  // The movie may place its objects before the dialog state has chosen
  // the model; they are offered once it has.
  if (m_iModel < 0) return;
  // Each wrapper is offered once. If three objects arrive before the model, the counter stays at
  // 0; the first call after the model is set offers indexes 0 to 2 and leaves it at 3.
  for (; m_uOffered < m_oObjects.size(); ++m_uOffered) RegisterObject(m_oObjects[m_uOffered].get());
}

void CKD_ZVDialogPage::OnFrameLabel(const char* label) {
  // Waiting objects go first: a label may end the opening, and RegisterObject gives the default
  // button its focus only while the dialog is still opening.
  OfferObjects();
  CVOS_ZVDialog::OnFrameLabel(label);
}

void CKD_ZVDialogPage::Update(float dt) {
  OfferObjects();
  CVOS_ZVDialog::Update(dt);
}

int CKD_ZVDialogPage::OnTransition(SKD_ZTransition* transition) {
  return transition ? CVOS_ZVDialog::OnTransition(transition->name, transition->code) : 0;
}

void CKD_ZVDialogPage::OnTransitionAccepted(SKD_ZTransition* transition) {
  if (transition) CVOS_ZVDialog::OnTransitionAccepted(transition->name);
}

bool CKD_ZVDialogPage::OnInput(const SInputMessage* message) {
  if (!message) return true;
  // The order matters: the base OnInput reads the action from index 1.
  const uint8_t event[4] = {message->pad, message->action, message->repeat, message->released};
  return CVOS_ZVDialog::OnInput(event);
}

CKD_ZView* CKD_ZVDialogPage::MakeDialogPage(CKD_ZFlashFile* movie, const char* name) {
  if (!movie || CKD_ZPlayerCfg::FindDialog(name) < 0) return nullptr;
  return ORV::GMemNew<CKD_ZVDialogPage>(ORV::gmem, __FILE__, __LINE__, __func__, movie);
}
