// ZVOLStatsView: a leaderboard page: a paged table of places fed by a
// statistics list model that reads the leaderboard page by page. Changing
// a filter resets the table and reads again 0.55 s after the last change
// (a run of changes makes one read); refresh and find-me read at once.
// While a read runs the wait overlay shows; an empty answer shows
// "MOV_no_match" and leaves the confirm, find-me and refresh buttons
// inactive. Button 3 and button 4 turn the page back and forward. Back or
// cancel on the wait overlay withdraws the read and leaves the page as its
// back button does: a read the service never answers does not hold the
// player.
#pragma once

#include <memory>

#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/StatsListModelBase.h"

class ZVOLStatsView : public CKD_ZVOLBaseView {
 public:
  static constexpr float kDelayedReadSeconds = 0.55f;

  // model: owned; texts: the table's text columns (the first two are the
  // place and the name).
  ZVOLStatsView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager, std::unique_ptr<StatsListModelBase> model,
                int rows, int texts, const char* yourRow);
  ~ZVOLStatsView() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnEvent(IObject* source, int32_t type, int32_t data) override;

  // Sets the reading's filters before each read.
  virtual void ApplyFilters() {}

  // Clears the table; reads at once or arms the delayed read.
  void ResetPage(bool readNow);
  // Applies the filters and reads from start.
  void StartReading(uint32_t start);
  bool IsDelayedReadArmed() const { return m_bDelayedRead; }

  StatsListModelBase& Model() { return *m_pModel; }
  ZTK_Table& Table() { return m_oTable; }
  ZTK_PagedTable& Pages() { return m_oPages; }
  CKD_ZMovieInterface& NoMatch() { return m_oNoMatch; }
  CKD_ZMovieInterface& RightArrow() { return m_oRight; }
  CKD_ZMovieInterface& LeftArrow() { return m_oLeft; }

 protected:
  void ReadEnded();
  void ShowPlace(int place);
  void UpdateArrows();
  void SetButtonsActive(bool active);

  std::unique_ptr<StatsListModelBase> m_pModel;
  int m_iRows;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPages;
  CKD_ZMovieInterface m_oNoMatch{"MOV_no_match"};
  CKD_ZMovieInterface m_oRight{"MOV_right"};
  CKD_ZMovieInterface m_oLeft{"MOV_left"};
  CVOS_ZOText m_oNickTitle{"TXT_nick_title", "OL_NICK_TITLE", 0};
  bool m_bDelayedRead = false;
  float m_fDelay = 0.0f;
  bool m_bFindMe = false;
};
