// CreateRaceView: the in-race view factory. The front end's factory hands
// it every movie name it does not know; it binds the movies shown during
// and right after a race to their page classes by name prefix (case
// ignored, the first matching row decides) and answers null for any other
// name, or when the page cannot be allocated. Rows whose page class is not
// in the game yet answer null like an unknown name.
#pragma once

class CKD_ZFlashFile;
class CKD_ZView;

CKD_ZView* CreateRaceView(CKD_ZFlashFile* movie, const char* fileName);

namespace RaceViewTable {

// The page class a name selects ("" for none), whether or not it is built.
const char* ClassFor(const char* fileName);
int RowCount();
const char* RowPrefix(int row);  // rows from 1
const char* RowClass(int row);
bool RowBuilt(int row);

}  // namespace RaceViewTable
