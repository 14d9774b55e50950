// A scripted stand-in for the engine's input manager: per pad, a connected
// flag, whether the menu map exists, and the current value of each action.
#pragma once

#include <map>
#include <string>

#include "engine/runtime/InputAction.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuInputSource.h"
#include "orv/Hash.h"

namespace plyxtest {

class FakeMenuInput : public IKD_ZMenuInputSource {
 public:
  FakeMenuInput() {
    for (int pad = 0; pad < 4; ++pad)
      for (int a = 0; a < CKD_ZInputMng::kActions; ++a) m_actions[pad][ORV::Hash64(CKD_ZInputMng::kActionNames[a])];
  }
  bool IsDeviceConnected(const char* map, int pad) override {
    return std::string(map) == CKD_ZInputMng::kMapName && pad >= 0 && pad < 4 && connected[pad];
  }
  int FindActionMap(const char* map, int pad) override {
    return std::string(map) == CKD_ZInputMng::kMapName && pad >= 0 && pad < 4 && hasMap[pad] ? pad : -1;
  }
  bool ActionExist(int map, uint64_t hash) override { return map >= 0 && map < 4 && m_actions[map].count(hash); }
  ORV::SInputAction* GetActionByHash(int map, uint64_t hash) override {
    if (map < 0 || map >= 4) return nullptr;
    auto it = m_actions[map].find(hash);
    return it == m_actions[map].end() ? nullptr : &it->second;
  }
  // The action's value, counted as the engine counts: a press each time it
  // becomes non-zero.
  void Set(int pad, int action, int32_t value) {
    ORV::SInputAction& a = At(pad, action);
    if (a.value == 0 && value != 0) ++a.presses;
    a.value = value;
  }
  // The value alone: the engine's count of that press comes later (Count).
  void SetUncounted(int pad, int action, int32_t value) { At(pad, action).value = value; }
  void Count(int pad, int action) { ++At(pad, action).presses; }
  // Pressed and let go between two reads: only the count shows it.
  void Tap(int pad, int action) { Count(pad, action); }
  void Remove(int pad, int action) { m_actions[pad].erase(ORV::Hash64(CKD_ZInputMng::kActionNames[action])); }

  bool connected[4] = {true, true, false, false};
  bool hasMap[4] = {true, true, true, true};

 private:
  ORV::SInputAction& At(int pad, int action) {
    return m_actions[pad][ORV::Hash64(CKD_ZInputMng::kActionNames[action])];
  }
  std::map<uint64_t, ORV::SInputAction> m_actions[4];
};

}  // namespace plyxtest
