#include "libs/plyxplayer/ZInputMng.h"

#include <algorithm>
#include <atomic>

#include "engine/runtime/InputAction.h"
#include "libs/plyxplayer/ZMenuInputSource.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "orv/Hash.h"
#include "orv/Report.h"

namespace {

// Up, down, left, right: 0 to 3; axes -1; buttons -2.
int MenuInputGroup(uint8_t action) {
  if (action <= 3) return action;
  if (action >= 6 && action <= 9) return action - 6;
  if (action >= 12 && action <= 15) return action - 12;
  if (action <= 17) return -1;
  return -2;
}

bool MenuInputConfirm(uint8_t a) { return a == CKD_ZInputMng::kOk || a == CKD_ZInputMng::kStart; }
bool MenuInputBack(uint8_t a) { return a == CKD_ZInputMng::kCancel || a == CKD_ZInputMng::kBack; }

// Presses counted between two reads beyond this many are no person's.
constexpr uint32_t kMostWaitingPresses = 15;

}  // namespace

const char* const CKD_ZInputMng::kActionNames[kActions] = {
    "KD_POV_UP",       "KD_POV_DOWN",     "KD_POV_LEFT",   "KD_POV_RIGHT",     "KD_POV_X",       "KD_POV_Y",
    "KD_JOY1_UP",      "KD_JOY1_DOWN",    "KD_JOY1_LEFT",  "KD_JOY1_RIGHT",    "KD_JOY1_X",      "KD_JOY1_Y",
    "KD_JOY2_UP",      "KD_JOY2_DOWN",    "KD_JOY2_LEFT",  "KD_JOY2_RIGHT",    "KD_JOY2_X",      "KD_JOY2_Y",
    "KD_L1_TRIGGER",   "KD_L2_TRIGGER",   "KD_R1_TRIGGER", "KD_R2_TRIGGER",    "KD_BUTTON_OK",   "KD_BUTTON_CANCEL",
    "KD_BUTTON_START", "KD_BUTTON_BACK",  "KD_BUTTON_SELECT", "KD_BUTTON1",    "KD_BUTTON2",     "KD_BUTTON3",
    "KD_BUTTON4",      "KD_BUTTON5",      "KD_BUTTON6",    "KD_BUTTON7",       "KD_BUTTON8",     "KD_BUTTON9",
};

CKD_ZInputMng::CKD_ZInputMng(CKD_ZPlayer* owner) : m_poOwner(owner) { m_oLock.Setup(); }

CKD_ZInputMng::~CKD_ZInputMng() {
  ZForgetPointer(this);
  m_oLock.Close();
}

void CKD_ZInputMng::RefreshPadActions(int pad) {
  if (pad < 0 || pad >= kPads || !m_poSource) return;
  SPad& p = m_aPads[pad];
  p.connected = m_poSource->IsDeviceConnected(kMapName, pad);
  const int map = m_poSource->FindActionMap(kMapName, pad);
  if (map < 0) return;
  for (int a = 0; a < kActions; ++a) {
    SEntry& e = p.entries[a];
    const uint64_t hash = ORV::Hash64(kActionNames[a]);
    ORV::SInputAction* action = m_poSource->ActionExist(map, hash) ? m_poSource->GetActionByHash(map, hash) : nullptr;
    const bool known = action && action == e.action;
    if (!known) {
      // Another action: what was read of the old one tells nothing of it.
      e = SEntry();
      e.action = action;
      e.seenPresses = action ? CountOf(action) : 0;
    }
    // Presses counted up to here were the last page's, and so is a key
    // down now: this page takes it once it is let go and pressed anew.
    const uint32_t fresh = TakeCount(e);
    const int32_t value = action ? LevelOf(action) : 0;
    e.waitingPresses = 0;
    e.timer = 0.0f;
    e.rest = action ? static_cast<float>(value) : -1.0f;
    if (value > 32) {
      // Gone down since the last read and not counted yet (the engine counts
      // a press after it sets the level): its count, when it comes, is this
      // press's and no new one.
      if (known && !e.held && fresh == 0) e.countOwed = true;
    } else if (e.countOwed) {
      SettleOwedCount(e, false);  // any press after it was the last page's too
    }
    e.held = false;
  }
}

void CKD_ZInputMng::OnEvent(IObject* /*sender*/, int32_t a, int32_t /*b*/) {
  if (a == 0)
    for (int pad = 0; pad < kPads; ++pad) RefreshPadActions(pad);
}

