/*
 * Runs buttons whose look and actions follow the state of a placed navigation object. The records
 * and action lists belong to the shared character, while the current, previous and shown states
 * live in each instance. Init completes the record flags once the records are added; Update then
 * swaps the child objects to match the state and queues the actions of the transition. Hit
 * questions go to the records marked for hit testing, through a child or the record's own
 * character.
 */
#include "libs/plyxplayer/ZButton.h"

#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZBinDisplayList.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "orv/Report.h"

namespace {

// The downcast is valid only for objects from the navigation pool, so this check must come first.
// Any other instance gives null, and the callers then do nothing.
CKD_ZNavigationObj* ButtonNav(CKD_ZPlacedObj* instance) {
  return instance && instance->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(instance) : nullptr;
}

CKD_ZObjectFactory* ButtonFactory(CKD_ZCharacterMng* manager) {
  CKD_ZFlashFile* movie = manager ? manager->GetMovie() : nullptr;
  return movie ? movie->GetObjectFactory() : nullptr;
}

// The head moves on before its action is deleted, because the link is inside the action. The
// caller's list ends up null.
void ButtonFreeActions(CKD_ZObjectFactory* factory, CKD_ZAction*& list) {
  while (CKD_ZAction* a = list) {
    list = a->GetNext();
    DeleteZAction(factory, a);
  }
}

// Queues one reference per action of the list, aimed at the timeline that
// holds the instance (the main timeline for a top-level button).
void ButtonQueueActions(CKD_ZFlashFile* movie, CKD_ZPlacedObj* instance, CKD_ZAction* list) {
  if (!movie || !list) return;
  CKD_ZPlacedObj* parent = instance->GetParent();
  SKD_ZSpriteState* timeline = parent ? parent->GetSpriteState() : nullptr;
  if (parent && !timeline)
    ORV::Report("CKD_ZButton::MakeAction: Seems to be a strange condition...a Button children of a non Sprite object..");
  for (CKD_ZAction* a = list; a; a = a->GetNext()) {
    // References are queued instead of the actions themselves, so the button keeps its list and
    // can queue it again at the next press.
    CKD_ZAction* ref = NewZAction(movie->GetObjectFactory(), CKD_ZAction::kReference);
    if (!ref) {
      ORV::Report("CKD_ZButton::MakeAction: Unable to allocate an action reference");
      // References queued before the failure stay queued.
      return;
    }
    static_cast<CKD_ZActionReference*>(ref)->SetTemplate(a);
    ref->SetTarget(timeline);
    movie->QueueAction(ref);
  }
}

}  // namespace

// State and previous state are packed into one key: 2 after 4 gives 2 * 8 + 4 = 20. States here
// are 1, 2 and 4, so no two pairs share a key. Several transitions answer with two conditions, and
// an action matches if it has either one.
uint16_t SKD_ZButtonCondAction::ConditionsOf(uint8_t state, uint8_t previous) {
  switch (state * 8 + previous) {
    case 4 * 8 + 1: return kIdleToOverDown | kOverUpToOverDown;
    case 1 * 8 + 2: return kOutDownToIdle | kOverUpToIdle;
    case 4 * 8 + 2: return kOutDownToOverDown | kOverUpToOverDown;
    case 2 * 8 + 4: return kOverDownToOutDown | kOverDownToOverUp;
    case 2 * 8 + 1: return kIdleToOverUp;
    case 1 * 8 + 4: return kOverDownToIdle;
    default: return 0;
  }
}

CKD_ZButton::CKD_ZButton(uint16_t id, CKD_ZCharacterMng* manager) : CKD_ZCharacter(id, manager) {
  m_iType = kCharButton;
}

// The actions go back to the factory of the manager's movie, so the manager must still be valid
// when a button is destroyed.
CKD_ZButton::~CKD_ZButton() {
  CKD_ZObjectFactory* factory = ButtonFactory(m_poManager);
  ButtonFreeActions(factory, m_poStandardList);
  for (SKD_ZButtonCondAction& a : m_condActions) ButtonFreeActions(factory, a.list);
}

