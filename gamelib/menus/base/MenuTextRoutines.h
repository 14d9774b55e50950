// Small routines the menu pages share to write times, dates, race
// session names and lengths into their text entries.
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
// A length the dictionaries give in kilometres ("2.2 km", "4,8km") written
// in miles with as many decimals (at least one), the same decimal mark
// and the "MEASURE_UNITS" mile unit ("1.4 mi"); false, and the entry left
// as it was, for a text that is not a number of kilometres.
bool SetLengthInMiles(CKD_ZTextEntry& text, const char16_t* kilometres);
