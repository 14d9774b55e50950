/*
 * Tests a race summary against conditions read from XML and counts the races that pass. ReadXML
 * marks a condition in m_abSet and puts its operand at the same ECondition index of m_aiValue or
 * m_afValue. Passes works out the whole condition table and looks at the marked entries, and
 * Update turns its answer into progress towards m_iTarget. That progress is what the save holds;
 * the conditions come from the XML again.
 */
#include "gamelib/database/unlocks/DB_SimpleAchievement.h"

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/genericlib/KDWideString.h"

namespace {
bool AchievementYes(CKD_AbsXmlElement* e, const char16_t* name) {
  return GenericLib::KDwcsicmp(DB::AttributeOrEmpty(e, name), u"yes") == 0;
}

// A word of words (0-based), -1 for any other.
int32_t AchievementWord(const char16_t* text, const char16_t* const* words, int32_t count) {
  // A null text ends the loop before its first comparison and gives -1.
  for (int32_t i = 0; text && i < count; ++i)
    if (GenericLib::KDwcsicmp(text, words[i]) == 0) return i;
  return -1;
}
}  // namespace

void DB_SimpleAchievement::ReadXML(CKD_AbsXmlElement* element) {
  ReadResetFlags(element);
  m_uConsecutive = AchievementYes(element, u"Consecutives");
  const char16_t* target = DB::AttributeOrEmpty(element, u"NOfCompletedToReach");
  // An absent or empty attribute makes the target 1, so a single passing race is enough.
  m_iTarget = target[0] ? DB::AttributeInt(element, u"NOfCompletedToReach") : 1;
  struct SInt {
    const char16_t* name;
    ECondition c;
    int32_t less;  // 1-based positions are stored less 1
  };
  // The XML counts places from 1 and the summary from 0. FinalPos 1 is stored as 0 and matches the
  // winner; MinFinalPos 3 is stored as 2 and, being an upper bound in Passes, accepts places 0 to
  // 2.
  const SInt ints[] = {{u"FinalPos", C_FINAL_POS, 1},          {u"MinFinalPos", C_MIN_FINAL_POS, 1},
                       {u"StartPos", C_START_POS, 1},          {u"FinalPosOnline", C_FINAL_POS_ONLINE, 1},
                       {u"MaxFinalPosOnline", C_MAX_FINAL_POS_ONLINE, 1}, {u"NOfZeroBurnouts", C_ZERO_BURNOUTS, 0},
                       {u"NOfCuts", C_CUTS, 0},                {u"NOfFalls", C_FALLS, 0}};
  const struct {
    const char16_t* name;
    ECondition c;
  } floats[] = {{u"Skids", C_SKIDS},     {u"Wheelie", C_WHEELIE},          {u"MinGap", C_MIN_GAP},
                {u"MaxGap", C_MAX_GAP}, {u"TiresDamage", C_TIRES_DAMAGE}, {u"BikeDamage", C_BIKE_DAMAGE}},
    keys[] = {{u"Track", C_TRACK}, {u"Pilot", C_PILOT}, {u"Vehicle", C_VEHICLE}, {u"Team", C_TEAM},
              {u"Challenge", C_CHALLENGE}},
    flags[] = {{u"AllCups", C_ALL_CUPS},         {u"AllDecks", C_ALL_DECKS},
               {u"Superpole", C_SUPERPOLE},      {u"Championship", C_CHAMPIONSHIP},
               {u"ChampionshipOnline", C_CHAMPIONSHIP_ONLINE}, {u"ChallengePassed", C_CHALLENGE_PASSED},
               {u"TrackRecord", C_TRACK_RECORD}};
  const char16_t* const medals[] = {u"Bronze", u"Silver", u"Gold", u"Platinum"};
  const char16_t* const styles[] = {u"Basic", u"Arcade", u"Advanced", u"Simulation", u"Extreme"};
  // A condition has one slot, so a repeated element replaces the earlier operand instead of adding
  // a second test.
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    // The comma keeps the subtraction and the mark under the same if: neither happens unless
    // ReadInt took the element.
    for (const SInt& i : ints)
      if (DB::ReadInt(&m_aiValue[i.c], c, i.name)) m_aiValue[i.c] -= i.less, m_abSet[i.c] = true;
    for (const auto& f : floats)
      if (DB::ReadFloat(&m_afValue[f.c], c, f.name)) m_abSet[f.c] = true;
    for (const auto& k : keys)
      if (DB::NameIs(c, k.name)) {
        // The key is reduced to its integer, the form in which Passes compares it with the
        // summary's keys.
        SDB_Key key;
        key.Set(DB::FirstChildText(c) ? DB::FirstChildText(c) : u"");
        m_aiValue[k.c] = key.m_iKey;
        m_abSet[k.c] = true;
      }
    // These conditions have no operand: the element's presence is enough and its text is not read.
    for (const auto& f : flags)
      if (DB::NameIs(c, f.name)) m_abSet[f.c] = true;
    if (DB::ReadEnum(&m_aiValue[C_OPPONENTS_LEVEL], c, u"OpponentsLevel", DB::kOpponentsLevelWords))
      m_abSet[C_OPPONENTS_LEVEL] = true;
    if (DB::ReadEnum(&m_aiValue[C_WEATHER], c, u"Weather", DB::kWeatherWords)) m_abSet[C_WEATHER] = true;
    if (DB::ReadEnum(&m_aiValue[C_GAME_MODE], c, u"GameMode", DB::kGameModeWords)) m_abSet[C_GAME_MODE] = true;
    // False is a condition as well: it asks for a race whose m_uAutoTransmission is 0.
    if (DB::NameIs(c, u"AutoTransmission")) {
      bool on = false;
      DB::ReadBool(&on, c, u"AutoTransmission");
      m_aiValue[C_AUTO_TRANSMISSION] = on;
      m_abSet[C_AUTO_TRANSMISSION] = true;
    }
    // Medals are ranked by their index and Passes takes the asked one or better: Silver is 1, so
    // Gold (2) passes and Bronze (0) does not.
    if (DB::NameIs(c, u"ChallengeMedal")) {
      m_aiValue[C_CHALLENGE_MEDAL] = AchievementWord(DB::FirstChildText(c), medals, 4);
      m_abSet[C_CHALLENGE_MEDAL] = true;
    }
    // Unlike the medal this must match exactly: Advanced (2) does not accept Simulation (3).
    if (DB::NameIs(c, u"RealismStyle")) {
      m_aiValue[C_REALISM_STYLE] = AchievementWord(DB::FirstChildText(c), styles, 5);
      m_abSet[C_REALISM_STYLE] = true;
    }
  }
}

