// What the dialog page (CVOS_ZVDialog) asks of the movie it belongs to and
// of the objects the movie registers with it. The page's logic is the
// game's; the movie, its transition queue, actions, navigation and text
// objects are the menu player's, which gives the page an implementation of
// these when its view factory makes one for a dialog movie.
#pragma once

#include <cstdint>

class CKD_ZTextEntry;
class CKD_ZViewsState;

// A placed object of the dialog movie, as the page registers it.
class IKD_ZDialogObject {
 public:
  virtual ~IKD_ZDialogObject() = default;
  virtual const char* GetName() = 0;
  // The instance name of the object's parent; "" when it has none.
  virtual const char* GetParentName() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetActive(bool active) = 0;
  // Shows the entry's text in the object (a text field).
  virtual void SetText(const CKD_ZTextEntry& text) = 0;
};

class IKD_ZDialogMovie {
 public:
  virtual ~IKD_ZDialogMovie() = default;
  // Queues a movie transition (the transition manager's AddTransition with
  // no target); false when the queue refused it.
  virtual bool AddTransition(const char* name, int32_t code) = 0;
  // One frame of the movie's transition manager.
  virtual void FrameTransitions(float time) = 0;
  // Go-to-label and play actions on the main timeline.
  virtual void QueueGoToLabel(const char* label) = 0;
  virtual void QueuePlay() = 0;
  virtual void SetNavigationLocked(bool locked) = 0;
  virtual void ResetNavigationFocus() = 0;
  virtual void SetFocus(IKD_ZDialogObject* object) = 0;
  // Presses the object's button as confirm on it would: its transition
  // comes when the press has shown, in a later frame.
  virtual void PressButton(IKD_ZDialogObject* object) = 0;
  virtual bool IsInputEnabled() = 0;
  virtual void SetDisplayFlag(uint8_t flag) = 0;
  virtual void SetLayer(int32_t layer) = 0;
  // The movie's and the menu screen's sizes, and the movie's position.
  virtual void GetSize(float* width, float* height) = 0;
  virtual void GetScreenSize(float* width, float* height) = 0;
  virtual void SetPosition(float x, float y) = 0;
  // Suspends every other loaded movie into the table (the menu player's
  // SaveViewsState with this movie left out) and gives them back.
  virtual void SaveOtherViews(CKD_ZViewsState* table, int32_t flags) = 0;
  virtual void RestoreOtherViews(CKD_ZViewsState* table) = 0;
};
