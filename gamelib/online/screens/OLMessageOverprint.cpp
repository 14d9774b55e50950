#include "gamelib/online/screens/OLMessageOverprint.h"

#include "gamelib/hud/gadgets/HudClip.h"

bool OLMessageOverprint::Push(const CKD_ZTextEntry& event, const char16_t* player, const char* icon) {
  if (m_iWrite == m_iRead && Holds(m_iWrite)) return true;
  m_aoEvents[m_iWrite].Assign(event);
  KD_HudSetName(m_aoPlayers[m_iWrite], player && *player ? player : u" ");
  m_asIcons[m_iWrite] = icon ? icon : "";
  m_iWrite = (m_iWrite + 1) % kSlots;
  return false;
}

void OLMessageOverprint::Clear() {
  m_iWrite = 0;
  m_iRead = 0;
  m_bShown = false;
  m_sShownIcon.clear();
  m_oPlayer.SetId("EMPTY_STRING", 0);
  for (int i = 0; i < kSlots; ++i) {
    m_aoPlayers[i].Clear();
    m_asIcons[i].clear();
  }
}

int OLMessageOverprint::GetPending() const {
  int n = 0;
  for (int i = 0; i < kSlots; ++i)
    if (Holds(i)) ++n;
  return n;
}

bool OLMessageOverprint::OnPlaceObject(CKD_ZPlacedObj* object) {
  return m_oPlayer.Bind(object) || m_oEvent.Bind(object);
}

bool OLMessageOverprint::Step(bool clipStopped) {
  if (!clipStopped && m_bShown) {
    m_bShown = false;  // the clip has started this message's run
    return false;
  }
  if ((m_iRead == m_iWrite && !Holds(m_iRead)) || !clipStopped || m_bShown) return false;
  m_oPlayer.Assign(m_aoPlayers[m_iRead]);
  m_oEvent.Assign(m_aoEvents[m_iRead]);
  m_sShownIcon = m_asIcons[m_iRead];
  m_aoPlayers[m_iRead].Clear();
  m_asIcons[m_iRead].clear();
  m_iRead = (m_iRead + 1) % kSlots;
  m_bShown = true;
  return true;
}

void OLMessageOverprint::OnFrame(float /*dt*/) {
  CKD_ZPlacedObj* clip = GetPlacedObj();
  if (clip && Step(KD_HudClipStopped(clip))) KD_HudPlayClip(clip);
}
