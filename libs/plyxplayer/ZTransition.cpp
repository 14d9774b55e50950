/*
 * Stores one pending event and tests whether it concerns a given object or carries a numbered
 * name; Set fills only name, code and target and leaves inUse and answer to the caller.
 */
#include "libs/plyxplayer/ZTransition.h"

#include <cstdlib>
#include <cstring>

#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"

bool SKD_ZTransition::Set(const char* eventName, int eventCode, CKD_ZPlacedObj* eventTarget) {
  if (!eventName || std::strlen(eventName) >= kNameSize) return false;
  std::memcpy(name, eventName, std::strlen(eventName) + 1);
  code = eventCode;
  target = eventTarget;
  return true;
}

void SKD_ZTransition::Clear() { *this = SKD_ZTransition(); }

bool SKD_ZTransition::IsForObject(const CKD_ZPlacedObj* object) const {
  if (!object) return false;
  // A target decides alone, so another object with the same instance name does not match.
  if (target) return target == object;
  return ZEqualNoCase(object->GetName(), name);
}

bool SKD_ZTransition::IsForInterface(const CKD_ZCallbackInterface* callback) const {
  return callback && IsForObject(callback->GetPlacedObj());
}

bool SKD_ZTransition::MatchPrefix(const char* prefix, size_t length, int* index) const {
  if (!prefix || std::strlen(prefix) < length || length >= kNameSize) return false;
  if (!ZEqualNoCaseN(name, prefix, length)) return false;
  // "BTN_12" with "BTN_" gives 11; atoi yields 0 when no digits follow, so index becomes -1.
  if (index) *index = std::atoi(name + length) - 1;
  return true;
}
