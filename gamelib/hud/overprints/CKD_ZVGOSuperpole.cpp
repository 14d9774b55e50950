/*
 * Adds to the qualifying HUD three clips that tell how the player stands against the session's
 * cut. Update turns the player's session rank into a place, asks ClipFor which clip fits and
 * activates at most that one.
 */
#include "gamelib/hud/overprints/CKD_ZVGOSuperpole.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"

CKD_ZVGOSuperpole::CKD_ZVGOSuperpole(CKD_ZFlashFile* movie) : CKD_ZVGOQualifications(movie, false) {
  m_aoClips[kOut].SetActive(true);
  m_aoClips[kPass].SetActive(false);
  m_aoClips[kDanger].SetActive(false);
}

// In session 6, places 1 to 14 give kPass, 15 and 16 kDanger, 17 to 20 kOut, and 21 gives kClips.
CKD_ZVGOSuperpole::EClip CKD_ZVGOSuperpole::ClipFor(int32_t session, int32_t place) {
  // Places scanned and the cut of each session: 20 riders, 16 go on; then
  // 16 and 8; the last session's eight all pass.
  struct SCut {
    int32_t scanned, cut;
    bool danger;
  };
  // The last row's cut of 20 lies beyond its 8 scanned places, so kOut cannot be reached there.
  static const SCut kCuts[3] = {{20, 16, true}, {16, 8, true}, {8, 20, false}};
  if (session < 6 || session > 8 || place < 1) return kClips;
  const SCut& c = kCuts[session - 6];
  if (place > c.scanned) return kClips;
  if (place > c.cut) return kOut;
  if (c.danger && place > c.cut - 2) return kDanger;
  return kPass;
}

void CKD_ZVGOSuperpole::Update(float dt) {
  CKD_ZVGOQualifications::Update(dt);
  // Cleared before the early return, so no clip stays lit once the database or the player's
  // vehicle is gone.
  for (CKD_ZMovieInterface& clip : m_aoClips) clip.SetActive(false);
  IKD_HudDatabase* database = CKD_HudContext::Database();
  const int32_t vehicle = PlayerVehicleIndex();
  if (!database || vehicle < 0) return;
  const int32_t rank = database->GetSessionRank(vehicle);
  // Ranks count from 0 and places from 1; a negative rank shows no clip.
  const EClip shown = rank < 0 ? kClips : ClipFor(CKD_HudContext::Get().raceSession, rank + 1);
  if (shown != kClips) m_aoClips[shown].SetActive(true);
}

void CKD_ZVGOSuperpole::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (OfferToGadgets(object, {&m_aoClips[kOut], &m_aoClips[kPass], &m_aoClips[kDanger]})) return;
  CKD_ZVGOQualifications::ViewRegisterObj(object);
}
