// The display-text rules the slot headers share: an unused slot, a missing
// header source or an unknown record show "EMPTY_STRING"; ids of the text
// tables ("WEATHER_CONDITION", "RIDER_LEVEL", "RACE_SESSION") pick a column.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/saves/SlotText.h"

// The column of the "RACE_SESSION" texts for a race-session kind.
int32_t KD_RaceSessionTextColumn(int32_t session);

namespace saveheader {

inline void SetEmpty(CKD_SlotText& text, int32_t column = 1) { text.SetId("EMPTY_STRING", column); }

// A name looked up through the header source; "EMPTY_STRING" for an unused
// slot, without a source, or when the record does not exist.
template <class Lookup>
void SetName(CKD_SlotText& text, bool used, Lookup lookup) {
  IKD_SaveHeaderSource* source = KD_GetSaveHeaderSource();
  if (!used || !source || !lookup(source, &text)) SetEmpty(text);
}

inline void SetIdText(CKD_SlotText& text, bool used, const char* key, int32_t column) {
  if (used)
    text.SetId(key, column);
  else
    SetEmpty(text);
}

}  // namespace saveheader
