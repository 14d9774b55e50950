/*
 * Turns key presses into cheat toggles. Update first makes sure the action map is loaded, then
 * lets the enable mode change the master switch, and last compares each key with its state from
 * the previous call to find new presses.
 */
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"

#include "gamelib/database/unlocks/IDB_CheatInput.h"

CDB_CheatActionMng* CDB_CheatActionMng::GetInstance() {
  static CDB_CheatActionMng instance;
  return &instance;
}

void CDB_CheatActionMng::Register(int32_t actionId, const char* action, void (*on)(), void (*off)(), bool isOn) {
  Unregister(actionId);
  // The new entry starts as not pressed, so a key already held down counts as a fresh press at the
  // next Update.
  m_aoCheats.push_back({actionId, action ? action : "", on, off, isOn, false});
}

void CDB_CheatActionMng::Unregister(int32_t actionId) {
  for (size_t i = 0; i < m_aoCheats.size(); ++i)
    if (m_aoCheats[i].m_iActionId == actionId) {
      m_aoCheats.erase(m_aoCheats.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

const CDB_CheatActionMng::SCheat* CDB_CheatActionMng::Find(int32_t actionId) const {
  for (const SCheat& c : m_aoCheats)
    if (c.m_iActionId == actionId) return &c;
  return nullptr;
}

void CDB_CheatActionMng::Reset() {
  m_aoCheats.clear();
  m_bEnableMode = m_bCheatsOn = m_bMapMissing = false;
}

void CDB_CheatActionMng::Update(IDB_CheatInput* input) {
  if (!input || m_bMapMissing) return;
  if (!input->HasActionMap(kMapName)) {
    if (!input->LoadActionMap(kMapFile)) m_bMapMissing = true;
    // Even after a successful load the keys are first read on the next call.
    return;
  }
  if (m_bEnableMode) {
    if (input->IsActionPressed(kMapName, "CHEAT_ENABLE")) m_bCheatsOn = true;
    // Tested second, so disabling wins when both keys are down.
    if (input->IsActionPressed(kMapName, "CHEAT_DISABLE")) m_bCheatsOn = false;
  }
  // The press edges are tracked while the cheats are off too, so a key held
  // while they come on does not toggle its cheat.
  for (SCheat& c : m_aoCheats) {
    bool pressed = input->IsActionPressed(kMapName, c.m_sAction.c_str());
    bool edge = pressed && !c.m_bPressed;
    c.m_bPressed = pressed;
    if (!edge || !m_bCheatsOn) continue;
    // The callbacks run while the loop holds a reference into m_aoCheats, so they must not
    // register or unregister cheats. The state flips below even when a callback is null.
    if (c.m_bOn) {
      if (c.m_pfOff) c.m_pfOff();
    } else if (c.m_pfOn) {
      c.m_pfOn();
    }
    c.m_bOn = !c.m_bOn;
  }
}
