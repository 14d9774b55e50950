// Small routines the menu pages share to write times, dates and race
// session names into their text entries.
#pragma once

#include <cstdint>

class CDB_Date;
class CKD_ZTextEntry;

// "hh:mm:ss" of the three parts added up.
void SetTimeText(CKD_ZTextEntry& text, uint32_t seconds, uint32_t minutes, uint32_t hours);
// The weekday and the date; the empty text when day, month and year are all -1.
void SetWeekdayDateText(CKD_ZTextEntry& text, int32_t weekday, int32_t day, int32_t month, int32_t year);
// "dd/mm/yyyy"; the empty text when any of the three is unset (0).
void FormatDateText(CKD_ZTextEntry& text, const CDB_Date& date);
// The column of a race session in the "RACE_SESSION" texts (0: none).
uint16_t GetRaceSessionTextColumn(int32_t session);
void SetRaceSessionText(CKD_ZTextEntry& text, int32_t session);
void SetRaceSessionTitleText(CKD_ZTextEntry& text, int32_t session);
