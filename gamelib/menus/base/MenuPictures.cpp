/*
 * Builds picture names from a record's texture name and a fixed suffix, testing for a null record
 * before any field is read.
 */
#include "gamelib/menus/base/MenuPictures.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"

namespace {

std::string MenuPictureName(const char* stem, const char* suffix) {
  // Without this test an empty stem would give the bare suffix as a name: "abc" with "_face" gives
  // "abc_face", but an empty stem gives "" and not "_face".
  if (!stem || !*stem) return std::string();
  return std::string(stem) + suffix;
}

}  // namespace

std::string KD_RiderFacePicture(const CDB_Pilot* rider) {
  return rider ? MenuPictureName(rider->m_oMenu.m_pcTextureSet, "_face") : std::string();
}

std::string KD_RiderFlagPicture(const CDB_Pilot* rider) {
  return rider ? MenuPictureName(rider->m_oMenu.m_pcNationalFlag, "") : std::string();
}

std::string KD_TeamLogoPicture(const CDB_Team* team) {
  return team ? MenuPictureName(team->m_pcTextureSet, "_logo") : std::string();
}

std::string KD_BikePicture(const CDB_Vehicle* bike) {
  return bike ? MenuPictureName(bike->m_pcTextureSet, "") : std::string();
}

std::string KD_TrackLogoPicture(const CDB_Track* track) {
  return track ? MenuPictureName(track->m_pcTextureSet, "_logo") : std::string();
}
