// ZVOLStartingGrid ("Menu\ol_starting_grid.mwf"): the start page of an
// online race. As every race start page it loads the overprint and the
// change-scene movies and lets the page commands through; on top it shows
// the online players' grid (twelve rows: place, name, ready light, team
// icon), as many grid lines as the players fill (four bikes a line), the
// track's name and the start lights. The race moves the lights (219 red,
// 220 green) and asks for fresh rows (226); the online race's manager
// reports a player who left (225, that row) and the agreed start (228:
// every row, lights off). The line-up is filmed through the TV view; when
// the movie reaches "FRM_semaforo" the in-game view takes over and the
// overprint is drawn again.
#pragma once

#include "gamelib/hud/pages/CKD_GameMain.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/CKD_OLStartingGridModel.h"

namespace ONLINE {
class OnlineManagerBase;
}

class ZVOLStartingGrid : public CKD_GameMain {
 public:
  static constexpr int kRows = CKD_OLStartingGridModel::kMaxRows;
  static constexpr int kGridLines = 3;
  static constexpr int kBikesPerLine = 4;

  explicit ZVOLStartingGrid(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  ~ZVOLStartingGrid() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnFrameLabel(const char* label) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // Grid lines a field of players fills, at most three.
  static int GridLinesFor(int players);

  CKD_OLStartingGridModel& Model() { return m_oModel; }
  ZTK_Table& Table() { return m_oTable; }
  CKD_ZMovieInterface& Lights() { return m_oLights; }
  CKD_ZMovieInterface& StartClip() { return m_oStart; }
  CKD_ZMovieInterface& GridLine(int i) { return m_aoGridLines[i >= 0 && i < kGridLines ? i : 0]; }
  CVOS_ZOText& EventText() { return m_oEvent; }
  // The label the lights were last sent to (null: none yet).
  const char* LightsLabel() const { return m_pcLightsLabel; }

 private:
  void ShowGridLines();
  void StopListeningToManager();
  void SendLights(const char* label);

  ONLINE::OnlineManagerBase* m_poManager;
  CKD_ZMovieInterface m_oLights{"MOV_semaforo"};
  CKD_ZMovieInterface m_oStart{"MOV_start"};
  ZTK_Table m_oTable;
  CKD_OLStartingGridModel m_oModel;
  CKD_ZMovieInterface m_aoGridLines[kGridLines];
  CVOS_ZOText m_oEvent{"TXT_event"};
  IObject* m_poRaceMngListened = nullptr;
  const char* m_pcLightsLabel = nullptr;
  bool m_bOpen = false;
  bool m_bDrawRaised = false;
};
