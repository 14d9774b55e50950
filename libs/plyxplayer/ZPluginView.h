// CKD_ZPluginView: a view that hands its calls to a list of plug-ins: open
// and close, labels, updates, placed objects, input (the first plug-in
// that consumes it ends the walk), transitions (the first plug-in with an
// opinion decides) and readiness (every plug-in must be ready).
#pragma once

#include "libs/plyxplayer/ZView.h"

class CKD_ZPlugin;

class CKD_ZPluginView : public CKD_ZView {
 public:
  explicit CKD_ZPluginView(CKD_ZFlashFile* movie) : CKD_ZView(movie) {}

  // The plug-in and the rest of its chain that have no view yet join the
  // end of this view's list.
  void AddPlugin(CKD_ZPlugin* plugin);
  CKD_ZPlugin* GetFirstPlugin() const { return m_poFirst; }

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  // The first plug-in that knows the object answers.
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) override;
  bool OnPointerWheel(bool away, uint8_t* action) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool IsReady() override;

 private:
  CKD_ZPlugin* m_poFirst = nullptr;
};
