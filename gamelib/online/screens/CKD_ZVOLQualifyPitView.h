// CKD_ZVOLQualifyPitView: the online qualifying's times while the session
// runs ("Menu\mp_stats_session_result.mwf", in a team championship
// "Menu\mp_stats_session_team_result.mwf"): six rows a page of the
// qualifying order (the quick race's live ranking when the championship is
// in its qualifying session, else the championship's round), the session's
// remaining time and a confirm button. The race's standings notices
// refresh the table.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGORemainingTime.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/toolkit/ZTK_TimeColumn.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/ZTK_QualifyResultsModelBase.h"

namespace ONLINE {
class OnlineManagerBase;
}

class CKD_ZVOLQualifyPitView : public CVOS_ZView {
 public:
  static constexpr int kRows = 6;
  // The race notices that change the table.
  static constexpr int32_t kNotifyStandings = 203;
  static constexpr int32_t kNotifyTimes = 225;

  explicit CKD_ZVOLQualifyPitView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  ~CKD_ZVOLQualifyPitView() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  bool OnInput(const SInputMessage* message) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* source, int32_t code, int32_t data) override;

  ZTK_Table& Table() { return m_oTable; }
  ZTK_QualifyResultsModelBase& Model() { return *m_poModel; }
  CKD_ZOTextButton& Confirm() { return m_oConfirm; }
  CKD_ZOGORemainingTime& RemainingTime() { return m_oRemainingTime; }

 private:
  void StopListening();

  ZTK_QualifyCHResultsModel m_oChampionship;
  ZTK_QualifyQRResultsModel m_oQuickRace;
  ZTK_QualifyResultsModelBase* m_poModel;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPages;
  ZTK_TimeColumn m_aoTimes[2];
  CKD_ZOGORemainingTime m_oRemainingTime{"MOV_rem_time"};
  CKD_ZOTextButton m_oConfirm{"PCBTN_CONFIRM", "TXT_confirm", "PROCEED", 0};
  CVOS_ZOText m_oNickTitle{"TXT_nick_title", "OL_NICK_TITLE", 0};
  CVOS_ZOText m_oSessionTitle{"TXT_value", "RACE_SESSION_TITLE", 2};
  IObject* m_poRaceListened = nullptr;
};
