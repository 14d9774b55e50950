/*
 * Passes the callbacks of the navigation manager and the buttons on to the movie's view, sounds
 * and transitions. The view is looked up through the movie on each call, and a missing one has a
 * fallback: input is left to the navigation manager, while the pointer calls answer that the page
 * has no say.
 */
#include "libs/plyxplayer/ZMovieEvents.h"

#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZSound.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/Report.h"

bool CKD_ZMovieEvents::OnInput(const SInputMessage* message) {
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  // True lets CKD_ZNavigationMng::Act go on with the key, so a movie without a view still moves
  // its focus and presses its buttons.
  return !view || view->OnInput(message);
}

bool CKD_ZMovieEvents::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  return view && object && action && view->OnPointerPress(object, action);
}

bool CKD_ZMovieEvents::OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) {
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  if (!view || !object || !focus) return false;
  // A page not ready answers true with a null focus, which makes Hover stop; false would let the
  // button under the pointer take the focus.
  if (view->IsReady()) return view->OnPointerOver(object, focus);
  *focus = nullptr;
  return true;
}

bool CKD_ZMovieEvents::OnPointerWheel(bool away, uint8_t* action) {
  CKD_ZView* view = m_poMovie ? m_poMovie->GetView() : nullptr;
  if (!view || !action) return false;
  if (view->IsReady()) return view->OnPointerWheel(away, action);
  *action = SKD_ZPointerAction::kFocusOnly;
  return true;
}

void CKD_ZMovieEvents::OnButtonSound(CKD_ZPlacedObj* /*instance*/, int /*entry*/, uint16_t soundId) {
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  CKD_ZCharacter* c = characters ? characters->FindCharacter(soundId) : nullptr;
  // The type is tested before the cast because the identifier is looked up among all the movie's
  // characters.
  if (!c || c->GetType() != kCharSound) {
    ORV::Report("CKD_ZMovieEvents::OnButtonSound: the button's sound %u is not a sound", unsigned{soundId});
    return;
  }
  static_cast<CKD_ZSound*>(c)->Play(nullptr, false);
}

void CKD_ZMovieEvents::OnButtonTransition(CKD_ZPlacedObj* instance, const char* name, int code) {
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition(name, code, instance);
}
