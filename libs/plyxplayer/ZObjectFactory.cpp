/*
 * Builds placed objects, sprite states and ready actions, the first two in slots of fixed pools
 * sized when the factory is constructed. Each object is made with placement new in a raw block and
 * must come back through the matching Free method, which runs the destructor before the slot is
 * given back.
 */
#include "libs/plyxplayer/ZObjectFactory.h"

#include <new>

#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"

namespace {

// Read only by the constructor: values set later do not resize the pools of a factory that already
// exists.
uint32_t g_values[CKD_ZObjectFactory::kValueCount] = {3072, 1024, 512, 128, 512, 320, 192, 64, 96};

// Slot sizes of the pools whose classes come with later parts of the player
// (navigation objects, actions, rendered texts).
constexpr size_t kNavigationSlot = sizeof(CKD_ZPlacedObj) + 128;
constexpr size_t kTextSlot = 128;

}  // namespace

void CKD_ZObjectFactory::SetPoolValues(const uint32_t values[kValueCount]) {
  for (int i = 0; i < kValueCount; ++i) g_values[i] = values[i];
}

void CKD_ZObjectFactory::GetPoolValues(uint32_t values[kValueCount]) {
  for (int i = 0; i < kValueCount; ++i) values[i] = g_values[i];
}

// With the values above, 3072 gives 6144 placed objects and 1024 gives 2048 navigation objects,
// while the action pool takes its 96 undoubled.
CKD_ZObjectFactory::CKD_ZObjectFactory() {
  m_aPools[kPlacedObjects].Create(2 * g_values[0], sizeof(CKD_ZPlacedObj));
  m_aPools[kNavigationObjects].Create(2 * g_values[1], kNavigationSlot);
  m_aPools[kSpriteStates].Create(2 * g_values[4], sizeof(SKD_ZSpriteState));
  m_aPools[kActions].Create(g_values[8], kActionSlotSize);
  m_aPools[kTexts1].Create(2 * g_values[5], kTextSlot);
  m_aPools[kTexts2].Create(2 * g_values[6], kTextSlot);
  m_aPools[kTexts3].Create(2 * g_values[7], kTextSlot);
}

CKD_ZPlacedObj* CKD_ZObjectFactory::NewPlacedObject(uint16_t depth, CKD_ZPlacedObj* parent, CKD_ZDisplayList* list,
                                                    int buffer, bool navigation) {
  CKD_ZObjectPool& pool = m_aPools[navigation ? kNavigationObjects : kPlacedObjects];
  void* block = pool.Take(true);
  if (!block) return nullptr;
  CKD_ZPlacedObj* o = navigation
                          ? ::new (block) CKD_ZNavigationObj(depth, parent, list, static_cast<uint8_t>(buffer))
                          : ::new (block) CKD_ZPlacedObj(depth, parent, list, static_cast<uint8_t>(buffer));
  // Remembers which pool the block came from; FreePlacedObject has nothing else to choose by.
  o->SetFromNavigationPool(navigation);
  return o;
}

void CKD_ZObjectFactory::FreePlacedObject(CKD_ZPlacedObj* object) {
  if (!object) return;
  // The pool is chosen first because the flag lives in the object and cannot be read after its
  // destructor. That destructor is virtual, so a navigation object also leaves its manager here.
  CKD_ZObjectPool& pool = m_aPools[object->FromNavigationPool() ? kNavigationObjects : kPlacedObjects];
  object->~CKD_ZPlacedObj();
  // Heap blocks must be allowed here as they were in Take, or a block made when the pool was full
  // would never be freed.
  pool.Give(object, true);
}

SKD_ZSpriteState* CKD_ZObjectFactory::NewSpriteState() {
  void* block = m_aPools[kSpriteStates].Take(true);
  return block ? ::new (block) SKD_ZSpriteState() : nullptr;
}

void CKD_ZObjectFactory::FreeSpriteState(SKD_ZSpriteState* state) {
  if (!state) return;
  state->~SKD_ZSpriteState();
  m_aPools[kSpriteStates].Give(state, true);
}

namespace {
// The cast is unchecked, so T has to be the class that NewZAction makes for the code. When no
// action could be made, null goes back to the caller.
template <class T>
T* ZFactoryAction(CKD_ZObjectFactory* factory, uint8_t code, SKD_ZSpriteState* target) {
  T* action = static_cast<T*>(NewZAction(factory, code));
  if (action) action->SetTarget(target);
  return action;
}
}  // namespace

CKD_ZActionGoToFrame* CKD_ZObjectFactory::NewGoToFrameAction(SKD_ZSpriteState* target) {
  return ZFactoryAction<CKD_ZActionGoToFrame>(this, CKD_ZAction::kGoToFrame, target);
}

CKD_ZActionGoToLabel* CKD_ZObjectFactory::NewGoToLabelAction(SKD_ZSpriteState* target) {
  return ZFactoryAction<CKD_ZActionGoToLabel>(this, CKD_ZAction::kGoToLabel, target);
}

CKD_ZAction* CKD_ZObjectFactory::NewPlayAction(SKD_ZSpriteState* target) {
  return ZFactoryAction<CKD_ZAction>(this, CKD_ZAction::kPlay, target);
}

CKD_ZAction* CKD_ZObjectFactory::NewStopAction(SKD_ZSpriteState* target) {
  CKD_ZAction* action = ZFactoryAction<CKD_ZAction>(this, CKD_ZAction::kStop, target);
  // A frameTime of -1 stops the sprite now, without waiting for the queued action; at 0 or above
  // the action alone does it. A null target has no state to touch here.
  if (action && target && target->frameTime < 0.0f) target->stopped = true;
  return action;
}
