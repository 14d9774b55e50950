// OLChampRoundWindow: what both championship standings pages share: the
// three round headers ("TXT_track1" to "TXT_track3": the rounds' tracks)
// and the arrows ("BTN_left", "BTN_right") that move the standings model's
// window of rounds one round at a time, from the keys or the arrows.
#pragma once

#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/OLChampResultsModel.h"

class CKD_ZFlashFile;
struct SInputMessage;
struct SKD_ZTransition;

class OLChampRoundWindow {
 public:
  OLChampRoundWindow();

  // A standings table of eight rows: the riders' columns, or the teams'.
  static void InitTable(ZTK_Table& table, bool teams);
  // The pictures the standings show (team icons, arrows).
  static void AddLibraries(CKD_ZFlashFile* movie);

  void SetModel(OLChampResultsModelBase* model) { m_poModel = model; }
  bool Bind(CKD_ZPlacedObj* object);
  // The arrows and the headers after the window moved.
  void Refresh();
  // Left and right move the window; true when the input was theirs.
  bool OnInput(const SInputMessage* message);
  // A press of an arrow moves the window; true when it was one.
  bool OnTransition(const SKD_ZTransition* transition);
  void Move(int delta);

  CKD_ZOTextButton& Left() { return m_oLeft; }
  CKD_ZOTextButton& Right() { return m_oRight; }
  CVOS_ZOText& Header(int column) { return m_aoHeaders[column >= 0 && column < 3 ? column : 0]; }

 private:
  OLChampResultsModelBase* m_poModel = nullptr;
  CKD_ZOTextButton m_oLeft{"BTN_left"};
  CKD_ZOTextButton m_oRight{"BTN_right"};
  CVOS_ZOText m_aoHeaders[3];
};
