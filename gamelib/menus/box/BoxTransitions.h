// The rules the pit-box pages share for the game flow: whether a page is
// in charge (its movie is the flow's current state's, or the flow has no
// current state) and the start event "BTN_go" at the end of the leaving
// transition.
#pragma once

class CKD_ZFlashFile;
struct SKD_ZTransition;

bool KD_BoxInCharge(const CKD_ZFlashFile* movie);
// Posts "BTN_go" with priority 1 when the ending transition is the movie's
// end (code 100), 2 otherwise; true when it was "BTN_go" on a leaving page.
bool KD_BoxPostGo(const SKD_ZTransition* transition, bool leaving);
