// CKD_ZInputMng: the menu input. Each frame it reads, for each of four
// pads, the 36 actions of the engine action map "PLYX_MENU_SCRIPT" and
// turns them into a short queue of menu messages: a press at once, a
// repeat after 0.15 s held and then every 0.05 s, a release; conflicting
// presses of one frame cancel out, and a held key's repeats give way to a
// fresh press (they never cancel it). A held key's time counts up to the
// last input read: an update that reads no new input (the engine's update
// side running again within one drawn frame) queues nothing and hands its
// time to the next one that does, so a key let go in between is seen
// released before it can repeat. The movies' navigation managers read
// the queue (under Lock) and offer each message to their page first.
//
// Besides each action's level it reads the engine's count of the action's
// presses: a key pressed and let go between two reads (a quick tap while
// the menus step slower than the engine reads the devices) is a press and
// its release in one frame, and a key let go and pressed again between
// two reads is a release and a fresh press (an axis's count is none). Each
// press reaches the queue once, whether the count or the level saw it
// first, however late the count comes (the loading pages read from the
// drawing thread while the engine's update side writes); a pad's taps
// beyond one a read, or beside a fresh press, wait. A pad set-up draws a
// line: a press counted before it, or waiting for its turn, was the last
// page's; a key down at the set-up is ignored until it is let go, even
// when its count comes after; a press counted after the set-up beyond
// that (let go and pressed again between two reads) is the new page's.
// It also keeps the pad messages: small notice movies laid over every page,
// once per pad or once for the whole screen (PadNotification).
#pragma once

#include <cstdint>

#include "libs/genericlib/IObject.h"
#include "orv/Thread.h"

namespace ORV {
struct SInputAction;
}
class CKD_ZDisplayList;
class CKD_ZPlayer;
class IKD_ZMenuInputSource;

// One menu message: pad (0 to 3), menu action, repeat and release flags.
struct SInputMessage {
  uint8_t pad;
  uint8_t action;
  uint8_t repeat;
  uint8_t released;
};

class CKD_ZInputMng : public IObject {
 public:
  static constexpr int kPads = 4;
  static constexpr int kActions = 36;
  static constexpr int kMaxMessages = 64;
  static constexpr const char* kMapName = "PLYX_MENU_SCRIPT";
  static constexpr float kFirstRepeat = 0.15f;
  static constexpr float kNextRepeat = 0.05f;

  enum eAction : uint8_t {
    kPovUp = 0, kPovDown = 1, kPovLeft = 2, kPovRight = 3, kPovX = 4, kPovY = 5,
    kJoy1Up = 6, kJoy1Down = 7, kJoy1Left = 8, kJoy1Right = 9, kJoy1X = 10, kJoy1Y = 11,
    kJoy2Up = 12, kJoy2Down = 13, kJoy2Left = 14, kJoy2Right = 15, kJoy2X = 16, kJoy2Y = 17,
    kL1 = 18, kL2 = 19, kR1 = 20, kR2 = 21,
    kOk = 22, kCancel = 23, kStart = 24, kBack = 25, kSelect = 26,
    kButton1 = 27, kButton2 = 28, kButton3 = 29, kButton4 = 30,
    kButton5 = 31, kButton6 = 32, kButton7 = 33, kButton8 = 34, kButton9 = 35,
  };
  // The engine's action names, by menu action.
  static const char* const kActionNames[kActions];
  // Whether a held action repeats on a page: the directions and the sticks'
  // axes; the buttons act once per press.
  static bool Repeats(int action) { return action >= 0 && action <= kJoy2Y; }

  explicit CKD_ZInputMng(CKD_ZPlayer* owner = nullptr);
  ~CKD_ZInputMng() override;

  void SetSource(IKD_ZMenuInputSource* source) { m_poSource = source; }
  IKD_ZMenuInputSource* GetSource() const { return m_poSource; }
  void RefreshPadActions(int pad);
  // Code 0 refreshes the four pads.
  void OnEvent(IObject* sender, int32_t a, int32_t b) override;
  void Update(float dt);
  float GetAnalogValue(int pad, int action) const;
  // Presses of an action on a pad since the manager was made (repeats and
  // a hold carried over from the pad set-up do not count). A page that
  // looks at its input only on its own movie frames compares two readings
  // and so misses no press shorter than its frame.
  uint32_t GetPressCount(int pad, int action) const;
  void SetEnabledOnlyDefPad(int pad);
  bool IsDefaultPad(int pad) const { return pad >= 0 && pad < kPads && m_abDefaultPad[pad]; }
  bool IsPadConnected(int pad) const { return pad >= 0 && pad < kPads && m_aPads[pad].connected; }

