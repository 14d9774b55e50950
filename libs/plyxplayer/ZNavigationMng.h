// CKD_ZNavigationMng: a movie's focus. It keeps one focused object among
// the movie's navigable objects, moves it with the direction actions of
// the frame's menu input, presses it with the confirm actions, and presses
// the page's shortcut buttons ("PCBTN_OK", "PCBTN_CONFIRM", "PCBTN_BACK",
// "PCBTN_EXTRA1" to "PCBTN_EXTRA4") with their keys. Every message is
// offered to the page first (IKD_ZNavigationListener). Neighbours are
// found by casting three rays from the focused object's centre; the wrap
// flag lets the focus go around the page's edges.
//
// A press belongs to the page that saw it go down: a key held when the page
// came to take input (or while it could not) does not repeat into it, and
// only the direction and stick actions repeat at all: a held confirm or back
// acts once.
//
// Objects live in the display list's two trees, so the manager keeps one
// list and one focus per tree and works on the tree being updated.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZInputMng.h"
#include "orv/GVector.h"

class CKD_ZFlashFile;
class CKD_ZInputMng;
class IKD_ZButtonListener;
class CKD_ZNavigationObj;
class CKD_ZPlacedObj;
struct SInputMessage;
struct SKD_ZPointerAction;

// The page's say on input: false when it consumed the message. The movie
// answers through its view's CKD_ZView::OnInput.
class IKD_ZNavigationListener {
 public:
  virtual ~IKD_ZNavigationListener() {}
  virtual bool OnInput(const SInputMessage* message) = 0;
  // A click on an object the focus never rests on: true when the page says
  // what it stands for (ZMenuPointer.h).
  virtual bool OnPointerPress(const CKD_ZPlacedObj* /*object*/, SKD_ZPointerAction* /*action*/) { return false; }
  // The pointer moved over the object: true when the page says what that
  // lights (*focus; none: nothing).
  virtual bool OnPointerOver(const CKD_ZPlacedObj* /*object*/, CKD_ZPlacedObj** /*focus*/) { return false; }
  // A wheel's notch (away: from the player): true when the page says which
  // menu action it stands for; up or down otherwise.
  virtual bool OnPointerWheel(bool /*away*/, uint8_t* /*action*/) { return false; }
};

// The menus' virtual screen (1280 x 720 at start-up), which the side step
// of the neighbour search is measured in.
struct SKD_ZMenuScreen {
  static void SetVirtualSize(float width, float height);
  static float InverseWidth();
  static float InverseHeight();
};

class CKD_ZNavigationMng {
 public:
  static constexpr int kPads = 4;

  CKD_ZNavigationMng(CKD_ZFlashFile* movie, CKD_ZInputMng* input);
  ~CKD_ZNavigationMng();
  CKD_ZNavigationMng(const CKD_ZNavigationMng&) = delete;
  CKD_ZNavigationMng& operator=(const CKD_ZNavigationMng&) = delete;

  void Frame();
  void SetFocus(CKD_ZNavigationObj* object);
  void RefreshFocus();
  void ClearFocus();
  // A go-to-frame that rebuilds the page keeps the focus: the path of
  // depths and characters from the focused object up to its top-level
  // ancestor is saved before and followed again after.
  void SaveFocusPath();
  bool SetFocusByPath();
  int GetFocusPathLevels() const { return m_uPathLevels; }
  CKD_ZNavigationObj* GetFocus() const;
  bool IsFocused(const CKD_ZNavigationObj* object) const;

