// The pictures the menu pages show of the database's records, by the
// names the generated graphic libraries give them: a rider's portrait
// ("<texture set>_face" in "IconsRiderFace.lib") and flag (his national
// flag texture in "NationalFlags.lib"), a team's logo ("<texture
// set>_logo" in "IconsTeamLogo.lib"), a track's logo ("<texture set>_logo"
// in "IconsTrackLogo.lib"), a bike's picture (its texture set
// in "iconsBikeName.lib") and a challenge medal ("iconsChall.lib"). Names
// come from data: an empty or missing one gives "" (no picture).
#pragma once

#include <string>

class CDB_Pilot;
class CDB_Team;
class CDB_Track;
class CDB_Vehicle;

constexpr const char* kRiderFaceLibrary = "IconsRiderFace.lib";
constexpr const char* kFlagLibrary = "NationalFlags.lib";
constexpr const char* kTeamLogoLibrary = "IconsTeamLogo.lib";
constexpr const char* kTrackLogoLibrary = "IconsTrackLogo.lib";
constexpr const char* kBikePictureLibrary = "iconsBikeName.lib";
constexpr const char* kMedalLibrary = "iconsChall.lib";

std::string KD_RiderFacePicture(const CDB_Pilot* rider);
std::string KD_RiderFlagPicture(const CDB_Pilot* rider);
std::string KD_TeamLogoPicture(const CDB_Team* team);
std::string KD_BikePicture(const CDB_Vehicle* bike);
std::string KD_TrackLogoPicture(const CDB_Track* track);