// Keeps the records sorted by depth. A record of equal depth goes after those already there:
// adding depth 3 to 1, 3, 5 gives 1, 3, 3, 5. The union of flags gathered here is what Init works
// from, so all records must be added before it.
void CKD_ZButton::AddRecord(const SKD_ZButtonRecord& record) {
  auto at = m_records.begin();
  while (at != m_records.end() && at->depth <= record.depth) ++at;
  m_records.insert(at, record);
  m_uUnion |= record.flags;
}

void CKD_ZButton::SetSound(int entry, uint16_t soundId) {
  // The four entries are indexed by the listener's sound constants, as MakeAction does.
  if (entry < 0 || entry >= 4) return;
  m_auSounds[entry] = soundId;
  m_bHasSounds = true;
}

void CKD_ZButton::Init() {
  CKD_ZCharacter::Init();
  if (m_bFlagsCompleted) return;
  m_bFlagsCompleted = true;
  const uint8_t u = m_uUnion;
  for (SKD_ZButtonRecord& r : m_records) {
    // Fills in looks that no record defines, so the button does not vanish in that state. With
    // only up and over looks, the over records also serve for down; with neither over nor down,
    // the up records serve for both. The test uses the union, so if any record has a state, none
    // is extended to it.
    if ((u & kOver) && !(u & kDown)) {
      if (r.flags & kOver) r.flags |= kDown;
    } else if ((u & kDown) && !(u & kOver)) {
      if (r.flags & kDown) r.flags |= kOver;
    } else if (!(u & (kOver | kDown))) {
      if (r.flags & kUp) r.flags |= kOver | kDown;
    }
    // Without a hit-test record the up look becomes the hit area; otherwise every hit question
    // would answer false.
    if (!(u & kHitTest) && (r.flags & kUp)) r.flags |= kHitTest;
  }
}

void CKD_ZButton::Update(CKD_ZPlacedObj* instance, float /*dt*/) {
  UpdateAppearance(instance);
  CKD_ZNavigationObj* nav = ButtonNav(instance);
  CKD_ZNavigationMng* manager = nav ? nav->GetManager() : nullptr;
  // An instance without a manager counts as having input enabled. The look is refreshed even while
  // input is off.
  if (!manager || manager->IsInputEnabled()) MakeAction(instance);
}

void CKD_ZButton::OnEvent(CKD_ZPlacedObj* instance, int /*event*/) { UpdateAppearance(instance); }

void CKD_ZButton::UpdateAppearance(CKD_ZPlacedObj* instance) {
  CKD_ZNavigationObj* nav = ButtonNav(instance);
  if (!nav || !nav->IsActive()) return;
  CKD_ZNavigationMng* manager = nav->GetManager();
  uint8_t wanted = nav->GetState();
  // While input is off the button shows its up look, except that a pressed one keeps its pressed
  // look.
  if (manager && !manager->IsInputEnabled() && wanted != CKD_ZNavigationObj::kPressed) wanted = kUp;
  const uint8_t shown = nav->GetShownState();
  if (wanted == shown) return;
  CKD_ZDisplayList* list = nav->GetDisplayList();
  CKD_ZCharacterMng* characters = list ? list->GetCharacterMng() : nullptr;
  // Returning here leaves the shown state as it was, so the next call tries again.
  if (!list || !characters) return;
  // Removal has to finish before creation, because two looks may share a depth. If a new child
  // were added first, the search by depth could find it in place of the old one. Records that
  // belong to both states are skipped by both passes, so their children live on undisturbed.
  for (const SKD_ZButtonRecord& r : m_records) {
    const bool inShown = (r.flags & shown) != 0, inWanted = (r.flags & wanted) != 0;
    if (inShown && !inWanted)
      if (CKD_ZPlacedObj* child = list->FindAtDepth(nav, r.depth)) list->FreeObject(child);
  }
  for (const SKD_ZButtonRecord& r : m_records) {
    const bool inShown = (r.flags & shown) != 0, inWanted = (r.flags & wanted) != 0;
    if (!inWanted || inShown) continue;
    CKD_ZCharacter* c = characters->FindCharacter(r.character);
    CKD_ZPlacedObj* child = list->NewObject(r.depth, nav, nav->GetBuffer(), c && c->GetType() == kCharButton);
    if (!child) {
      ORV::Report("CKD_ZButton::UpdateAppearance: Unable to allocate a new object. Memory Full.");
      continue;
    }
    child->SetCharacter(r.character);
    child->SetMatrix(r.matrix);
    if (r.hasColor) child->SetColorTransform(r.color);
    if (const char* name = characters->GetExportAssets().GetName(r.character))
      child->ApplyNameOptions(SKD_ZNameOptions::Parse(name), name);
    // A sprite of the look plays its own timeline, as a placed one does.
    CKD_ZBinDisplayList::CreateBookMark(child);
    // Init comes last, after the character, matrix, colour, name options and bookmark are in
    // place.
    child->Init();
  }
  nav->SetShownState(wanted);
}

