// CDB_CheatActionMng: the cheat keys. The race registers its cheat actions
// (a name in the action map "CheatActions" and what to do on and off); once
// a frame the shell calls Update, which toggles a registered cheat on each
// press of its key while the cheats are on. The credits screen turns on the
// enable mode, in which "CHEAT_ENABLE" and "CHEAT_DISABLE" switch the
// cheats on and off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IDB_CheatInput;

class CDB_CheatActionMng {
 public:
  static constexpr const char* kMapName = "CheatActions";
  static constexpr const char* kMapFile = "data\\CheatActionMap.tml";

  struct SCheat {
    int32_t m_iActionId;
    std::string m_sAction;
    void (*m_pfOn)();
    void (*m_pfOff)();
    bool m_bOn;
    bool m_bPressed;
  };

  static CDB_CheatActionMng* GetInstance();

  void SetEnableMode(bool on) { m_bEnableMode = on; }
  bool GetEnableMode() const { return m_bEnableMode; }
  bool GetCheatsOn() const { return m_bCheatsOn; }
  // A second registration of an action id replaces the first.
  void Register(int32_t actionId, const char* action, void (*on)(), void (*off)(), bool isOn = false);
  void Unregister(int32_t actionId);
  // Once a frame. The map file is optional: when it cannot be loaded the
  // handler stops asking for it (until Reset) instead of retrying each frame.
  void Update(IDB_CheatInput* input);
  // Back to the start state: no cheats, modes off, the map asked for again.
  void Reset();
  const SCheat* Find(int32_t actionId) const;

 private:
  std::vector<SCheat> m_aoCheats;
  bool m_bEnableMode = false;
  bool m_bCheatsOn = false;
  bool m_bMapMissing = false;
};