void CKD_ZInputMng::Queue(uint8_t pad, uint8_t action, bool repeat, bool released) {
  if (m_iCount >= kMaxMessages) return;
  m_aQueue[m_iCount++] = SInputMessage{pad, action, static_cast<uint8_t>(repeat), static_cast<uint8_t>(released)};
}

void CKD_ZInputMng::Update(float dt) {
  ORV::CMutexAutoLock lock(m_oLock);
  ClearPadRequests();
  m_iCount = 0;
  ZUpdatePointerPress(this, dt);
  const uint32_t snapshot = m_poSource ? m_poSource->GetInputSnapshot() : 0;
  m_fUnreadTime += dt;
  if (snapshot != 0 && snapshot == m_uInputSnapshot) return;
  m_uInputSnapshot = snapshot;
  dt = m_fUnreadTime;
  m_fUnreadTime = 0.0f;
  for (int pad = 0; pad < kPads; ++pad) {
    SPad& p = m_aPads[pad];
    p.connected = m_poSource && m_poSource->IsDeviceConnected(kMapName, pad);
    if (!p.connected) continue;
    bool pressed = false;
    for (int a = 0; a < kActions; ++a) pressed = ReadEntry(pad, a, p.entries[a], dt) || pressed;
    // A key pressed and let go since the last read: its press and release
    // now. One such tap a pad a read, and none beside a fresh press: the
    // conflict filter would take two buttons in one frame for a
    // contradiction and drop both. A tap waiting for its turn keeps its
    // place in the count.
    for (int a = 0; a < kActions && !pressed; ++a) {
      SEntry& e = p.entries[a];
      if (!e.waitingPresses || e.held || e.rest >= 32.0f || !e.action || LevelOf(e.action) != 0) continue;
      --e.waitingPresses;
      ++p.presses[a];
      Queue(static_cast<uint8_t>(pad), static_cast<uint8_t>(a), false, false);
      Queue(static_cast<uint8_t>(pad), static_cast<uint8_t>(a), false, true);
      pressed = true;
    }
  }
  FilterConflicts();
}

int32_t CKD_ZInputMng::LevelOf(ORV::SInputAction* action) {
  return std::atomic_ref<int32_t>(action->value).load(std::memory_order_acquire);
}

uint32_t CKD_ZInputMng::CountOf(ORV::SInputAction* action) {
  return std::atomic_ref<uint32_t>(action->presses).load(std::memory_order_acquire);
}

uint32_t CKD_ZInputMng::TakeCount(SEntry& e) {
  if (!e.action) return 0;
  const uint32_t counted = CountOf(e.action);
  uint32_t fresh = counted - e.seenPresses;
  e.seenPresses = counted;
  // A count behind the one taken (a map read anew) starts over from where
  // it stands.
  if (fresh >= 0x80000000u) return 0;
  if (fresh && e.countOwed) {
    --fresh;
    e.countOwed = false;
  }
  return fresh;
}

void CKD_ZInputMng::SettleOwedCount(SEntry& e, bool countsPresses) {
  // Read after a level that shows the key let go, the count holds the
  // owed press: the engine counted it before it let the level go. A press
  // the level never showed (a stick's move past the threshold from a value
  // it had already) has none; the next count is a new press either way.
  const uint32_t fresh = TakeCount(e);
  e.countOwed = false;
  if (countsPresses)
    e.waitingPresses = static_cast<uint8_t>(std::min<uint32_t>(e.waitingPresses + fresh, kMostWaitingPresses));
}