bool DB_SimpleAchievement::Passes(const SDB_RaceSummary& s) const {
  const int32_t* v = m_aiValue;
  const float* f = m_afValue;
  // The rows must stand in the order of ECondition, because the loop below pairs holds[i] with
  // m_abSet[i]; a new condition goes at the same place in both. The tests for 0 or more keep out
  // the summary's default of -1, which would otherwise satisfy an upper bound such as
  // C_MIN_FINAL_POS or C_MAX_GAP. Tyre damage is turned into a condition: 0.25 asks for at least
  // 0.75 left, and for tyre wear to be on.
  const bool holds[C_COUNT] = {
      s.m_iOpponentsLevel >= v[C_OPPONENTS_LEVEL],
      s.m_iFinalPos == v[C_FINAL_POS] && s.m_iFinalPos >= 0,
      s.m_iFinalPos >= 0 && s.m_iFinalPos <= v[C_MIN_FINAL_POS],
      s.m_iStartPos == v[C_START_POS] && s.m_iStartPos >= 0,
      s.m_iFinalPosOnline == v[C_FINAL_POS_ONLINE] && s.m_iFinalPosOnline >= 0,
      s.m_iFinalPosOnline >= v[C_MAX_FINAL_POS_ONLINE] && s.m_iFinalPosOnline >= 0,
      s.m_iWeather == v[C_WEATHER],
      s.m_oTrack.m_iKey == v[C_TRACK],
      s.m_oPilot.m_iKey == v[C_PILOT],
      s.m_oVehicle.m_iKey == v[C_VEHICLE],
      s.m_oTeam.m_iKey == v[C_TEAM],
      s.m_oChallenge.m_iKey == v[C_CHALLENGE],
      s.m_uAutoTransmission == v[C_AUTO_TRANSMISSION],
      s.m_uAllCups != 0,
      s.m_uAllDecks != 0,
      s.m_uSuperpole != 0,
      s.m_uChampionship != 0,
      s.m_uChampionshipOnline != 0,
      s.m_iChallengeMedal != -1,
      s.m_uTrackRecord != 0,
      s.m_fSkids >= f[C_SKIDS],
      s.m_fWheelie >= f[C_WHEELIE],
      s.m_fGap >= 0.f && s.m_fGap >= f[C_MIN_GAP],
      s.m_fGap >= 0.f && s.m_fGap <= f[C_MAX_GAP],
      s.m_fTyreCondition >= 1.f - f[C_TIRES_DAMAGE] && s.m_uTyreWear != 0,
      s.m_fBikeCondition >= f[C_BIKE_DAMAGE],
      s.m_iGameMode == v[C_GAME_MODE],
      s.m_iZeroBurnouts >= v[C_ZERO_BURNOUTS],
      s.m_iCuts <= v[C_CUTS],
      s.m_iFalls <= v[C_FALLS],
      s.m_iChallengeMedal >= v[C_CHALLENGE_MEDAL],
      s.m_iRealismStyle == v[C_REALISM_STYLE],
  };
  // Rows not marked were compared with zeros and are ignored. With nothing marked, any race
  // passes.
  for (int i = 0; i < C_COUNT; ++i)
    if (m_abSet[i] && !holds[i]) return false;
  return true;
}

void DB_SimpleAchievement::Update(const SDB_RaceSummary& summary) {
  // A reached goal is frozen: a later failing race cannot clear a consecutive count, and the count
  // cannot step past the target, which IsAchieved compares for equality. With a target of 3 in a
  // row, pass, pass, fail goes 1, 2, 0.
  if (m_iCompleted >= m_iTarget) return;
  if (Passes(summary))
    ++m_iCompleted;
  else if (m_uConsecutive)
    m_iCompleted = 0;
}

void DB_SimpleAchievement::Serialize(uint16_t id) {
  if (id != 0) return;
  // Works on a copy so that a rejected count leaves m_iCompleted as it was. IsWriting is true when
  // the pass puts saved data into the object, and the range check matters only then.
  int32_t completed = m_iCompleted;
  SerializeGInt32(&completed);
  if (!IsWriting()) return;
  // A count no race could have reached is not this data's.
  if (completed < 0 || completed > m_iTarget) {
    FailPass();
    return;
  }
  m_iCompleted = completed;
}
