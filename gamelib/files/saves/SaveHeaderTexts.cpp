/*
 * Maps race-session kinds to text columns: 5 gives 1, 7 gives 5.
 */
#include "gamelib/files/saves/SaveHeaderTexts.h"

int32_t KD_RaceSessionTextColumn(int32_t session) {
  switch (session) {
    case 3: return 2;
    case 4: return 3;
    case 5: return 1;
    default: return session >= 6 && session <= 12 ? session - 2 : 0;
  }
}
