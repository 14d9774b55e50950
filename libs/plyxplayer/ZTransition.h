// SKD_ZTransition: one pending event of a movie toward the game flow: a
// name of at most 31 characters, its priority code (higher runs first: 100
// movie ends and view labels, 60 the player's mode change, 40 buttons), the
// placed object it concerns or none, and the decision taken when it was
// queued (-1 nobody decided, 1 accept, 2 accept after the exit animation).
#pragma once

#include <cstddef>

class CKD_ZCallbackInterface;
class CKD_ZPlacedObj;

struct SKD_ZTransition {
  static constexpr size_t kNameSize = 32;

  char name[kNameSize] = {0};
  int code = 0;
  CKD_ZPlacedObj* target = nullptr;
  bool inUse = false;
  int answer = -1;

  // False (and the record untouched) for a name that does not fit.
  bool Set(const char* eventName, int eventCode, CKD_ZPlacedObj* eventTarget);
  void Clear();
  // With a target: that very object; without: the object's instance name
  // equals the record's name, letter case aside.
  bool IsForObject(const CKD_ZPlacedObj* object) const;
  bool IsForInterface(const CKD_ZCallbackInterface* callback) const;
  // The name begins with the prefix (letter case aside); the decimal number
  // after it, minus one, goes to index ("BTN_3" with "BTN_" gives 2).
  bool MatchPrefix(const char* prefix, size_t length, int* index) const;
};