// Picks at most one sound for the transition, then queues actions, then notifies the listener.
// Here s is the current state and p the previous one; s = 2 with p = 4 is the release that
// triggers the standard list.
void CKD_ZButton::MakeAction(CKD_ZPlacedObj* instance) {
  CKD_ZNavigationObj* nav = ButtonNav(instance);
  if (!nav) return;
  const uint8_t s = nav->GetState(), p = nav->GetPreviousState();
  CKD_ZNavigationMng* manager = nav->GetManager();
  IKD_ZButtonListener* listener = manager ? manager->GetButtonListener() : nullptr;
  int sound = -1;
  if (s == 1 && p == 2) sound = IKD_ZButtonListener::kFocusLost;
  // Gaining focus makes a sound only if the manager reports that it had focus before.
  if (s == 2 && p == 1 && manager && manager->HadFocus()) sound = IKD_ZButtonListener::kFocusGained;
  if (s == 4 && (p == 1 || p == 2)) sound = IKD_ZButtonListener::kPressed;
  if (s == 2 && p == 4) sound = IKD_ZButtonListener::kReleased;
  // The silence is asked for only when a sound was chosen, so a transition without one does not
  // call TakeSilence. It mutes the sound alone; the actions still run.
  if (sound >= 0 && nav->TakeSilence()) sound = -1;
  // A sound id of 0 means that entry has no sound.
  if (sound >= 0 && m_auSounds[sound] && listener) listener->OnButtonSound(instance, sound, m_auSounds[sound]);
  CKD_ZFlashFile* movie = m_poManager ? m_poManager->GetMovie() : nullptr;
  // A standard list takes precedence: when there is one, the conditional actions are not queued
  // for any transition.
  if (m_poStandardList) {
    if (s == 2 && p == 4) {
      if (!m_condActions.empty())
        ORV::Report("CKD_ZButton::MakeAction: Two type of action on a Button. Need to update the code!");
      ButtonQueueActions(movie, instance, m_poStandardList);
    }
  } else if (const uint16_t met = SKD_ZButtonCondAction::ConditionsOf(s, p)) {
    for (const SKD_ZButtonCondAction& a : m_condActions)
      if (a.conditions & met) ButtonQueueActions(movie, instance, a.list);
  }
  // Only a named instance is announced, since the name is what the listener receives.
  if (s == 2 && p == 4 && listener && instance->GetName()[0])
    listener->OnButtonTransition(instance, instance->GetName(), kTransitionCode);
}