bool CKD_ZInputMng::ReadEntry(int pad, int a, SEntry& e, float dt) {
  SPad& p = m_aPads[pad];
  const uint8_t padByte = static_cast<uint8_t>(pad), actionByte = static_cast<uint8_t>(a);
  // The count before the level: the engine sets the level, then counts the
  // press, so a count read first is never ahead of the level read after it.
  // An axis counts a push either way: its count tells no press.
  const bool countsPresses = MenuInputGroup(actionByte) != -1;
  const uint32_t fresh = TakeCount(e);
  if (countsPresses)
    e.waitingPresses = static_cast<uint8_t>(std::min<uint32_t>(e.waitingPresses + fresh, kMostWaitingPresses));
  const int32_t value = e.action ? LevelOf(e.action) : 0;
  if (e.rest >= 32.0f) {
    // Held when the page's pad set-up ran: ignored until it goes below 32,
    // unless it was let go and pressed again since, a press of this page.
    if (!e.waitingPresses) {
      if (value <= 32 && e.countOwed) SettleOwedCount(e, countsPresses);
      e.rest = e.action ? static_cast<float>(value) : -1.0f;
      return false;
    }
    e.rest = 0.0f;
  }
  if (value <= 32) {
    if (e.countOwed) SettleOwedCount(e, countsPresses);
    e.timer = 0.0f;
    if (e.held) {
      // A tap after this release follows it in this read (Update).
      e.held = false;
      Queue(padByte, actionByte, false, true);
    } else if (value != 0) {
      // A stick between rest and the threshold: its count is no key's press.
      e.waitingPresses = 0;
    }
    return false;
  }
  if (!e.held) {
    // A fresh press, which the count sees too: now, or at a later read
    // when the engine counts it after this one.
    if (e.waitingPresses)
      --e.waitingPresses;
    else
      e.countOwed = true;
    ++p.presses[a];
    e.timer = kFirstRepeat;
    Queue(padByte, actionByte, false, false);
    e.held = true;
    return true;
  }
  if (e.waitingPresses) {
    // Let go and pressed again since the last read: a fresh press.
    --e.waitingPresses;
    ++p.presses[a];
    e.timer = kFirstRepeat;
    Queue(padByte, actionByte, false, true);
    Queue(padByte, actionByte, false, false);
    return true;
  }
  if (e.timer <= 0.0f) {
    e.timer = kNextRepeat;
    Queue(padByte, actionByte, true, false);
  } else {
    e.timer -= dt;
  }
  return false;
}

void CKD_ZInputMng::FilterConflicts() {
  // Fresh presses of one frame that contradict each other cancel out. A held
  // key's repeats and releases never cancel a fresh press: at a low frame
  // rate a held key repeats in nearly every frame, and a press of another
  // key (Down on the pause dialog with the throttle held) would be lost
  // each time. A fresh press of a move or button wins over the repeats of
  // its kind in its frame; releases always pass (the pages need them to
  // tell a new press from a held key).
  bool drop[kMaxMessages] = {};
  for (int pad = 0; pad < kPads; ++pad) {
    bool freshMove = false, freshButton = false;
    for (int pass = 0; pass < 2; ++pass) {
      const bool repeats = pass == 1;
      int firstMove = -1, firstButton = -1;
      for (int i = 0; i < m_iCount; ++i) {
        const SInputMessage& m = m_aQueue[i];
        if (m.pad != pad || m.released || (m.repeat != 0) != repeats) continue;
        const int group = MenuInputGroup(m.action);
        if (group >= -1) {
          if (repeats && freshMove) {
            drop[i] = true;
            continue;
          }
          freshMove = freshMove || !repeats;
          if (firstMove < 0) {
            firstMove = i;
            continue;
          }
          drop[i] = true;
          if (group >= 0 && MenuInputGroup(m_aQueue[firstMove].action) != group) drop[firstMove] = true;
        } else {
          if (repeats && freshButton) {
            drop[i] = true;
            continue;
          }
          freshButton = freshButton || !repeats;
          if (firstButton < 0) {
            firstButton = i;
            continue;
          }
          const uint8_t first = m_aQueue[firstButton].action;
          const bool together = (MenuInputConfirm(first) && MenuInputConfirm(m.action)) ||
                                (MenuInputBack(first) && MenuInputBack(m.action));
          if (!together) drop[i] = drop[firstButton] = true;
        }
      }
    }
  }
  int kept = 0;
  for (int i = 0; i < m_iCount; ++i)
    if (!drop[i]) m_aQueue[kept++] = m_aQueue[i];
  m_iCount = kept;
}

float CKD_ZInputMng::GetAnalogValue(int pad, int action) const {
  if (pad < 0 || pad >= kPads || action < 0 || action >= kActions) return 0.0f;
  const ORV::SInputAction* a = m_aPads[pad].entries[action].action;
  return a ? static_cast<float>(a->value) / 127.0f : 0.0f;
}

uint32_t CKD_ZInputMng::GetPressCount(int pad, int action) const {
  if (pad < 0 || pad >= kPads || action < 0 || action >= kActions) return 0;
  return m_aPads[pad].presses[action];
}

void CKD_ZInputMng::SetEnabledOnlyDefPad(int pad) {
  if (pad < 0 || pad >= kPads) ORV::Report("CKD_ZInputMng::SetEnabledOnlyDefPad: Index of the pad out of range");
  for (int i = 0; i < kPads; ++i) m_abDefaultPad[i] = i == pad;
}
