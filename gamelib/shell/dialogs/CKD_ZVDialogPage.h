// CKD_ZVDialogPage: the dialog page (CVOS_ZVDialog) bound to a real menu
// movie. The page's logic talks to its movie through IKD_ZDialogMovie and
// IKD_ZDialogObject; this class answers those over the menu player's movie,
// its transition queue, actions and navigation, and turns the player's view
// calls (objects placed, transitions, input) into the page's own. The view
// factory makes one for every movie named by a dialog model of the player
// options (MakeDialogPage).
#pragma once

#include <memory>
#include <vector>

#include "gamelib/shell/dialogs/CVOS_ZVDialog.h"

class CKD_ZFlashFile;
class CKD_ZPlacedObj;

// The movie side, made before the page so that the page's constructor can
// use it.
class CKD_ZFlashDialogMovie : public IKD_ZDialogMovie {
 public:
  explicit CKD_ZFlashDialogMovie(CKD_ZFlashFile* movie) : m_poFlash(movie) {}
  bool AddTransition(const char* name, int32_t code) override;
  void FrameTransitions(float time) override;
  void QueueGoToLabel(const char* label) override;
  void QueuePlay() override;
  void SetNavigationLocked(bool locked) override;
  void ResetNavigationFocus() override;
  void SetFocus(IKD_ZDialogObject*) override {}
  void PressButton(IKD_ZDialogObject*) override {}
  bool IsInputEnabled() override;
  void SetDisplayFlag(uint8_t) override {}
  void SetLayer(int32_t layer) override;
  void GetSize(float* width, float* height) override;
  void GetScreenSize(float* width, float* height) override;
  void SetPosition(float x, float y) override;
  void SaveOtherViews(CKD_ZViewsState* table, int32_t flags) override;
  void RestoreOtherViews(CKD_ZViewsState* table) override;

 protected:
  CKD_ZFlashFile* m_poFlash;
};

class CKD_ZVDialogPage : private CKD_ZFlashDialogMovie, public CVOS_ZVDialog {
 public:
  explicit CKD_ZVDialogPage(CKD_ZFlashFile* movie);
  ~CKD_ZVDialogPage() override;

  // CKD_ZView.
  void Release() override;
  void CloseWindow() override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnTransitionAccepted(SKD_ZTransition* transition) override;
  bool OnInput(const SInputMessage* message) override;
  // The movie side: the focus goes to the placed object behind the page's.
  void SetFocus(IKD_ZDialogObject* object) override;
  void PressButton(IKD_ZDialogObject* object) override;

  // The player's view factory step for dialog movies: a page for a movie
  // that a dialog model names, null for any other.
  static CKD_ZView* MakeDialogPage(CKD_ZFlashFile* movie, const char* name);

 private:
  class CObject;
  void LetObjectsGo();
  void OfferObjects();
  std::vector<std::unique_ptr<CObject>> m_oObjects;
  size_t m_uOffered = 0;
};