// The three overloads that take only a matrix refuse to answer, because a button needs its placed
// instance to reach the display list and shown state.
bool CKD_ZButton::Intersection(const ORV::GMatrix&, const ORV::GVector2&, const ORV::GVector2&, ORV::GVector2*) {
  ORV::Report("CKD_ZButton::Intersection: A call directly to this object with this function is forbidden");
  return false;
}

bool CKD_ZButton::IsPointInside(const ORV::GMatrix&, const ORV::GVector2&) {
  ORV::Report("CKD_ZButton::IsPointInside: A call directly to this object with this function is forbidden");
  return false;
}

bool CKD_ZButton::GetMiddlePoint(const ORV::GMatrix&, ORV::GVector2*) {
  ORV::Report("CKD_ZButton::GetMiddlePoint: A call directly to this object with this function is forbidden");
  return false;
}

namespace {

// The hit-test records in order, each answered through the shown child or
// through the record's character in the instance's space.
template <class F>
bool ButtonHitRecords(const std::vector<SKD_ZButtonRecord>& records, CKD_ZPlacedObj* instance, bool firstOnly,
                      F&& query) {
  CKD_ZNavigationObj* nav = instance && instance->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(instance)
                                                                       : nullptr;
  CKD_ZDisplayList* list = instance ? instance->GetDisplayList() : nullptr;
  CKD_ZCharacterMng* characters = list ? list->GetCharacterMng() : nullptr;
  if (!instance || !characters) return false;
  // The world matrix must be current before it is combined with a record's matrix below.
  instance->UpdateWorldMatrix();
  for (const SKD_ZButtonRecord& r : records) {
    if (!(r.flags & CKD_ZButton::kHitTest)) continue;
    CKD_ZPlacedObj* child = nav && (r.flags & nav->GetShownState()) ? instance->GetFirstChild() : nullptr;
    bool answer = false;
    if (child && child->GetCharacter()) {
      answer = query(child->GetCharacter(), child, nullptr);
    } else if (CKD_ZCharacter* c = characters->FindCharacter(r.character)) {
      // With row vectors the record's matrix applies first, then the instance's.
      const ORV::GMatrix space = r.matrix * instance->GetWorldMatrix();
      answer = query(c, nullptr, &space);
    }
    // With firstOnly the first hit-test record decides, even when its answer is false. Otherwise
    // the walk goes on to the first true. For answers of false and then true, the result is false
    // with firstOnly and true without.
    if (firstOnly || answer) return answer;
  }
  return false;
}

}  // namespace

bool CKD_ZButton::Intersection(CKD_ZPlacedObj* instance, const ORV::GVector2& origin, const ORV::GVector2& direction,
                               ORV::GVector2* hit) {
  // The ray is tested against the first hit-test record only, so hit comes from a single shape.
  return ButtonHitRecords(m_records, instance, true,
                          [&](CKD_ZCharacter* c, CKD_ZPlacedObj* child, const ORV::GMatrix* space) {
                            return child ? c->Intersection(child, origin, direction, hit)
                                         : c->Intersection(*space, origin, direction, hit);
                          });
}

bool CKD_ZButton::IsPointInside(CKD_ZPlacedObj* instance, const ORV::GVector2& point) {
  // A point counts as inside if any hit-test record contains it, so a hit area may be made of
  // several shapes.
  return ButtonHitRecords(m_records, instance, false,
                          [&](CKD_ZCharacter* c, CKD_ZPlacedObj* child, const ORV::GMatrix* space) {
                            return child ? c->IsPointInside(child, point) : c->IsPointInside(*space, point);
                          });
}

bool CKD_ZButton::GetMiddlePoint(CKD_ZPlacedObj* instance, ORV::GVector2* middle) {
  // The middle is that of the first hit-test record, not of the combined area.
  return ButtonHitRecords(m_records, instance, true,
                          [&](CKD_ZCharacter* c, CKD_ZPlacedObj* child, const ORV::GMatrix* space) {
                            return child ? c->GetMiddlePoint(child, middle) : c->GetMiddlePoint(*space, middle);
                          });
}
