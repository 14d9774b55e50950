/*
 * Queues messages in a ring and feeds them to the clip one run at a time. Push fills slots from
 * any caller, while OnFrame passes the clip's state to Step, which moves the oldest message into
 * the shown texts and frees its slot. The read and write indices alone cannot tell an empty ring
 * from a full one, so a slot counts as taken while its player entry holds text.
 */
#include "gamelib/online/screens/OLMessageOverprint.h"

#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/online/OnlineLog.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "pl/utf16.h"

bool OLMessageOverprint::Push(const CKD_ZTextEntry& event, const char16_t* player, const char* icon) {
  // From empty, twelve pushes bring the write index round from 0 to 0 with slot 0 taken, so a
  // thirteenth is dropped.
  if (m_iWrite == m_iRead && Holds(m_iWrite)) return true;
  m_aoEvents[m_iWrite].Assign(event);
  // A missing name becomes a space, because an empty player entry would mark the slot as free.
  KD_HudSetName(m_aoPlayers[m_iWrite], player && *player ? player : u" ");
  m_asIcons[m_iWrite] = icon ? icon : "";
  m_iWrite = (m_iWrite + 1) % kSlots;
  return false;
}

void OLMessageOverprint::Clear() {
  m_iWrite = 0;
  m_iRead = 0;
  m_bShown = false;
  TakeDown();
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
  // The flag covers the gap between asking the clip to play and seeing it run. Without it, a clip
  // still reported as stopped on the next frame would use up a second message.
  if (!clipStopped && m_bShown) {
    m_bShown = false;  // the clip has started this message's run
    return false;
  }
  if (!clipStopped || m_bShown) return false;
  if (m_iRead == m_iWrite && !Holds(m_iRead)) {
    // The clip rests on its first frame, where its texts stand: a message
    // whose run is over leaves with the run instead of staying up there.
    if (m_bUp) TakeDown();
    return false;
  }
  // The message is copied out before its slot is freed, since Push may refill that slot while the
  // message is still on screen.
  m_oShownPlayer.Assign(m_aoPlayers[m_iRead]);
  m_oShownEvent.Assign(m_aoEvents[m_iRead]);
  m_oPlayer.Assign(m_oShownPlayer);
  m_oEvent.Assign(m_oShownEvent);
  m_sShownIcon = m_asIcons[m_iRead];
  m_aoPlayers[m_iRead].Clear();
  m_asIcons[m_iRead].clear();
  m_iRead = (m_iRead + 1) % kSlots;
  m_bShown = true;
  m_bUp = true;
  return true;
}

void OLMessageOverprint::TakeDown() {
  m_bUp = false;
  m_sShownIcon.clear();
  m_oShownPlayer.SetId("EMPTY_STRING", 0);
  m_oShownEvent.SetId("EMPTY_STRING", 0);
  m_oPlayer.Assign(m_oShownPlayer);
  m_oEvent.Assign(m_oShownEvent);
}

void OLMessageOverprint::OnFrame(float /*dt*/) {
  CKD_ZPlacedObj* clip = GetPlacedObj();
  if (!clip || !Step(KD_HudClipStopped(clip))) return;
  KD_HudPlayClip(clip);
  // The online log tells who came and went as the overlay shows it.
  CKD_ZDisplayList* list = clip->GetDisplayList();
  CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr;
  CKD_ZPlayer* player = movie ? movie->GetPlayer() : nullptr;
  const char16_t* who = m_oShownPlayer.GetString(player);
  const char16_t* what = m_oShownEvent.GetString(player);
  ONLINE::OnlineLog("overlay %s shows: %s: %s", clip->GetName(), who ? pl::ToUtf8(who).c_str() : "",
                    what ? pl::ToUtf8(what).c_str() : "");
}
