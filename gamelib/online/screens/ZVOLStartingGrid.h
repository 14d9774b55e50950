// ZVOLStartingGrid ("Menu\ol_starting_grid.mwf"): the start page of an
// online race. As every race start page it loads the overprint and the
// change-scene movies and lets the page commands through; on top it shows
// the online players' grid (twelve rows: place, name, ready light, team
// icon), as many grid lines as the players fill (four bikes a line), the
// track's name and the start lights. The race moves the lights (219 red,
// 220 green) and asks for fresh rows (226); the online race's manager
// reports a player who left (225, that row) and the agreed start (228:
// every row; the lights' wait is over, they stay dark until the red
// light). The line-up ("MOV_lineup": the track's name, the players and
// their ready lights, the grid lines) is filmed through the TV view while
// the riders wait for the agreed start, however long that takes; at the
// agreed start (or when the movie reaches "FRM_semaforo") the page puts
// it away, the in-game view takes over and the overprint is drawn again.
// A page opened after the start (back from the pit box) shows no line-up.
// In an online championship's race the riders start in the pit box: the
// page is neither played nor drawn there, and comes (from its first frame,
// the TV view with it) when the local rider leaves the box (218).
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
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnFrameLabel(const char* label) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // Grid lines a field of players fills, at most three.
  static int GridLinesFor(int players);

  CKD_OLStartingGridModel& Model() { return m_oModel; }
  ZTK_Table& Table() { return m_oTable; }
  CKD_ZMovieInterface& Lights() { return m_oLights; }
  CKD_ZMovieInterface& LineUp() { return m_oLineUp; }
  // The line-up is shown (the riders wait for the agreed start).
  bool ShowsLineUp() const { return m_bOpen && !m_bDrawRaised && !m_bHeldInBox; }
  // The page waits, unplayed and undrawn, for the rider to leave the box.
  bool IsHeldInBox() const { return m_bHeldInBox; }
  CKD_ZMovieInterface& StartClip() { return m_oStart; }
  CKD_ZMovieInterface& GridLine(int i) { return m_aoGridLines[i >= 0 && i < kGridLines ? i : 0]; }
  CVOS_ZOText& EventText() { return m_oEvent; }
  // The label the lights were last sent to (null: none yet).
  const char* LightsLabel() const { return m_pcLightsLabel; }

 private:
  void ShowGridLines();
  void StopListeningToManager();
  void SendLights(const char* label);
  // The line-up's end: put away, the in-game view, the overprint drawn.
  void EndLineUp();
  // The championship's race starts in the pit box: the page waits there.
  static bool StartsInTheBox();
  void HoldInBox(bool held);

  ONLINE::OnlineManagerBase* m_poManager;
  CKD_ZMovieInterface m_oLights{"MOV_semaforo"};
  CKD_ZMovieInterface m_oStart{"MOV_start"};
  CKD_ZMovieInterface m_oLineUp{"MOV_lineup"};
  ZTK_Table m_oTable;
  CKD_OLStartingGridModel m_oModel;
  CKD_ZMovieInterface m_aoGridLines[kGridLines];
  CVOS_ZOText m_oEvent{"TXT_event"};
  IObject* m_poRaceMngListened = nullptr;
  const char* m_pcLightsLabel = nullptr;
  bool m_bLightsPending = false;  // the clip goes to m_pcLightsLabel at the next update
  bool m_bOpen = false;
  bool m_bDrawRaised = false;
  bool m_bHeldInBox = false;
};
