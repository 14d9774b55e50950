/*
 * Turns key presses and arrow presses into one-round steps of the standings model's window, then
 * redraws from the model. No window position is kept here: Move asks the model whether it can
 * scroll, writes its first round and calls Refresh, which reads it back. Keys and arrow buttons
 * come in through separate handlers but both end in Move. The headers are looked up in the
 * database's championship and track list, so a missing championship gives empty headers and a
 * missing model hides both arrows.
 */
#include "gamelib/online/screens/OLChampRoundWindow.h"

#include <string>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

OLChampRoundWindow::OLChampRoundWindow() {
  m_aoHeaders[0].SetName("TXT_track1");
  m_aoHeaders[1].SetName("TXT_track2");
  m_aoHeaders[2].SetName("TXT_track3");
}

void OLChampRoundWindow::InitTable(ZTK_Table& table, bool teams) {
  // The image count passed here must match the loop bound below, since the team list has two names
  // and the rider list three. The text names follow the order of the model's eTextColumn, so the
  // total has to stay at index 5.
  table.Init(8, 6, teams ? 2 : 3, 0, true, true, "BTN_your", "BTN_pos", "MOV_table");
  const char* const texts[6] = {"TXT_pos",       teams ? "TXT_team" : "TXT_rider", "TXT_track1_r1",
                                "TXT_track2_r1", "TXT_track3_r1",                  "TXT_total"};
  for (int c = 0; c < 6; ++c) table.SetTextName(c, texts[c]);
  const char* const riderImages[3] = {"IMG_logo_bike", "IMG_team", "IMG_icona_freccia"};
  const char* const teamImages[2] = {"IMG_team", "IMG_icona_freccia"};
  for (int c = 0; c < (teams ? 2 : 3); ++c) table.SetImageName(c, teams ? teamImages[c] : riderImages[c]);
}

void OLChampRoundWindow::AddLibraries(CKD_ZFlashFile* movie) {
  if (!movie) return;
  movie->AddTextureLibrary("IconsTeam_mp.lib", true);
  movie->AddTextureLibrary("IconsRating.lib", true);
}

bool OLChampRoundWindow::Bind(CKD_ZPlacedObj* object) {
  if (m_oLeft.Bind(object) || m_oRight.Bind(object)) return true;
  for (CVOS_ZOText& h : m_aoHeaders)
    if (h.Bind(object)) return true;
  return false;
}

void OLChampRoundWindow::Refresh() {
  const bool left = m_poModel && m_poModel->CanScrollLeft();
  const bool right = m_poModel && m_poModel->CanScrollRight();
  m_oLeft.SetEnabled(left);
  m_oRight.SetEnabled(right);
  left ? m_oLeft.Show() : m_oLeft.Hide();
  right ? m_oRight.Show() : m_oRight.Hide();
  const CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_TrackMng* tracks = db ? db->m_poTracks : nullptr;
  for (int c = 0; c < 3; ++c) {
    // With a first round of 4 the headers show rounds 4, 5 and 6; without a model they start at
    // round 0.
    const int round = (m_poModel ? m_poModel->GetFirstRound() : 0) + c;
    const CDB_OLChampionship::SRace* race = champ ? champ->GetRace(round) : nullptr;
    int32_t place = -1;
    // The race stores only its track's key, so the list is searched for the index. A match with an
    // index that is not valid online is passed over and the search goes on; place stays -1 when
    // nothing fits.
    for (uint32_t t = 0; race && tracks && place < 0 && t < tracks->GetCount(); ++t)
      if (tracks->GetItem(t)->m_oKey == race->m_oTrack && ONLINE::IsValidTrackIndex(static_cast<int32_t>(t)))
        place = static_cast<int32_t>(t);
    if (!race) {
      m_aoHeaders[c].SetId("EMPTY_STRING", 0);
    } else if (place < 0) {
      // A round whose track is drawn at the start.
      m_aoHeaders[c].SetId("OL_CHAMP_TRACK_SEL", 1);
    } else {
      OnlineMenuDb::ShowTrackTitle(place, m_aoHeaders[c]);
    }
  }
}

// Just the sign of delta counts: -5 also goes back a single round. At either end the window stays
// put, yet the arrows and headers are still redrawn.
void OLChampRoundWindow::Move(int delta) {
  if (!m_poModel) return;
  if (delta < 0 && m_poModel->CanScrollLeft()) m_poModel->SetFirstRound(m_poModel->GetFirstRound() - 1);
  if (delta > 0 && m_poModel->CanScrollRight()) m_poModel->SetFirstRound(m_poModel->GetFirstRound() + 1);
  Refresh();
}

bool OLChampRoundWindow::OnInput(const SInputMessage* message) {
  if (!message) return false;
  const int a = message->action;
  if (a == CKD_ZInputMng::kPovLeft || a == CKD_ZInputMng::kJoy1Left) {
    // The pressed look comes before the move because Refresh may disable the arrow: going from
    // round 1 to round 0 turns the left one off, and a later test would skip it. The key counts as
    // used even when nothing can scroll.
    if (m_oLeft.IsEnabled()) m_oLeft.ShowPressed(true);
    Move(-1);
    return true;
  }
  if (a == CKD_ZInputMng::kPovRight || a == CKD_ZInputMng::kJoy1Right) {
    if (m_oRight.IsEnabled()) m_oRight.ShowPressed(true);
    Move(1);
    return true;
  }
  return false;
}

bool OLChampRoundWindow::OnTransition(const SKD_ZTransition* transition) {
  if (!transition) return false;
  const char* name = CKD_ZVOLBaseView::RequestName(transition);
  if (ZEqualNoCase(name, "BTN_left")) {
    Move(-1);
    return true;
  }
  if (ZEqualNoCase(name, "BTN_right")) {
    Move(1);
    return true;
  }
  return false;
}
