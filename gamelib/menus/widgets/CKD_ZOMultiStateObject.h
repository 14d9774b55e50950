// CKD_ZOMultiStateObject: what screens and tables know of anything with
// looks to switch between (multi-state buttons, table rows): a state to set
// and to read back. The states and the suffixes of their movie objects:
// 0 normal "", 1 disabled "_DIS", 2 selected "_SEL", 3 not selected
// "_NSEL", 4 locked "_LOCK", 5 highlighted "_HGL".
#pragma once

#include <cstdint>

class CKD_ZOMultiStateObject {
 public:
  enum eState : int32_t { kNormal = 0, kDisabled = 1, kSelected = 2, kNotSelected = 3, kLocked = 4, kHighlighted = 5 };
  static constexpr int kStates = 6;
  static constexpr int kAllStates = -1;
  static constexpr const char* kSuffixes[kStates] = {"", "_DIS", "_SEL", "_NSEL", "_LOCK", "_HGL"};

  virtual ~CKD_ZOMultiStateObject() {}
  virtual void SetState(int32_t state) = 0;
  virtual int32_t GetState() = 0;
};
