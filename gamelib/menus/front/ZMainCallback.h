// ZMainCallback: the menu player's default view factory, which binds every
// menu movie to the screen class that drives it. One flat, ordered table
// of name prefixes (compared without regard to case); the first row that
// matches decides. Names no row knows go to the in-race factory, then to
// the dialog models of the player options; a name nobody knows is
// reported and plays without a screen.
//
// Rows whose screen class is not in the game yet have no creator and fall
// through like an unknown name; the rows of the pages the online screens
// drive themselves answer null without a report.
#pragma once

#include "libs/plyxplayer/ZView.h"

class CKD_ZFlashFile;

CKD_ZView* ZMainCallback(CKD_ZFlashFile* movie, const char* name);

// The in-race view factory (null: none yet) and the dialog models' step:
// the hook answers the dialog page for a name whose base name equals a
// model's name, or null.
void SetRaceViewFactory(ZViewFactory factory);
// The online pages' factory (null: none), asked before the in-race one.
void SetOnlineViewFactory(ZViewFactory factory);
void SetDialogViewFactory(ZViewFactory factory);

namespace ZViewFactoryTable {

enum eRowKind { kCreates, kNotYet, kNone };

// The rows, numbered from 1 in table order.
int RowCount();
const char* RowLiteral(int row);
eRowKind RowKind(int row);
// The row a name matches (0: none).
int FindRow(const char* name);

}  // namespace ZViewFactoryTable