  // Pad messages (ZInputMngPadMessages.cpp). A request lasts one frame:
  // Update clears it, so game code raises it between Update and the
  // player's PadNotification in every frame its notice is to stay up. A
  // request names a dialog key (a layout identifier of the pad dialogs),
  // an area of that layout and, per pad, the pad whose text column shows.
  static constexpr uint8_t kNoPadNumber = 255;
  // The screen-wide kinds: the messages with NPads 0, and those with -1,
  // which hide the first kind.
  enum eScreenKind { kScreenNotice = 0, kScreenAlert = 1, kScreenKinds = 2 };
  void RequestPadMessage(int pad, int32_t dialogKey, int32_t area, uint8_t padNumber = kNoPadNumber);
  void RequestScreenMessage(int kind, int32_t dialogKey, int32_t area);
  // The per-frame step, after the movies' frames: per-pad notices hide the
  // screen-wide ones, alerts hide notices. True when a notice is asked for
  // and messages are configured.
  bool PadNotification();
  // The player's id of an open notice movie; 0 for none.
  int GetPadMessageMovie(int pad) const;
  int GetScreenMessageMovie(int kind) const;
  // Places a notice movie on an area of a layout; false (reported) when
  // the layout or the area does not exist.
  static bool SetPadDlgPosition(CKD_ZDisplayList* list, int32_t layout, int32_t area);
  // The game flow's two pad-message switches, both on at start.
  static void SetPadMessageSwitch(int which, bool on);
  static bool PadMessagesOn();

  // The frame's queue; read it between Lock and Unlock.
  void Lock() { m_oLock.Lock(); }
  void Unlock() { m_oLock.Unlock(); }
  int GetMessageCount() const { return m_iCount; }
  const SInputMessage& GetMessage(int i) const { return m_aQueue[i]; }

 private:
  struct SEntry {
    ORV::SInputAction* action = nullptr;
    float rest = -1.0f;
    float timer = 0.0f;
    // The engine's press count as last read, and the counted presses not
    // queued yet (one a read).
    uint32_t seenPresses = 0;
    uint8_t waitingPresses = 0;
    // A press taken from the level (or ignored at a set-up) whose count
    // has not come yet: the next count is that press's.
    bool countOwed = false;
    bool held = false;
  };
  // The action's level and count, read as the engine's update side writes
  // them (from another thread while a loading page reads the menus).
  static int32_t LevelOf(ORV::SInputAction* action);
  static uint32_t CountOf(ORV::SInputAction* action);
  // The presses the engine counted since the last look, less an owed one.
  static uint32_t TakeCount(SEntry& e);
  // The level shows the key let go: the owed count is in by now (taken
  // with any press counted after it, which then waits, unless the action
  // is an axis), or never comes.
  static void SettleOwedCount(SEntry& e, bool countsPresses);
  // Reads one entry (its count first, then its level) and queues what its
  // level shows; true when that is a fresh press. Taps the level never saw
  // wait in the entry for Update.
  bool ReadEntry(int pad, int action, SEntry& e, float dt);
  struct SPad {
    SEntry entries[kActions];
    // Kept apart from the entries: a refresh of the pad's actions must
    // not take a reader's count backwards.
    uint32_t presses[kActions] = {};
    bool connected = false;
  };
  struct SPadRequest {
    bool requested = false;
    int32_t key = 0;
    int32_t area = 0;
    uint8_t padNumber = kNoPadNumber;
  };
  struct SPadNotice {
    int movie = 0;
    int32_t key = 0;
    int32_t area = 0;
  };
  void StepNotice(const SPadRequest& request, SPadNotice& notice, int32_t kind);
  void CloseNotice(SPadNotice& notice);
  void ClearPadRequests();
  void Queue(uint8_t pad, uint8_t action, bool repeat, bool released);
  void FilterConflicts();

  CKD_ZPlayer* m_poOwner;
  int m_iCount = 0;
  uint32_t m_uInputSnapshot = 0;
  float m_fUnreadTime = 0.0f;  // time of updates that read no new input
  SInputMessage m_aQueue[kMaxMessages] = {};
  bool m_abDefaultPad[kPads] = {true, false, false, false};
  IKD_ZMenuInputSource* m_poSource = nullptr;
  SPad m_aPads[kPads];
  SPadRequest m_aPadRequests[kPads];
  SPadNotice m_aPadNotices[kPads];
  SPadRequest m_aScreenRequests[kScreenKinds];
  SPadNotice m_aScreenNotices[kScreenKinds];
  ORV::CMutex m_oLock;
};
