// CKD_ZVTabView: the base of a tab page, a movie shown beside its
// container while its tab is the shown one. It works on copies: a page
// loads its working values when shown or entered, writes them only in
// ConfirmEdit and puts its controls back in CancelEdit. Its controls (up
// to twenty multi-state objects) look "not selected" while the page is
// browsed and normal while it is edited. A page alone is its own owner.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CKD_ZOMultiStateObject;

class CKD_ZVTabView : public CVOS_ZView {
 public:
  static constexpr int kControls = 20;

  explicit CKD_ZVTabView(CKD_ZFlashFile* movie);

  bool PreFrame(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool IsReady() override;

  virtual void ShowPcButtons();
  virtual void OnHide();
  virtual bool BeginEdit();
  virtual bool CancelEdit();
  virtual bool ConfirmEdit();

  // The first empty slot; with all twenty taken nothing happens.
  void AddControl(CKD_ZOMultiStateObject* control);
  void ActivateControls();
  void DeactivateControls();
  // Queues name (code 60, no target) on the owner's movie.
  void RequestTransition(const char* name);

  void SetOwner(CVOS_ZView* owner) { m_poOwner = owner ? owner : this; }
  CVOS_ZView* GetOwner() const { return m_poOwner; }
  void SetShown(bool shown) { m_bShown = shown; }
  bool IsShown() const { return m_bShown; }
  bool IsEditing() const { return m_bEditing; }

 protected:
  bool m_bShown = false;
  bool m_bEditing = false;
  bool m_bConfirmPending = false;
  CKD_ZOMultiStateObject* m_apControls[kControls] = {};
  CVOS_ZView* m_poOwner;
};