  void SetInputEnabled(bool enabled) { m_bInputEnabled = enabled; }
  bool IsInputEnabled() const { return m_bInputEnabled; }
  void SetLocked(bool locked) { m_bLocked = locked; }
  bool IsLocked() const { return m_bLocked; }
  // View updates are held while suspended.
  void SetSuspended(bool suspended) { m_bSuspended = suspended; }
  bool IsSuspended() const { return m_bSuspended; }
  // A transition was asked for and not yet carried out (the transition
  // manager sets and clears it).
  void SetTransitionPending(bool pending) { m_bTransitionPending = pending; }
  bool IsTransitionPending() const { return m_bTransitionPending; }
  // The movie reached its end with a transition raised: pending labels
  // are no longer raised.
  void SetEnded(bool ended) { m_bEnded = ended; }
  bool IsEnded() const { return m_bEnded; }
  void SetKeepFocusIdle(bool keep) { m_bKeepFocusIdle = keep; }
  void SetWrap(bool wrap) { m_bWrap = wrap; }
  void SetListener(IKD_ZNavigationListener* listener) { m_poListener = listener; }
  void SetInput(CKD_ZInputMng* input) { m_poInput = input; }
  // Where the movie's buttons send their sounds and transitions.
  void SetButtonListener(IKD_ZButtonListener* listener) { m_poButtons = listener; }
  IKD_ZButtonListener* GetButtonListener() const { return m_poButtons; }
  // Whether a focus was ever set: a page's first focus plays no sound.
  bool HadFocus() const { return m_bHadFocus; }

  // Pads (indices above 3 are reported).
  void SetPadEnabled(int pad, bool enabled);
  bool GetPadEnabled(int pad) const;
  void SetPadNeeded(int pad, bool needed);
  bool IsPadNeeded(int /*pad*/) const { return true; }
  void ResetPadStates();
  void SetEnabledOnlyPad(int pad);
  void SetNeededOnlyPad(int pad);
  void EnableAllPads(bool enabled);
  void NeedNoPad();
  void ApplyActivePad(int pad);
  void EnablePads(int count);
  void RefreshPadActions();

  // The neighbour of object in a direction (CKD_ZNavigationObj::eDirection).
  CKD_ZNavigationObj* NavObjSearchFunct(CKD_ZNavigationObj* object, int direction);

  // Objects of the tree of each buffer.
  void Add(CKD_ZNavigationObj* object, int buffer);
  void Unlink(CKD_ZNavigationObj* object);
  // The layout changed: every link of the tree needs a search again.
  void InvalidateAll(int buffer);
  // object is going away or hidden: links to it drop, and a focus on it
  // is handed to the object at its place at the next refresh.
  void DropObject(CKD_ZNavigationObj* object);
  CKD_ZNavigationObj* GetFirst(int buffer) const { return m_apLists[buffer & 1]; }
  int CurrentBuffer() const;

 private:
  void Press(CKD_ZNavigationObj* object);
  bool PressShortcut(const char* const* names, int count);
  void Offer(const SInputMessage& message);
  // The message goes to the page and, unless it consumes it, moves or
  // presses as its key does.
  void Act(const SInputMessage& message);
  // The pad a pointer's events come from: the first enabled one (kPads:
  // none).
  int PointerPad() const;
  // The topmost available object under the point, or none.
  CKD_ZNavigationObj* ObjectAt(const ORV::GVector2& at) const;
  void Click(const ORV::GVector2& at);
  void Hover(const ORV::GVector2& at);
  // Focuses a page's object, through its twin when it lies in the other
  // buffer, when it can take the focus.
  void FocusOn(CKD_ZNavigationObj* target);
  void Wheel(int notches);

  CKD_ZFlashFile* m_poMovie;
  CKD_ZInputMng* m_poInput;
  IKD_ZNavigationListener* m_poListener = nullptr;
  IKD_ZButtonListener* m_poButtons = nullptr;
  CKD_ZNavigationObj* m_apLists[2] = {nullptr, nullptr};
  CKD_ZNavigationObj* m_apFocus[2] = {nullptr, nullptr};
  bool m_bRefocusByPoint = false;
  ORV::GVector2 m_vRefocusPoint{0.0f, 0.0f};
  bool m_bHadFocus = false;
  static constexpr int kMaxPathLevels = 10;
  struct SPathLevel {
    uint16_t depth;
    uint16_t character;
  } m_aPath[kMaxPathLevels] = {};
  uint16_t m_uPathLevels = 0;
  bool m_abPadNeeded[kPads] = {false, false, false, false};
  bool m_abPadEnabled[kPads] = {true, false, false, false};
  bool m_bInputEnabled = true;
  bool m_bLocked = false;
  bool m_bSuspended = false;
  bool m_bTransitionPending = false;
  bool m_bEnded = false;
  bool m_bKeepFocusIdle = false;
  bool m_bWrap = false;
  // Actions whose press this page was offered, until their release.
  bool m_abSawPress[kPads][CKD_ZInputMng::kActions] = {};
};
