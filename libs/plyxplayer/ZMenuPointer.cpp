/*
 * Keeps one pointer record per input manager in a table under a single lock. Each record holds a
 * queued half, filled by the ZQueue functions, and a current half, read by the ZGet functions;
 * ZUpdatePointerPress moves the first into the second. Only queueing creates a record, so a
 * manager nothing was queued for reads as having no click, motion or wheel.
 */
#include "libs/plyxplayer/ZMenuPointer.h"

#include <map>
#include <mutex>

#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {

struct SPointer {
  bool queued = false;
  ORV::GVector2 queuedAt{0.0f, 0.0f};
  bool pressed = false;
  ORV::GVector2 pressedAt{0.0f, 0.0f};
  float age = 0.0f;
  bool moveQueued = false;
  ORV::GVector2 moveQueuedAt{0.0f, 0.0f};
  bool moved = false;
  ORV::GVector2 movedTo{0.0f, 0.0f};
  int wheelQueued = 0;
  int wheel = 0;
};

// In seconds, and passed only when the age exceeds it. With updates of 0.1 s a click left alone
// survives the two updates after the one that made it current (ages 0.1 and 0.2) and ends at the
// third.
constexpr float kClickLife = 0.2f;

// By input manager: a player has one, tests make several.
struct SPointers {
  std::mutex lock;
  std::map<const CKD_ZInputMng*, SPointer> byInput;
};

// Goes with the module that holds it. The game's module is unloaded at
// exit, after its input managers are gone; kept on the heap past that, the
// table would outlive the only pointer to it, and the leak check at exit
// would find it unless a stale copy of that pointer happened to remain.
SPointers& Pointers() {
  static SPointers pointers;
  return pointers;
}

}  // namespace

void ZQueuePointerPress(CKD_ZInputMng* input, float x, float y) {
  if (!input) return;
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  SPointer& s = p.byInput[input];
  // The first press wins until an update takes it; later ones are dropped.
  if (s.queued) return;
  s.queued = true;
  s.queuedAt = ORV::GVector2(x, y);
}

bool ZGetPointerPress(const CKD_ZInputMng* input, ORV::GVector2* at) {
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  auto it = p.byInput.find(input);
  if (it == p.byInput.end() || !it->second.pressed) return false;
  if (at) *at = it->second.pressedAt;
  return true;
}

void ZTakePointerPress(const CKD_ZInputMng* input) {
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  auto it = p.byInput.find(input);
  // Clears the current click only; a press already queued still becomes current at the next
  // update.
  if (it != p.byInput.end()) it->second.pressed = false;
}

void ZQueuePointerMove(CKD_ZInputMng* input, float x, float y) {
  if (!input) return;
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  SPointer& s = p.byInput[input];
  s.moveQueued = true;
  s.moveQueuedAt = ORV::GVector2(x, y);
}

bool ZGetPointerMove(const CKD_ZInputMng* input, ORV::GVector2* at) {
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  auto it = p.byInput.find(input);
  if (it == p.byInput.end() || !it->second.moved) return false;
  if (at) *at = it->second.movedTo;
  return true;
}

void ZQueuePointerWheel(CKD_ZInputMng* input, int notches) {
  if (!input || notches == 0) return;
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  // Turns in opposite directions cancel: 2 and then -1 leave 1.
  p.byInput[input].wheelQueued += notches;
}

int ZGetPointerWheel(const CKD_ZInputMng* input) {
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  auto it = p.byInput.find(input);
  return it == p.byInput.end() ? 0 : it->second.wheel;
}

void ZUpdatePointerPress(const CKD_ZInputMng* input, float dt) {
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  auto it = p.byInput.find(input);
  if (it == p.byInput.end()) return;
  SPointer& s = it->second;
  // A queued press replaces a click still current and starts at age 0, so this update's dt is not
  // charged to it.
  if (s.queued) {
    s.pressed = true;
    s.pressedAt = s.queuedAt;
    s.age = 0.0f;
    s.queued = false;
  } else if (s.pressed) {
    // A negative dt counts as 0, so a click never grows younger.
    s.age += dt > 0.0f ? dt : 0.0f;
    if (s.age > kClickLife) s.pressed = false;
  }
  // Assigned whether or not something was queued, which is what ends the last update's motion and
  // wheel.
  s.moved = s.moveQueued;
  s.movedTo = s.moveQueuedAt;
  s.moveQueued = false;
  s.wheel = s.wheelQueued;
  s.wheelQueued = 0;
}

void ZForgetPointer(const CKD_ZInputMng* input) {
  SPointers& p = Pointers();
  std::lock_guard<std::mutex> hold(p.lock);
  // Records are keyed by address: one left behind would pass to a new manager created at the same
  // place.
  p.byInput.erase(input);
}

bool ZIsSameObject(const CKD_ZPlacedObj* object, const CKD_ZPlacedObj* bound) {
  // Null matches nothing, not even null, so a missing arrow or row is never taken for the one
  // clicked.
  return object && bound && (object == bound || bound->GetTwin() == object);
}

bool ZPointerOnArrows(const CKD_ZPlacedObj* object, const CKD_ZPlacedObj* left, const CKD_ZPlacedObj* right,
                      CKD_ZPlacedObj* row, SKD_ZPointerAction* action) {
  if (!action) return false;
  if (ZIsSameObject(object, row)) {
    // The focus goes to the caller's row object, even when the one clicked was its twin.
    action->focus = row;
    action->action = SKD_ZPointerAction::kFocusOnly;
    return true;
  }
  const bool isLeft = ZIsSameObject(object, left);
  // Any other object leaves *action untouched.
  if (!isLeft && !ZIsSameObject(object, right)) return false;
  action->focus = row;
  action->action = isLeft ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight;
  return true;
}
