/*
 * Answers the grid scene by asking the race anew on each call. It holds a reference and caches
 * nothing, so the race must outlive it. The camera query searches the race view manager's tree.
 */
#include "gamelib/race/CKD_GridRaceLink.h"

#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CKD_SimpleAnimatedCamera.h"
#include "libs/camera/CameraClassIds.h"

namespace {

// Depth first through the sets; camera trees are shallow and bounded by
// their reader.
cameralib::CKD_Camera* GridLinkFindByClass(cameralib::CKD_Camera* camera, uint32_t classId, int depth) {
  // The root counts as depth 0, so cameras nested deeper than 32 are not found.
  if (!camera || depth > 32) return nullptr;
  // Only cameras that are not sets are compared; a set with the wanted class id is searched, not
  // returned.
  if (!camera->IsSet()) return camera->GetClassId() == classId ? camera : nullptr;
  auto* set = static_cast<cameralib::CKD_CameraSet*>(camera);
  for (uint32_t i = 0; i < set->GetChildCount(); ++i)
    if (cameralib::CKD_Camera* found = GridLinkFindByClass(set->GetChild(i), classId, depth + 1)) return found;
  return nullptr;
}

}  // namespace

const SKD_RaceParameters* CKD_GridRaceLink::GetGridParameters() const { return m_oRace.GetParameters(); }

int32_t CKD_GridRaceLink::GetGridRaceState() const { return m_oRace.GetRaceState(); }

const char* CKD_GridRaceLink::GetGridSceneFile() const {
  const SKD_RaceParameters* p = m_oRace.GetParameters();
  return p && p->m_poTrack ? p->m_poTrack->m_pcStartingGridScene : nullptr;
}

const char* CKD_GridRaceLink::GetGridWorldFile() const { return m_oRace.GetSceneDescription().GetFile("GridFile"); }

cameralib::CKD_SimpleAnimatedCamera* CKD_GridRaceLink::FindGridCamera() {
  CKD_RaceViewManger* views = m_oRace.GetRaceViewManager();
  if (!views) return nullptr;
  // The search goes by class id and the cast then checks the real type; a mismatch gives null and
  // the search does not resume.
  return dynamic_cast<cameralib::CKD_SimpleAnimatedCamera*>(
      GridLinkFindByClass(views, cameralib::ClassIds::SimpleAnimatedCamera(), 0));
}
