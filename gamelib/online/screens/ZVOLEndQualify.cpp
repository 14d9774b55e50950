#include "gamelib/online/screens/ZVOLEndQualify.h"

#include "libs/plyxplayer/ZFlashFile.h"

ZVOLEndQualify::ZVOLEndQualify(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : ZVOLBaseEndSessionResults(movie, manager, kRows), m_oResults(m_poManager) {
  // Two texts, two pictures and two times a row (the base's table is the race's).
  m_oTable.Init(kRows, 2, 2, 2, true, true, "BTN_your", "BTN_row", "MOV_table");
  m_oTable.SetTextName(ZTK_QualifyResultsModelBase::kPlace, "TXT_pos");
  m_oTable.SetTextName(ZTK_QualifyResultsModelBase::kName, "TXT_rider");
  m_oTable.SetImageName(ZTK_QualifyResultsModelBase::kBikeLogo, "img_logo_bike");
  m_oTable.SetImageName(ZTK_QualifyResultsModelBase::kTeam, "IMG_team");
  SetTimeColumns("MOV_lap_time", "MOV_diff_time");
  m_oTable.SetModel(&m_oResults);
  m_oTitle.SetId("PAGE_TITLES", 7);
  // The rows' team icons and bike name pictures.
  if (movie) {
    movie->AddTextureLibrary("IconsTeam_mp.lib", true);
    movie->AddTextureLibrary("IconsBikeName.lib", true);
  }
}
