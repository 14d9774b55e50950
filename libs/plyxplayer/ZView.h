// CKD_ZView: the screen object bound to a movie, the contract between the
// menu player and the code that gives a movie its behaviour. The movie
// calls it on open and close, every frame, around drawing, for input, for
// every named object placed, for frame labels and for every transition it
// raises. Each operation has a neutral default, so a screen overrides only
// what it uses. The view also binds the six layout placeholders that move
// a wide page into the 4:3 frame, and raises pending labels (its own and
// the process-wide one the game flow posts) as transitions.
#pragma once

#include "libs/plyxplayer/ZCallbackInterface.h"
#include "orv/GMatrix.h"

class CKD_ZFlashFile;
class CKD_ZPlacedObj;
struct SInputMessage;
struct SKD_ZPointerAction;
struct SKD_ZTransition;

class CKD_ZView {
 public:
  static constexpr unsigned kLabelSize = 32;

  explicit CKD_ZView(CKD_ZFlashFile* movie);
  virtual ~CKD_ZView();
  CKD_ZView(const CKD_ZView&) = delete;
  CKD_ZView& operator=(const CKD_ZView&) = delete;

  // Slots in the order the screens know them.
  virtual bool InitWindow(int initParameter);
  virtual void CloseWindow() {}
  virtual void Release() {}
  virtual void OnFrameLabel(const char* /*label*/) {}
  virtual void Update(float dt);
  // Once every game frame, whatever the number of movie steps it runs
  // (none, one or several), before the frame's menu input reaches any
  // movie: for what must read the devices at the game's rate, as a key
  // tapped within one game frame is down for that frame alone.
  virtual void GameFrame(float /*dt*/) {}
  // Render side, around the display list's draw; false skips the draw.
  virtual bool PreFrame(float /*dt*/) { return true; }
  virtual void PostFrame(float /*dt*/) {}
  virtual void ViewRegisterObj(CKD_ZPlacedObj* object);
  virtual void OnObjectBound(CKD_ZPlacedObj* /*object*/) {}
  virtual void SetFlashFile(CKD_ZFlashFile* movie) { m_poMovie = movie; }
  // False when the view consumed the input, true to pass it on.
  virtual bool OnInput(const SInputMessage* /*message*/) { return true; }
  // A pointer's click on an object the focus never rests on (an option
  // row's arrow): true when the view fills in what it stands for, which
  // the navigation then hands to OnInput (ZMenuPointer.h).
  virtual bool OnPointerPress(const CKD_ZPlacedObj* /*object*/, SKD_ZPointerAction* /*action*/) { return false; }
  // The pointer moved over the object: true when the view says what that
  // lights (*focus, none for nothing); by default what a click on it would
  // focus first, when the view reads the click.
  virtual bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus);
  // A wheel's notch: true when the view says which menu action it stands
  // for (the navigation's own reading: up or down).
  virtual bool OnPointerWheel(bool /*away*/, uint8_t* /*action*/) { return false; }
  // The movie's navigation manager enables that pad only.
  virtual void SetEnabledOnlyPad(int pad);
  virtual void Slot13() {}
  virtual void OnTransitionAccepted(SKD_ZTransition* /*transition*/) {}
  virtual void SetPosition(float x, float y);
  virtual void SetAlignment(float ax, float ay);
  // -1 not mine, 0 refuse, 1 accept, 2 accept after the exit animation.
  virtual int OnTransition(SKD_ZTransition* /*transition*/) { return -1; }
  virtual bool IsReady() { return true; }
  // True when the view finished the transition itself (nothing is raised).
  virtual bool OnTransitionEnd(SKD_ZTransition* /*transition*/) { return false; }
  virtual int Slot20() { return 0; }

  CKD_ZFlashFile* GetFlashFile() const { return m_poMovie; }
  // The number "FRM_NAV_EN<n>" labels are compared with and that names the
  // exit label "FRM_NAV_EXIT<n>" when it is at least 1.
  int GetNavigationIndex() const { return m_iNavigationIndex; }
  void SetNavigationIndex(int index) { m_iNavigationIndex = index; }
  // A label raised as a transition (code 100) at the next Update; a label
  // of 32 characters or more is refused (false).
  bool SetPendingLabel(const char* label);
  const char* GetPendingLabel() const { return m_szPendingLabel[0] ? m_szPendingLabel : nullptr; }
  void SetTakesGlobalLabel(bool takes) { m_bTakesGlobalLabel = takes; }

  // The game flow's condition: the first caller while no process-wide
  // label is pending sets it and is answered true; later ones false.
  static bool PostGlobalLabel(void* state, const char* eventName, const char* label);
  static const char* GetGlobalLabel();
  static void ClearGlobalLabel();

  enum eLayout { kLeft169, kCentre169, kRight169, kLeft43, kCentre43, kRight43, kLayoutCount };
  CKD_ZMovieInterface& GetLayoutInterface(eLayout which) { return m_aoLayout[which]; }

 protected:
  // For views that reach their movie through an interface of their own
  // (the game's dialog page), or receive it later with SetFlashFile.
  CKD_ZView();

  CKD_ZFlashFile* m_poMovie;
  int m_iNavigationIndex = -1;
  char m_szPendingLabel[kLabelSize] = {0};
  bool m_bTakesGlobalLabel = true;

 private:
  void ApplyLayoutPair(int pair);

  CKD_ZMovieInterface m_aoLayout[kLayoutCount];
  ORV::GMatrix m_aoLayoutShift[3];
  bool m_b43CentreApplied = false;
};

// The view factory of the player: (movie, movie file name) -> view or null.
using ZViewFactory = CKD_ZView* (*)(CKD_ZFlashFile* movie, const char* fileName);
