/*
 * Keeps one model row as the current value and shows it through an object set with an arrow on
 * either side. SetValue and the two steps store the value, tell the listeners, then refill the
 * label and arrows; a change notice from the model only redraws. Input steps only through an arrow
 * that is shown and active, so the state UpdateArrows sets also limits stepping.
 */
#include "gamelib/menus/toolkit/ZTK_LabelSwitch.h"

#include <cstring>

#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {
CKD_ZNavigationObj* LabelSwitchNavigation(CKD_ZPlacedObj* o) {
  return o && o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
}
}  // namespace

ZTK_LabelSwitch::ZTK_LabelSwitch() : ZTK_LabelSwitch(kUnusedName, kUnusedName, kUnusedName) {}

ZTK_LabelSwitch::ZTK_LabelSwitch(const char* label, const char* rightArrow, const char* leftArrow) {
  MarkInterfaceUnused();
  SetNames(label, rightArrow, leftArrow);
  m_poModel = &m_oDefaultModel;
  m_oDefaultModel.AddListener(this);
  // During construction the virtual FillLabel and UpdateArrows run in this class's form, not in a
  // derived override.
  SetValue(m_poModel->GetFirst(), false);
}

ZTK_LabelSwitch::~ZTK_LabelSwitch() {
  // The model is not owned, so one given to SetModel must outlive the switch or be replaced first.
  if (m_poModel) m_poModel->RemoveListener(this);
}

void ZTK_LabelSwitch::SetModel(ZTK_ListModel* model) {
  if (m_poModel) m_poModel->RemoveListener(this);
  m_poModel = model;
  if (model) {
    model->AddListener(this);
    // A new model starts at its first row: listeners are told, but the value does not count as
    // changed.
    SetValue(model->GetFirst(), false);
  }
}

void ZTK_LabelSwitch::SetNames(const char* label, const char* rightArrow, const char* leftArrow) {
  m_oRight.SetName(rightArrow);
  m_oLeft.SetName(leftArrow);
  m_oOwnSet.SetTextName(0, label);
  m_poSet = &m_oOwnSet;
}

void ZTK_LabelSwitch::SetObjectSet(ZTK_AbstractObjectSet* set, const char* rightArrow, const char* leftArrow) {
  m_oRight.SetName(rightArrow);
  m_oLeft.SetName(leftArrow);
  if (!set) return;
  // The unused name is the mark by which ViewRegisterObj offers objects straight to the set's
  // items.
  if (!set->GetName()[0]) set->SetName(kUnusedName);
  m_poSet = set;
}

void ZTK_LabelSwitch::SetValue(int value, bool markChanged) {
  if (value != m_iValue && markChanged) m_bChanged = true;
  // Stored before listeners are told, so GetValue already answers the new value inside their
  // handlers.
  m_iValue = value;
  NotifyListeners(0, value);
  FillLabel();
  UpdateArrows();
}

void ZTK_LabelSwitch::FillLabel() {
  if (m_poModel) m_poSet->FillFromModel(m_iValue, m_poModel);
}

// With the default model's 0 to 100, value 0 leaves only the right arrow on and 100 only the left;
// a model of one row turns both off.
void ZTK_LabelSwitch::UpdateArrows() {
  m_oRight.SetActive(m_poModel && m_iValue != m_poModel->GetLast());
  m_oLeft.SetActive(m_poModel && m_iValue != m_poModel->GetFirst());
}

// The shared end of both steps; m_iValue must already hold the new row, as listeners, label and
// arrows all work from it.
void ZTK_LabelSwitch::Stepped() {
  m_bChanged = true;
  NotifyListeners(0, m_iValue);
  FillLabel();
  UpdateArrows();
}

void ZTK_LabelSwitch::StepNext() {
  if (!m_poModel) return;
  m_iValue = m_poModel->Next(m_iValue);
  Stepped();
}

void ZTK_LabelSwitch::StepPrev() {
  if (!m_poModel) return;
  m_iValue = m_poModel->Prev(m_iValue);
  Stepped();
}

bool ZTK_LabelSwitch::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_poSet->Bind(object)) return true;
  for (CKD_ZMovieInterface* arrow : {&m_oLeft, &m_oRight})
    if (arrow->Bind(object)) {
      // The focus never rests on an arrow.
      if (CKD_ZNavigationObj* n = LabelSwitchNavigation(object)) n->SetEnabled(false);
      return true;
    }
  // A set without a clip of its own cannot be bound by name, so its items look for their objects
  // directly in the switch's clip.
  if (std::strcmp(m_poSet->GetName(), kUnusedName) == 0) return m_poSet->OnPlaceObject(object);
  return CKD_ZPlugin::ViewRegisterObj(object);
}

bool ZTK_LabelSwitch::PressArrow(CKD_ZMovieInterface& arrow) {
  CKD_ZPlacedObj* o = arrow.GetPlacedObj();
  // A hidden, inactive or unbound arrow refuses the press, and OnInput then makes no step.
  if (!o || !o->IsVisible() || !o->IsActive()) return false;
  if (CKD_ZNavigationObj* n = LabelSwitchNavigation(o)) n->ChangeState(CKD_ZNavigationObj::kPressed);
  return true;
}

// Returns false only after a step; every other path returns true.
bool ZTK_LabelSwitch::OnInput(const SInputMessage* message) {
  if (!message || !GetInterface().IsVisibleWish() || !GetInterface().IsActiveWish()) return true;
  if (!m_bAlwaysActive) {
    CKD_ZNavigationObj* clip = LabelSwitchNavigation(FindPlacedObj());
    if (!clip || clip->GetState() != CKD_ZNavigationObj::kFocused) return true;
  }
  switch (message->action) {
    case CKD_ZInputMng::kPovLeft:
    case CKD_ZInputMng::kJoy1Left:
      if (!PressArrow(m_oLeft)) return true;
      StepPrev();
      break;
    case CKD_ZInputMng::kPovRight:
    case CKD_ZInputMng::kJoy1Right:
      if (!PressArrow(m_oRight)) return true;
      StepNext();
      break;
    default:
      return true;
  }
  // Only steps made by input restart this time; SetValue leaves it running.
  m_fSinceChange = 0.0f;
  return false;
}

bool ZTK_LabelSwitch::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  // An always active switch passes no clip, matching OnInput, which then asks for no focus.
  return ZPointerOnArrows(object, m_oLeft.GetPlacedObj(), m_oRight.GetPlacedObj(),
                          m_bAlwaysActive ? nullptr : FindPlacedObj(), action);
}

int ZTK_LabelSwitch::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return -1;
  for (CKD_ZMovieInterface* arrow : {&m_oLeft, &m_oRight})
    if (arrow->GetPlacedObj() && transition->IsForObject(arrow->GetPlacedObj())) return 0;
  return -1;
}

void ZTK_LabelSwitch::OnEvent(IObject* sender, int32_t kind, int32_t /*data*/) {
  // Other senders and kinds are ignored. The value itself is kept; only its label and arrows are
  // read again.
  if (sender != m_poModel || kind != ZTK_ListModel::kModelChanged) return;
  FillLabel();
  UpdateArrows();
}
