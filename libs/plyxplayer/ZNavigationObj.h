// CKD_ZNavigationObj: a placed object the focus can rest on (a button's
// instance). It carries its state (0 hidden, 1 normal, 2 focused, 4
// pressed), which a button reads as the look it should show, and caches
// its four neighbours, found by the navigation manager's ray search and
// searched again when the page's layout changes. Names beginning with
// "DEFAULT_" mark the page's default focus (the prefix is dropped); names
// then beginning with "PCBTN_" are shortcut buttons that only their keys
// press, unless the page lets them take the focus as well (a page whose
// only buttons are its bottom bar shows which one confirm presses).
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZPlacedObj.h"

class CKD_ZNavigationMng;

class CKD_ZNavigationObj : public CKD_ZPlacedObj {
 public:
  enum eState : uint8_t { kHidden = 0, kNormal = 1, kFocused = 2, kPressed = 4 };
  enum eDirection { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

  CKD_ZNavigationObj(uint16_t depth, CKD_ZPlacedObj* parent, CKD_ZDisplayList* list, uint8_t buffer);
  ~CKD_ZNavigationObj() override;

  void SetName(const char* name) override;
  void Frame(float dt) override;
  void PropagateVisible(bool parentVisible) override;
  void Remove() override;
  void Reuse() override;
  void Restart() override;
  void RemoveChildren() override;
  void CopyFromTwin() override;

  void SetState(uint8_t state);
  void ChangeState(uint8_t state);
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  CKD_ZNavigationObj* GetUp() { return GetNeighbour(kUp); }
  CKD_ZNavigationObj* GetDown() { return GetNeighbour(kDown); }
  CKD_ZNavigationObj* GetLeft() { return GetNeighbour(kLeft); }
  CKD_ZNavigationObj* GetRight() { return GetNeighbour(kRight); }
  CKD_ZNavigationObj* GetNeighbour(int direction);
  // The links need a search again (all, or those to one object).
  void ResetLinks();
  void DropLinksTo(const CKD_ZNavigationObj* other);

  uint8_t GetState() const { return m_uState; }
  uint8_t GetPreviousState() const { return m_uPreviousState; }
  uint8_t GetShownState() const { return m_uShown; }
  void SetShownState(uint8_t state) { m_uShown = state; }
  bool IsNavigable() const { return m_bNavigable && m_bEnabled; }
  bool IsShortcut() const { return m_bShortcut; }
  // A shortcut that also takes the focus (and confirm presses it there);
  // the next name given to the object sets it back.
  void SetShortcutFocusable(bool focusable);
  bool IsDefault() const { return m_iDefault == 0; }
  // Visible and active up its parent chain.
  bool IsAvailable() const;
  CKD_ZNavigationMng* GetManager() const { return m_poManager; }
  // The manager goes before the object (a movie tearing down).
  void ForgetManager() { m_poManager = nullptr; }
  // The next look change plays no sound (a widget showing a look itself).
  void SilenceNextSound() { m_bSilenceNext = true; }
  bool TakeSilence() {
    const bool silent = m_bSilenceNext;
    m_bSilenceNext = false;
    return silent;
  }

  CKD_ZNavigationObj* m_poListPrev = nullptr;
  CKD_ZNavigationObj* m_poListNext = nullptr;

 private:
  uint8_t m_uState = kNormal;
  uint8_t m_uPreviousState = kNormal;
  uint8_t m_uShown = 0;
  bool m_bStateChanged = false;
  bool m_bNavigable = true;
  bool m_bShortcut = false;
  bool m_bEnabled = true;
  bool m_bSilenceNext = false;
  int8_t m_iDefault = -1;
  CKD_ZNavigationMng* m_poManager;
  CKD_ZNavigationObj* m_apLinks[4] = {nullptr, nullptr, nullptr, nullptr};
  bool m_abSearch[4] = {true, true, true, true};
};
