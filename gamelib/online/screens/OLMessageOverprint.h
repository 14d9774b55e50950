// OLMessageOverprint: one of the online overlay's message queues, bound to
// its clip. Players who join or leave are queued in a ring of twelve;
// each message is shown for one run of the clip's animation, the next
// waiting until the clip has stopped again; with none waiting the texts
// are cleared once the run is over. A full ring drops what comes.
#pragma once

#include <string>

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZTextEntry.h"

class OLMessageOverprint : public CKD_ZFrameInterface {
 public:
  static constexpr int kSlots = 12;

  explicit OLMessageOverprint(const char* clip) : CKD_ZFrameInterface(clip) {}

  // True when the ring was full and the message was dropped. The player's
  // name is taken as literal text; icon names a team picture ("" none).
  bool Push(const CKD_ZTextEntry& event, const char16_t* player, const char* icon);
  void Clear();

  void OnBind() override { Clear(); }
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  void OnFrame(float dt) override;
  // One frame of the queue with the clip's state; true when a message was
  // put up and the clip asked to play.
  bool Step(bool clipStopped);

  bool IsShown() const { return m_bShown; }
  // True from a message's going up until the run after the last one ends.
  bool IsUp() const { return m_bUp; }
  int GetPending() const;
  CVOS_ZOText& PlayerText() { return m_oPlayer; }
  CVOS_ZOText& EventText() { return m_oEvent; }
  const std::string& GetShownIcon() const { return m_sShownIcon; }

 private:
  bool Holds(int slot) const { return !m_aoPlayers[slot].IsEmpty(); }
  void TakeDown();

  CKD_ZTextEntry m_aoPlayers[kSlots];
  CKD_ZTextEntry m_aoEvents[kSlots];
  std::string m_asIcons[kSlots];
  CKD_ZTextEntry m_oShownPlayer;
  CKD_ZTextEntry m_oShownEvent;
  int m_iWrite = 0;
  int m_iRead = 0;
  bool m_bShown = false;
  bool m_bUp = false;
  CVOS_ZOText m_oPlayer{"TXT_player"};
  CVOS_ZOText m_oEvent{"TXT_event"};
  std::string m_sShownIcon;
};
