/*
 * Counts whole seconds down from frame times and redraws the display through the time model when
 * the count changes. Start and Stop reset the same state: fraction, tag, seconds and label. Label
 * changes are queued as actions on the movie that holds the bound clip.
 */
#include "gamelib/menus/toolkit/ZTK_Timer.h"

#include <cmath>

#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Report.h"

ZTK_Timer::ZTK_Timer(const char* display) : m_oDisplay(display) {
  // Texts 1 and 3 are the seconds and the minutes.
  for (int i : {1, 3})
    if (CVOS_ZOText* t = m_oDisplay.GetText(i)) t->SetTextMode(1, u"0123456789");
  Stop();
}

// The clip itself must bind first; only then are further objects offered to the texts inside it.
bool ZTK_Timer::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oDisplay.Bind(object)) return true;
  return m_oDisplay.GetPlacedObj() && m_oDisplay.OnPlaceObject(object);
}

void ZTK_Timer::ShowTime() {
  m_oModel.SetTime(static_cast<float>(m_iSecondsLeft));
  m_oDisplay.FillFromModel(0, &m_oModel);
}

void ZTK_Timer::PlayLabel(const char* label) {
  CKD_ZPlacedObj* clip = m_oDisplay.GetPlacedObj();
  CKD_ZDisplayList* list = clip ? clip->GetDisplayList() : nullptr;
  CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr;
  // Without a bound clip in a movie the label request is dropped, as happens when the constructor
  // calls Stop.
  if (!movie || !clip->GetSpriteState()) return;
  // Runs on the movie's next frame.
  CKD_ZAction* action = NewZAction(movie->GetObjectFactory(), CKD_ZAction::kGoToLabel);
  if (!action) return;
  auto* go = static_cast<CKD_ZActionGoToLabel*>(action);
  if (!go->SetLabel(label)) {
    // The action is not queued yet, so it goes back to the factory that made it.
    DeleteZAction(movie->GetObjectFactory(), action);
    return;
  }
  go->SetTarget(clip->GetSpriteState());
  movie->QueueAction(go);
}

void ZTK_Timer::Start(int seconds, bool visible) {
  m_fFraction = 1.0f;
  m_iTag = -1;
  m_bRunning = true;
  m_iSecondsLeft = seconds;
  m_oDisplay.SetActive(visible);
  PlayLabel("FRM_static");
  ShowTime();
  ORV::Report("TIMER STARTED!\n");
}

void ZTK_Timer::StartTagged(int seconds, int tag, bool visible) {
  Start(seconds, visible);
  // Set after Start, which resets the tag to -1.
  m_iTag = tag;
}

void ZTK_Timer::Stop() {
  m_bRunning = false;
  m_iSecondsLeft = 0;
  m_oDisplay.SetActive(false);
  m_fFraction = 1.0f;
  m_iTag = -1;
  PlayLabel("FRM_static");
  ShowTime();
  ORV::Report("TIMER STOPPED!\n");
}

// m_fFraction is what remains of the current second. With 0.2 left and dt 2.5 it falls to -2.3, so
// floor(2.3) + 1 = 3 seconds pass and 0.7 remains.
void ZTK_Timer::Update(float dt) {
  if (!m_bRunning) return;
  m_fFraction -= dt;
  if (m_fFraction >= 0.0f) return;
  int elapsed = static_cast<int>(std::floor(-m_fFraction)) + 1;
  // A long frame must not take the count below zero.
  if (elapsed > m_iSecondsLeft) elapsed = m_iSecondsLeft;
  m_iSecondsLeft -= elapsed;
  m_fFraction += static_cast<float>(elapsed);
  ShowTime();
  if (m_iSecondsLeft == 0) {
    const int tag = m_iTag;
    // Listeners are told before Stop, which clears the tag; -1 means untagged and tells nobody.
    if (tag != -1) NotifyListeners(0, tag);
    Stop();
    return;
  }
  if (m_iSecondsLeft <= 5) PlayLabel("FRM_blink");
}
