// CKD_ZVContainer: a tabbed screen. One movie with a column of up to ten
// tab buttons (multi-state buttons) and, per tab, a page movie loaded
// beside it. Up and down browse the enabled tabs with wrap-around;
// pressing a tab enters it (its page gets the focus and edits); confirm or
// back leaves it again. In mode 1 (every container of the game) the
// container movie hides while a tab is entered and a page shows only while
// entered. When the pit-box camera is behind the menu, entering and
// leaving can walk the camera to a node first; the container then holds
// input, refuses transitions and is not ready until the walk is reported.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZTabHandler;

class CKD_ZVContainer : public CVOS_ZView {
 public:
  static constexpr int kTabs = 10;
  static constexpr uint8_t kNoTab = 255;
  enum eCamera { kNoCamera = 0, kAtContainer = 1, kWalkingIn = 2, kInTab = 3, kWalkingBack = 4 };

  CKD_ZVContainer(CKD_ZFlashFile* movie, int mode);
  ~CKD_ZVContainer() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  void OnObjectBound(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  // The pointer over a tab browses to it, as up and down would; over the
  // entered tab's button, or any while a tab is entered, it lights nothing.
  bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) override;
  void SetAlignment(float ax, float ay) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool IsReady() override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  void OnEvent(IObject* sender, int32_t kind, int32_t data) override;

  void AddTab(int index, const char* buttonName, CKD_ZTabHandler* handler);
  void AddTab(int index, const char* buttonName, CKD_ZTabHandler* handler, const char* labelName,
              const CKD_ZTextEntry& label);
  void SetCameraNode(const char* node);
  void SelectTab(int index);
  void UnselectTab(int index);
  bool EnterTab(int index);
  bool EndEdit(bool confirm);
  void NextTab();
  void PreviousTab();
  // Browses straight to a tab; a missing or disabled tab changes nothing.
  void SetCurrentTab(int index);
  bool DisableOtherTabs();

  void SetFollowFocus(bool follow) { m_bFollowFocus = follow; }
  int GetCurrentTab() const { return m_uCurrent == kNoTab ? -1 : m_uCurrent; }
  int GetCameraState() const { return m_iCameraState; }
  CKD_ZTabHandler* GetTab(int index) const { return Valid(index) ? m_apTabs[index] : nullptr; }
  CKD_ZOMultiStateTextButton& TabButton(int index) { return m_aoTabButtons[Valid(index) ? index : 0]; }
  bool IsCurrentTabActive() const;

 private:
  static bool Valid(int index) { return index >= 0 && index < kTabs; }
  bool IsForCurrentLook(SKD_ZTransition* transition, int index);
  void RefreshPads();
  bool BeginWalk(const char* node);

  int m_iMode;
  CKD_ZTabHandler* m_apTabs[kTabs] = {};
  CKD_ZOMultiStateTextButton m_aoTabButtons[kTabs];
  uint8_t m_uCurrent = kNoTab;
  bool m_bFollowFocus = false;
  char m_szHeldLabel[CKD_ZView::kLabelSize] = {0};
  CKD_ZTextEntry m_oBackLabel;
  int m_iCameraState = kNoCamera;
  const char* m_pszCameraNode = nullptr;
  bool m_bListening = false;
};
