// CKD_ZView: the screen object bound to a movie, as far as the player's
// heart needs it. The screen contract (plug-ins, callback interfaces,
// transitions) grows with the views of the next player issue; every
// operation here has a neutral default so a screen overrides only what it
// uses.
#pragma once

class CKD_ZFlashFile;
class CKD_ZPlacedObj;

class CKD_ZView {
 public:
  virtual ~CKD_ZView() {}
  virtual bool InitWindow(int /*initParameter*/) { return true; }
  virtual void CloseWindow() {}
  virtual void Update(float /*dt*/) {}
  // Render side, around the display list's draw; false skips the draw.
  virtual bool PreFrame(float /*dt*/) { return true; }
  virtual void PostFrame(float /*dt*/) {}
  virtual void ViewRegisterObj(CKD_ZPlacedObj* /*object*/) {}
  virtual void OnFrameLabel(const char* /*label*/) {}
  // The navigation index that "FRM_NAV_EN<n>" labels are compared with.
  virtual int GetNavigationIndex() const { return 0; }
  virtual void SetFlashFile(CKD_ZFlashFile* /*movie*/) {}
  // The movie lets go of the view (recycling or destruction).
  virtual void Release() {}
};

// The view factory of the player: (movie, movie file name) -> view or null.
using ZViewFactory = CKD_ZView* (*)(CKD_ZFlashFile* movie, const char* fileName);
