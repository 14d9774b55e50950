// CKD_ZObjectFactory: the player's seven object pools, each with its own
// lock: placed objects, navigation objects, sprite timeline states, actions
// and the three kinds of rendered texts. The application sets nine values
// before the player is built (the third and fourth are kept for their
// place in that order but size no pool); every pool but the action pool
// holds twice its value, one set of objects per display-list buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/plyxplayer/ZObjectPool.h"

class CKD_ZAction;
class CKD_ZActionGoToFrame;
class CKD_ZActionGoToLabel;
class CKD_ZDisplayList;
class CKD_ZPlacedObj;
struct SKD_ZSpriteState;

class CKD_ZObjectFactory {
 public:
  enum ePool { kPlacedObjects, kNavigationObjects, kSpriteStates, kActions, kTexts1, kTexts2, kTexts3, kPoolCount };
  static constexpr int kValueCount = 9;
  static constexpr size_t kActionSlotSize = 64;

  // The nine values, in the application's order.
  static void SetPoolValues(const uint32_t values[kValueCount]);
  static void GetPoolValues(uint32_t values[kValueCount]);

  CKD_ZObjectFactory();
  CKD_ZObjectFactory(const CKD_ZObjectFactory&) = delete;
  CKD_ZObjectFactory& operator=(const CKD_ZObjectFactory&) = delete;

  CKD_ZObjectPool& GetPool(ePool pool) { return m_aPools[pool]; }

  // A placed object linked at depth under parent in buffer's tree; falls
  // back to the engine allocator when the pool is full.
  CKD_ZPlacedObj* NewPlacedObject(uint16_t depth, CKD_ZPlacedObj* parent, CKD_ZDisplayList* list, int buffer,
                                  bool navigation);
  void FreePlacedObject(CKD_ZPlacedObj* object);
  SKD_ZSpriteState* NewSpriteState();
  void FreeSpriteState(SKD_ZSpriteState* state);

  // Ready actions for game code (target null: the main timeline). The
  // caller sets the frame or label and queues the action on its movie,
  // which destroys it once run. A stop for a sprite that has not finished
  // its first frame also stops that sprite at once.
  CKD_ZActionGoToFrame* NewGoToFrameAction(SKD_ZSpriteState* target);
  CKD_ZActionGoToLabel* NewGoToLabelAction(SKD_ZSpriteState* target);
  CKD_ZAction* NewPlayAction(SKD_ZSpriteState* target);
  CKD_ZAction* NewStopAction(SKD_ZSpriteState* target);

 private:
  CKD_ZObjectPool m_aPools[kPoolCount];
};
