// ZVOLBaseEndSessionResults: the base of the online result pages drawn
// over the finished race: a paged results table, the confirm button
// ("LEAVE_RACE" until the results are final, then "PROCEED") and a
// countdown that leaves by itself 25 s after they became final. It hears
// the online race's manager (0: final, 15: standings changed) and the
// session (the wait overlay while a peer is slow). Leaving raises
// "OL_END_RACE"; confirming before the end asks "CONFIRM_LEAVE".
//
// The online race's manager is handed over by whoever runs the race
// (SetRaceManager); without one the page waits for nothing and is final
// once its manager says so.
#pragma once

#include "gamelib/hud/pages/CRXAfterRaceCamera.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/toolkit/ZTK_TimeColumn.h"
#include "gamelib/menus/toolkit/ZTK_Timer.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CNetOnlineRaceMng;
class CKD_OLBaseViewHelper;
struct SKD_ZTransition;

namespace ONLINE {
class OnlineManagerBase;
class OnlineSessionBase;
}

class ZVOLBaseEndSessionResults : public CRXAfterRaceCamera {
 public:
  static constexpr int kLeaveSeconds = 25;
  static constexpr int kLeaveTag = 2;

  ZVOLBaseEndSessionResults(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager, int rows);
  ~ZVOLBaseEndSessionResults() override;

  // The running online race's manager (null between races).
  static void SetRaceManager(CNetOnlineRaceMng* manager);
  static CNetOnlineRaceMng* GetRaceManager();

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool OnInput(const SInputMessage* message) override;
  void OnEvent(IObject* source, int32_t code, int32_t data) override;

  virtual void Proceed();
  virtual void OnResultsFinal() {}
  virtual void RefreshResults() {}
  int GetFocusedRow();
  void MakeFinal();
  void Leave();

  bool IsFinal() const { return m_bFinal; }
  CKD_ZOTextButton& Confirm() { return m_oConfirm; }
  ZTK_Timer& LeaveTimer() { return m_oLeaveTimer; }
  ZTK_Table& Table() { return m_oTable; }

 protected:
  bool RaiseTransition(const char* name);
  ONLINE::OnlineManagerBase* Manager() const { return m_poManager; }
  // The rows' two time displays by instance name, the model's time
  // columns 0 and 1 (after the table's last Init).
  void SetTimeColumns(const char* column0, const char* column1);

  ONLINE::OnlineManagerBase* m_poManager;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPages;
  ZTK_TimeColumn m_aoTimes[2];
  CKD_ZOTextButton m_oConfirm{"PCBTN_CONFIRM", "TXT_confirm", "LEAVE_RACE", 0};
  CKD_ZOTextButton m_oExtra{"PCBTN_EXTRA1", "TXT_extra1", "EMPTY_STRING", 0};
  ZTK_Timer m_oLeaveTimer{"MOV_ol_Timer"};
  CVOS_ZOText m_oTitle{"TXT_title"};
  IObject* m_poRaceMngListened = nullptr;
  ONLINE::OnlineSessionBase* m_poSessionListened = nullptr;
  bool m_bFinal = false;
  bool m_bLeft = false;
};
