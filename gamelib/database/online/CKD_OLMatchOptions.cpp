/*
 * Keeps the room options of an online match as numbered words in a current and a default block.
 * ReadXML fills both from the data, so a later Reset returns to the values read and not to -1.
 * Words the data does not name stay at -1.
 */
#include "gamelib/database/online/CKD_OLMatchOptions.h"

#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/XmlFile.h"

CKD_OLMatchOptions::CKD_OLMatchOptions() {
  for (int i = 0; i < kWords; ++i) m_aiCurrent[i] = m_aiDefault[i] = -1;
}

CKD_OLMatchOptions::~CKD_OLMatchOptions() = default;

void CKD_OLMatchOptions::Reset() {
  for (int i = 0; i < kWords; ++i) m_aiCurrent[i] = m_aiDefault[i];
}

void CKD_OLMatchOptions::ReadXML(CKD_AbsXmlElement* element) {
  static const struct {
    const char16_t* name;
    int word;
  } kNumbers[] = {{u"Laps", WORD_LAPS},           {u"MaxLaps", WORD_MAX_LAPS},       {u"MinLaps", WORD_MIN_LAPS},
                  {u"NumOfRaces", WORD_RACES},    {u"QualTime", WORD_QUAL_TIME},     {u"MaxPlayers", WORD_MAX_PLAYERS},
                  {u"MinFriends", WORD_MIN_FRIENDS}},
    kSwitches[] = {{u"ForceMT", WORD_FORCE_MT}, {u"ForceCockpit", WORD_FORCE_COCKPIT}, {u"Collisions", WORD_COLLISIONS}};
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    int32_t value = 0;
    int word = -1;
    // Each reader is tried in turn until one accepts the element; the tests on word keep a later
    // reader from replacing that match. An element nobody accepts is ignored.
    if (DB::ReadEnum(&value, c, u"GameStyle", DB::kRealismWords)) word = WORD_GAME_STYLE;
    if (word < 0 && DB::ReadEnum(&value, c, u"Weather", DB::kWeatherWords)) word = WORD_WEATHER;
    for (const auto& n : kNumbers) {
      uint32_t u = 0;
      if (word < 0 && DB::ReadUInt(&u, c, n.name)) word = n.word, value = static_cast<int32_t>(u);
    }
    for (const auto& s : kSwitches) {
      bool b = false;
      if (word < 0 && DB::ReadBool(&b, c, s.name)) word = s.word, value = b ? 1 : 0;
    }
    if (word >= 0) m_aiCurrent[word] = m_aiDefault[word] = value;
  }
}

void CKD_OLChampMatchOptions::Reset() {
  CKD_OLMatchOptions::Reset();
  // The extra words have no default block, so they go back to -1.
  m_aiExtra[0] = m_aiExtra[1] = -1;
}
