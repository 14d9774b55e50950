// CKD_ZMovieEvents: where a movie's navigation and buttons report to. Input
// messages go to the page first (the view's CKD_ZView::OnInput); a button's
// sounds play through the movie's sound characters by identifier, and a
// press asks the movie's transition manager for the transition named after
// the button's instance. Each movie owns one and hands it to its
// navigation manager when it opens.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZNavigationMng.h"

class CKD_ZFlashFile;

class CKD_ZMovieEvents : public IKD_ZNavigationListener, public IKD_ZButtonListener {
 public:
  explicit CKD_ZMovieEvents(CKD_ZFlashFile* movie) : m_poMovie(movie) {}

  bool OnInput(const SInputMessage* message) override;
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  // A page not ready (a container while the box camera walks) lights
  // nothing under the pointer and turns nothing with the wheel.
  bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) override;
  bool OnPointerWheel(bool away, uint8_t* action) override;
  void OnButtonSound(CKD_ZPlacedObj* instance, int entry, uint16_t soundId) override;
  void OnButtonTransition(CKD_ZPlacedObj* instance, const char* name, int code) override;

 private:
  CKD_ZFlashFile* m_poMovie;
};
