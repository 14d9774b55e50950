/*
 * Steers a placed clip's timeline through its movie's action queue. The play and go-to helpers
 * fetch the sprite state, the movie and the movie's object factory, build an action for that state
 * and queue it. They return true once the action is queued, not once it has run, so a caller must
 * not expect the clip to have moved yet. The other helpers read the timeline or fill a text entry.
 */
#include "gamelib/hud/gadgets/HudClip.h"

#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

// Null at any step gives null, which lets callers pass an unbound clip.
CKD_ZFlashFile* HudClipMovie(const CKD_ZPlacedObj* clip) {
  CKD_ZDisplayList* list = clip ? clip->GetDisplayList() : nullptr;
  return list ? list->GetMovie() : nullptr;
}

}  // namespace

bool KD_HudPlayClip(CKD_ZPlacedObj* clip) {
  CKD_ZFlashFile* movie = HudClipMovie(clip);
  SKD_ZSpriteState* state = clip ? clip->GetSpriteState() : nullptr;
  CKD_ZObjectFactory* factory = movie ? movie->GetObjectFactory() : nullptr;
  if (!state || !factory) return false;
  CKD_ZAction* play = factory->NewPlayAction(state);
  if (!play) return false;
  movie->QueueAction(play);
  return true;
}

bool KD_HudGoToLabel(CKD_ZPlacedObj* clip, const char* label) {
  CKD_ZFlashFile* movie = HudClipMovie(clip);
  SKD_ZSpriteState* state = clip ? clip->GetSpriteState() : nullptr;
  CKD_ZObjectFactory* factory = movie ? movie->GetObjectFactory() : nullptr;
  if (!state || !factory || !label) return false;
  CKD_ZActionGoToLabel* goTo = factory->NewGoToLabelAction(state);
  if (!goTo) return false;
  // The target is set before the action goes into the queue.
  goTo->SetLabel(label);
  movie->QueueAction(goTo);
  return true;
}

bool KD_HudRewindClip(CKD_ZPlacedObj* clip) { return KD_HudGoToFrame(clip, 0); }

bool KD_HudGoToFrame(CKD_ZPlacedObj* clip, int32_t frame) {
  CKD_ZFlashFile* movie = HudClipMovie(clip);
  SKD_ZSpriteState* state = clip ? clip->GetSpriteState() : nullptr;
  CKD_ZObjectFactory* factory = movie ? movie->GetObjectFactory() : nullptr;
  if (!state || !factory || frame < 0) return false;
  CKD_ZActionGoToFrame* goTo = factory->NewGoToFrameAction(state);
  if (!goTo) return false;
  // Capped because the cast alone would wrap: 70000 would become frame 4464 instead of 65535.
  goTo->SetFrame(static_cast<uint16_t>(frame > 65535 ? 65535 : frame));
  movie->QueueAction(goTo);
  return true;
}

// A clip without a timeline counts as not stopped.
bool KD_HudClipStopped(const CKD_ZPlacedObj* clip) {
  const SKD_ZSpriteState* state = clip ? clip->GetSpriteState() : nullptr;
  return state && state->stopped;
}

float KD_HudLabelTime(CKD_ZPlacedObj* clip, const char* label) {
  CKD_ZFlashFile* movie = HudClipMovie(clip);
  SKD_ZSpriteState* state = clip ? clip->GetSpriteState() : nullptr;
  CKD_ZBinParser* parser = movie ? movie->GetParser() : nullptr;
  // Written as a negated test so that a rate that is not a number is refused along with zero,
  // which would spoil the division below. Frame 45 at 30 frames a second gives 1.5 seconds.
  if (!state || !parser || !(movie->GetFrameRate() > 0.0f)) return -1.0f;
  const int frame = parser->FindLabel(label, state);
  return frame < 0 ? -1.0f : static_cast<float>(frame) / movie->GetFrameRate();
}

void KD_HudSetName(CKD_ZTextEntry& entry, const char16_t* name) {
  // Room for 32 units and the closing zero; a null name leaves n at 0 and gives an empty string.
  char16_t cut[33];
  unsigned n = 0;
  if (name)
    for (; n < 32 && name[n]; ++n) cut[n] = name[n];
  cut[n] = 0;
  entry.SetString(cut, true);
}
