/*
 * Shows the qualifying results in a paged table and keeps them current while a race is running.
 * The constructor picks one of two result models, and the rest of the class uses it through
 * m_poModel. InitWindow registers the view with the race's notifier; its standings and times
 * events mark the model as changed and refresh the pages. CloseWindow and the destructor both end
 * that registration.
 */
#include "gamelib/online/screens/CKD_ZVOLQualifyPitView.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"

namespace {
// Lets both result models be built with a usable manager when the caller passes null.
ONLINE::OnlineManagerBase* ManagerOr(ONLINE::OnlineManagerBase* manager) {
  return manager ? manager : ONLINE::CKD_OnlineManager::GetInstance();
}
}  // namespace

CKD_ZVOLQualifyPitView::CKD_ZVOLQualifyPitView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CVOS_ZView(movie),
      m_oChampionship(ManagerOr(manager)),
      m_oQuickRace(ManagerOr(manager)),
      m_oTable(kRows, 2, 2, 2, true, true, "BTN_your", "BTN_row", "MOV_table"),
      m_oPages(&m_oTable, true, "TXT_page", "TXT_page_of", "BTN_up", "BTN_down") {
  // In its qualifying session the championship's times are the live
  // ranking's.
  const CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  const bool live = champ && champ->m_iSessionKind == CDB_OLChampionship::kSessionQualifying;
  // The choice is made once, so a session kind that changes while the view exists does not switch
  // the model. Both candidates are members, so the pointer lasts as long as the view.
  m_poModel = live ? static_cast<ZTK_QualifyResultsModelBase*>(&m_oQuickRace) : &m_oChampionship;
  m_oTable.SetTextName(ZTK_QualifyResultsModelBase::kPlace, "TXT_num");
  m_oTable.SetTextName(ZTK_QualifyResultsModelBase::kName, "TXT_rname");
  m_oTable.SetImageName(ZTK_QualifyResultsModelBase::kBikeLogo, "IMG_logo_bike");
  m_oTable.SetImageName(ZTK_QualifyResultsModelBase::kTeam, "IMG_team");
  m_aoTimes[ZTK_QualifyResultsModelBase::kLapTime].Attach(m_oTable, ZTK_QualifyResultsModelBase::kLapTime,
                                                          "MOV_lap_time", true);
  m_aoTimes[ZTK_QualifyResultsModelBase::kGap].Attach(m_oTable, ZTK_QualifyResultsModelBase::kGap, "MOV_diff_time",
                                                      true);
  m_oTable.SetModel(m_poModel);
  AddPlugin(&m_oPages);
  m_oConfirm.Show();
  m_oConfirm.SetEnabled(true);
  if (movie) {
    movie->AddTextureLibrary("IconsBikeName.lib", true);
    movie->AddTextureLibrary("IconsTeam_mp.lib", true);
  }
}

CKD_ZVOLQualifyPitView::~CKD_ZVOLQualifyPitView() {
  // Needed here as well for a view destroyed without CloseWindow; after a normal close it does
  // nothing.
  StopListening();
  // The table lets go of its model before any member is destroyed, so their order of destruction
  // does not matter.
  m_oTable.SetModel(nullptr);
}

bool CKD_ZVOLQualifyPitView::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  m_oPages.Refresh();
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  IObject* notifier = race ? race->GetNotifier() : nullptr;
  // The notifier is remembered only when it accepted the listener, so StopListening never removes
  // a registration that was not made.
  if (notifier && notifier->AddListener(this)) m_poRaceListened = notifier;
  return opened;
}

void CKD_ZVOLQualifyPitView::StopListening() {
  // Only the race still running: a finished one is gone.
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  // The stored pointer is only compared until it proves to be the running race's notifier; calling
  // through it earlier could touch a destroyed object.
  if (m_poRaceListened && race && race->GetNotifier() == m_poRaceListened) m_poRaceListened->RemoveListener(this);
  m_poRaceListened = nullptr;
}

void CKD_ZVOLQualifyPitView::CloseWindow() {
  StopListening();
  CVOS_ZView::CloseWindow();
}

bool CKD_ZVOLQualifyPitView::OnInput(const SInputMessage* message) {
  // OK presses the confirm button and goes no further, while other input passes to the base view.
  if (message && message->action == CKD_ZInputMng::kOk) {
    m_oConfirm.ShowPressed(true);
    return false;
  }
  return CVOS_ZView::OnInput(message);
}

bool CKD_ZVOLQualifyPitView::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oConfirm.Bind(object) || m_oRemainingTime.Bind(object) || m_oNickTitle.Bind(object) ||
      m_oSessionTitle.Bind(object))
    return true;
  return CVOS_ZView::RegisterObj(object);
}

void CKD_ZVOLQualifyPitView::OnEvent(IObject* source, int32_t code, int32_t data) {
  CVOS_ZView::OnEvent(source, code, data);
  // The null test matters because m_poRaceListened is null while nothing is listened to, and an
  // event without a source would then match it.
  if (!source || source != m_poRaceListened) return;
  if (code == kNotifyStandings || code == kNotifyTimes) {
    // The model is told first, so the refreshed pages are built from the new results.
    m_poModel->NotifyChanged();
    m_oPages.Refresh();
  }
}
