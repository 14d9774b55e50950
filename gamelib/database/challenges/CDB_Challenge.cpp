/*
 * Turns the XML of one challenge into its record and later uses that record to judge a run.
 * ReadXML takes one child at a time and hands it to the reader for its block, which stores the
 * values and, for many settings, a flag that switches a check on. EvaluateMedal relies on those
 * flags, the chosen measure and the medal thresholds, while ApplyRealism lays the given options
 * over a preset. Serialize carries the best medal, then what the base class saves.
 */
#include "gamelib/database/challenges/CDB_Challenge.h"

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

namespace {

bool ChallengeWordIs(const char16_t* a, const char16_t* b) { return a && GenericLib::KDwcsicmp(a, b) == 0; }

// Both this table and the next follow the order of their enums, because the index of the matching
// word is stored as the value.
const char16_t* const kChallengeMedalWords[] = {u"Bronze", u"Silver", u"Gold", u"Platinum"};
const char16_t* const kChallengeEvaluationWords[] = {u"SPEED",    u"PERCENTAGE",       u"TIME",        u"EVENTS",
                                            u"POSITION", u"POSITION_SPECIAL", u"POSITION_GAP"};
// Checkpoint kinds by their first two letters.
const char16_t* const kChallengeCheckpointWords[] = {u"Sp", u"Sk", u"Wh", u"St", u"Bu", u"Fi", u"Ex", u"Dr"};
// Indexed by ERealism: ReadRealism stores under the index of the name it finds, and the field list
// in ApplyRealism has the same order, so all three must change together.
const char16_t* const kChallengeRealismNames[CDB_Challenge::R_COUNT] = {
    u"HelpOnStart",    u"BrakeHelp",   u"BrakingPowerHelp", u"BrakingPower",        u"BrakeJoin",
    u"TractionControl", u"DrivePath",  u"Navigator",        u"HelpOutOfTrack",      u"ManualRiderMovement",
    u"RiderHealth",    u"BikeDamages", u"TiresWear",        u"JumpStart",           u"Rules",
    u"ShootLap",       u"AutomaticDrive", u"DrivingAssistance"};

// Two letters decide, so "Skid" is cut to "Sk" and gives 1, CP_SKID. Null, shorter or unknown text
// counts as a speed checkpoint.
int32_t CheckpointKindOf(const char16_t* text) {
  if (!text || !text[0] || !text[1]) return CDB_Challenge::CP_SPEED;
  char16_t two[3] = {text[0], text[1], 0};
  for (int32_t k = 0; k < 8; ++k)
    if (ChallengeWordIs(two, kChallengeCheckpointWords[k])) return k;
  return CDB_Challenge::CP_SPEED;
}

float ChallengeChildFloat(CKD_AbsXmlElement* e) { return e ? e->GetFloat(0.f) : 0.f; }

template <class M>
M* ChallengeManager(DB::EManagerSlot slot) {
  return static_cast<M*>(DB::GetManager(slot));
}

}  // namespace

CDB_Challenge::~CDB_Challenge() {
  DB::FreeString(m_pcTextureSet);
  DB::FreeString(m_oOverprint.m_pcMain);
  DB::FreeString(m_oOverprint.m_pcMapName);
}

// ---------------------------------------------------------------- reading

bool CDB_Challenge::ReadXML(CKD_AbsXmlElement* c) {
  if (DB::NameIs(c, u"Medal")) return ReadMedal(c), true;
  if (DB::NameIs(c, u"Settings")) return ReadSettings(c);
  if (DB::NameIs(c, u"RealismOptions")) return ReadRealism(c);
  if (DB::NameIs(c, u"RaceConfig")) return ReadRaceConfig(c);
  if (DB::NameIs(c, u"Overprint")) return ReadOverprint(c);
  // The word's place in the table becomes the measure, so "TIME" stores 2. An unknown word leaves
  // the measure as it was and returns false.
  if (DB::NameIs(c, u"EvaluationParam")) {
    const char16_t* word = DB::FirstChildText(c);
    for (int32_t i = 0; i < 7; ++i)
      if (ChallengeWordIs(word, kChallengeEvaluationWords[i])) return m_iEvaluation = i, true;
    return false;
  }
  if (DB::NameIs(c, u"TextureSet")) return DB::ReadString(&m_pcTextureSet, c, u"TextureSet"), true;
  if (DB::ReadText(&m_oMainHelp, c, u"MainHelp") || DB::ReadText(&m_oHeader, c, u"Header") ||
      DB::ReadText(&m_oDescription, c, u"Description"))
    return true;
  return CDB_LockableItem::ReadXML(c);
}

// Fills a local medal and copies it to its slot only if each child was understood. A dropped medal
// leaves the slot untouched, by default with type MEDAL_NOT_SET; a second good medal of the same
// type replaces the first.
void CDB_Challenge::ReadMedal(CKD_AbsXmlElement* element) {
  const char16_t* type = DB::AttributeOrEmpty(element, u"type");
  int32_t index = -1;
  for (int32_t i = 0; i < 4; ++i)
    if (ChallengeWordIs(type, kChallengeMedalWords[i])) index = i;
  if (index < 0) return;
  SMedal medal;
  medal.m_iType = index;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::ReadText(&medal.m_oStandardText, c, u"StandardText") ||
        DB::ReadText(&medal.m_oEnglishText, c, u"EnglishText") ||
        DB::ReadFloat(&medal.m_fThreshold, c, u"MedalThreshold"))
      continue;
    return;  // any other child drops the whole medal
  }
  m_aoMedals[index] = medal;
}

bool CDB_Challenge::ReadSettings(CKD_AbsXmlElement* element) {
  SSettings& s = m_oSettings;
  // Stands unless a CheckPoints child follows, since ReadCheckPoints clears it.
  s.NoCheckpoints = true;
  const struct {
    const char16_t* name;
    bool* flag;
  } presence[] = {{u"NoOvertake", &s.NoOvertake}, {u"DoNotFall", &s.DoNotFall},
                  {u"CheckAcrobatics", &s.CheckAcrobatics}, {u"CheckSectorTime", &s.CheckSectorTime},
                  {u"CarCondition", &s.CarCondition}};
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    bool done = false;
    // The tag alone turns the flag on; its text is not looked at.
    for (const auto& p : presence)
      if (!done && DB::NameIs(c, p.name)) *p.flag = done = true;
    if (done) continue;
    if (DB::NameIs(c, u"NoDamageOff")) {
      s.m_uDamageSwitches |= NO_DAMAGE_OFF;
    } else if (DB::NameIs(c, u"NoDamageEnv")) {
      s.m_uDamageSwitches |= NO_DAMAGE_ENV;
    } else if (DB::NameIs(c, u"NoDamageOpp")) {
      s.m_uDamageSwitches |= NO_DAMAGE_OPP;
    } else if (DB::NameIs(c, u"MinPos")) {
      s.EndOnMinPos = ChallengeWordIs(DB::AttributeOrEmpty(c, u"EndRace"), u"yes");
      s.m_uMinPosition = static_cast<uint8_t>(c->GetInt(0));
    } else if (DB::ReadFloat(&s.m_fBrakingSecs, c, u"BrakingSecs")) {
      // The flag tells a given value from the default 0, as in the branches below that raise one.
      s.CheckBrakingSecs = true;
    } else if (DB::ReadFloat(&s.m_fSplineDistance, c, u"SplineDistance")) {
      s.CheckSplineDistance = true;
    } else if (DB::ReadFloat(&s.m_fLateStartSecs, c, u"SecsLateStart")) {
      s.CheckLateStart = true;
    } else if (DB::ReadFloat(&s.m_fRunningStart, c, u"RunningStart")) {
      s.RunningStartSet = true;
    } else if (DB::ReadFloat(&s.m_fSpeedLimit, c, u"SpeedLimit")) {
      s.SpeedLimitSet = true;
    } else if (DB::ReadFloat(&s.m_fInitialDamage, c, u"InitialDamage")) {
    } else if (DB::ReadFloat(&s.m_fTimeLimit, c, u"TimeLimit")) {
      s.CheckSectorTime = true;
    } else if (DB::NameIs(c, u"StartPosition")) {
      // At most 27 places; further children are not read.
      int n = 0;
      // n moves on only for a Pos child, so other children leave no gap in the places.
      for (CKD_AbsXmlElement* p = DB::FirstElement(c); p && n < kStartPositions; p = DB::NextElement(p))
        if (DB::NameIs(p, u"Pos")) s.m_afStartPositions[n++] = p->GetFloat(0.f);
      s.StartPositionsGiven = true;
    } else if (DB::NameIs(c, u"CheckPoints")) {
      ReadCheckPoints(c);
    }
  }
  return true;
}

// Reads by position more than by name: an optional ValueCap, then one child per checkpoint holding
// two numbers, the kind, an optional value and a description, in that order.
void CDB_Challenge::ReadCheckPoints(CKD_AbsXmlElement* element) {
  SSettings& s = m_oSettings;
  s.NoCheckpoints = false;
  CKD_AbsXmlElement* c = DB::FirstElement(element);
  // ValueCap is recognised only in first place; further down it would be counted as a checkpoint.
  if (c && DB::NameIs(c, u"ValueCap")) {
    s.m_fValueCap = c->GetFloat(0.f);
    c = DB::NextElement(c);
  }
  // One child per checkpoint, at most 15: the rest is not read.
  int32_t n = 0;
  for (; c && n < kCheckpoints; c = DB::NextElement(c), ++n) {
    SCheckpoint cp;
    CKD_AbsXmlElement* v = DB::FirstElement(c);
    cp.m_fFirst = ChallengeChildFloat(v);
    // v becomes null once the children run out, and the numbers still to come are then 0.
    v = v ? DB::NextElement(v) : nullptr;
    cp.m_fSecond = ChallengeChildFloat(v);
    v = v ? DB::NextElement(v) : nullptr;
    cp.m_iKind = CheckpointKindOf(v ? DB::FirstChildText(v) : nullptr);
    v = v ? DB::NextElement(v) : nullptr;
    // The fourth child is the value, unless the kind is draw-only or the child is already the
    // Description; then the value keeps its 0.
    if (v && cp.m_iKind != CP_DRAW_ONLY && !DB::NameIs(v, u"Description")) {
      cp.m_fValue = ChallengeChildFloat(v);
      v = DB::NextElement(v);
    }
    if (v) DB::ReadText(&cp.m_oDescription, v, u"Description");
    s.m_aoCheckpoints[n] = cp;
  }
  s.m_iCheckpointCount = n;
  s.CheckpointsPresent = n > 0;
  s.EndAtMissedCheckpoint = n > 0 && ChallengeWordIs(DB::AttributeOrEmpty(element, u"EndRace"), u"yes");
  if (n == 0) return;
  // The first checkpoint decides how the whole set is measured. The time kinds overwrite a
  // TimeLimit read earlier, while a TimeLimit that follows overwrites theirs, so the order of the
  // settings counts.
  switch (s.m_aoCheckpoints[0].m_iKind) {
    case CP_SPEED: s.SpeedCheck = true; break;
    case CP_SKID:
    case CP_WHEELIE:
    case CP_STOPPIE:
    case CP_BURNOUT: s.CheckAcrobatics = true; break;
    case CP_FIXED_TIME:
    case CP_EXTENDED_TIME: s.m_fTimeLimit = s.m_aoCheckpoints[0].m_fValue; break;
    case CP_DRAW_ONLY: s.SpeedCheck = s.CheckAcrobatics = false; break;
  }
}

bool CDB_Challenge::ReadRealism(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::ReadText(&m_oRealism.m_oDescription, c, u"Description")) continue;
    int known = -1;
    for (int i = 0; i < R_COUNT && known < 0; ++i)
      if (DB::NameIs(c, kChallengeRealismNames[i])) known = i;
    if (known < 0) return false;
    m_oRealism.m_abGiven[known] = true;
    // Braking power is a number, so it has its own field and its entry in m_abValue stays unused.
    if (known == R_BRAKING_POWER)
      m_oRealism.m_fBrakingPower = c->GetFloat(1.f);
    else
      DB::ReadBool(&m_oRealism.m_abValue[known], c, kChallengeRealismNames[known]);
  }
  return true;
}

// Resolves keys to pointers while reading, so the tracks and riders must already be in their
// managers. Without a manager the pointer is null, and an unknown child ends the read with false.
bool CDB_Challenge::ReadRaceConfig(CKD_AbsXmlElement* element) {
  auto* tracks = ChallengeManager<CDB_TrackMng>(DB::SLOT_TRACKS);
  CDB_PilotMng* riders = CDB_PilotMng::Instance();
  SRaceConfig& r = m_oRace;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    SDB_Key key;
    key.Set(DB::AttributeOrEmpty(c, u"key"));
    if (DB::NameIs(c, u"Track")) {
      r.m_poTrack = tracks ? tracks->FindById(key) : nullptr;
    } else if (DB::NameIs(c, u"Pilot")) {
      r.m_poPilot = riders ? riders->FindById(key) : nullptr;
    } else if (DB::NameIs(c, u"Weather")) {
      int32_t w = 0;
      if (DB::ReadEnum(&w, c, u"Weather", DB::kWeatherWords)) r.m_iWeather = w;
    } else if (DB::NameIs(c, u"OpponentsLevel")) {
      int32_t level = 0;
      const char16_t* word = DB::FirstChildText(c);
      // Accepts a word or a plain number. A level outside 0 to 3, such as 5, becomes 0.
      if (!word || !DB::FindEnumWord(DB::kOpponentsLevelWords, word, &level)) level = c->GetInt(0);
      r.m_uOpponentsLevel = static_cast<uint8_t>(level >= 0 && level <= 3 ? level : 0);
    } else if (DB::ReadByte(&r.m_uLaps, c, u"Laps") || DB::ReadByte(&r.m_uStartPosition, c, u"StartPosition")) {
    } else if (DB::NameIs(c, u"NumOpponents")) {
      // At most the 26 riders beside the player.
      int32_t n = c->GetInt(0);
      r.m_uOpponents = static_cast<uint8_t>(n < 0 ? 0 : n > kOpponentSlots - 1 ? kOpponentSlots - 1 : n);
    } else if (DB::NameIs(c, u"Opponents")) {
      int n = 0;
      // A child's place is its slot, whatever its name. BuildRaceParameters hands out slots from 1
      // on, so the rider in slot 0 does not reach the grid.
      for (CKD_AbsXmlElement* o = DB::FirstElement(c); o && n < kOpponentSlots; o = DB::NextElement(o), ++n) {
        SDB_Key k;
        k.Set(DB::AttributeOrEmpty(o, u"key"));
        r.m_apoOpponents[n] = riders ? riders->FindById(k) : nullptr;
      }
      for (; n < kOpponentSlots; ++n) r.m_apoOpponents[n] = nullptr;
    } else {
      return false;
    }
  }
  return true;
}

bool CDB_Challenge::ReadOverprint(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Main")) {
      DB::ReadString(&m_oOverprint.m_pcMain, c, u"Main");
    } else if (DB::NameIs(c, u"MapName")) {
      DB::ReadString(&m_oOverprint.m_pcMapName, c, u"MapName");
    } else if (!DB::ReadInt(&m_oOverprint.m_iStartLapCounter, c, u"StartLapCounter")) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- realism

void CDB_Challenge::ApplyRealism(CKD_OptionsRealism* p) const {
  const SRealism& r = m_oRealism;
  // In the order of ERealism. The two null entries, braking power and traction control, are not
  // plain switches in the preset and are set after the loop. Options the challenge does not give
  // keep the preset's value.
  bool* const fields[R_COUNT] = {&p->HelpOnStart,      &p->BrakeHelp,           &p->m_bBrakingPowerAuto,
                                 nullptr,              &p->BrakeJoin,           nullptr,
                                 &p->DrivePath,        &p->Navigator,           &p->HelpOutOfTrack,
                                 &p->ManualRiderMovement, &p->RiderHealth,      &p->BikeDamages,
                                 &p->TiresWear,        &p->JumpStart,           &p->Rules,
                                 &p->ShootLap,         &p->AutomaticDrive,      &p->SteeringAssistance};
  for (int i = 0; i < R_COUNT; ++i)
    if (r.m_abGiven[i] && fields[i]) *fields[i] = r.m_abValue[i];
  if (r.m_abGiven[R_BRAKING_POWER]) p->m_fBrakingPower = r.m_fBrakingPower;
  // Traction control is a switch here: on means the full assist.
  if (r.m_abGiven[R_TRACTION_CONTROL]) p->m_iTractionControl = r.m_abValue[R_TRACTION_CONTROL] ? 2 : 0;
}

// ---------------------------------------------------------------- medals

int32_t CDB_Challenge::EvaluateMedal(const SKD_PlayerRaceRecord& run) const {
  // Works in two steps: the switch turns the run into one number u or marks it failed, then the
  // thresholds turn u into a medal. preset is the medal a win already secures in the two modes
  // where u then holds a lead in seconds.
  const SSettings& s = m_oSettings;
  float u = 0.f;
  bool failed = false;
  int32_t preset = NO_MEDAL;
  switch (m_iEvaluation) {
    case SPEED:
      if (s.SpeedCheck && s.m_iCheckpointCount > 0) {
        // The closest of the targets met sets the result: 210 against 200 and 190 against 185 give
        // margins of 10 and 5, so u is 5.
        u = run.m_afCheckpointSpeeds[0] - s.m_aoCheckpoints[0].m_fValue;
        int32_t n = run.m_iCheckpointsPassed < s.m_iCheckpointCount ? run.m_iCheckpointsPassed : s.m_iCheckpointCount;
        if (n > SKD_PlayerRaceRecord::kCheckpoints) n = SKD_PlayerRaceRecord::kCheckpoints;
        for (int32_t k = 1; k < n; ++k) {
          float d = run.m_afCheckpointSpeeds[k] - s.m_aoCheckpoints[k].m_fValue;
          if (d >= 0.f && d < u) u = d;
        }
      }
      break;
    case PERCENTAGE:
      // The share of braking time left: 4 of 10 seconds used gives 6 / 10 = 0.6, and going over
      // gives -1. The test against 0 guards the division.
      if (s.CheckBrakingSecs && s.m_fBrakingSecs != 0.f) {
        float left = s.m_fBrakingSecs - run.m_fBrakingTime;
        u = left < 0.f ? -1.f : left / s.m_fBrakingSecs;
      }
      // When both checks are on, this overwrites the braking share. A skid of 30 against a target
      // of 20 gives 1.5.
      if (s.CheckAcrobatics && s.m_iCheckpointCount > 0 && s.m_aoCheckpoints[0].m_fValue != 0.f) {
        const float v = s.m_aoCheckpoints[0].m_fValue;
        switch (s.m_aoCheckpoints[0].m_iKind) {
          case CP_SKID: u = run.m_fSkid / v; break;
          case CP_WHEELIE: u = run.m_fWheelie / v; break;
          case CP_STOPPIE: u = run.m_fStoppie / v; break;
          case CP_BURNOUT: u = static_cast<float>(run.m_iEvents) / v; break;
          default: break;
        }
      }
      break;
    case TIME:
      u = run.m_fRaceTime;
      failed = u < 0.f;
      break;
    case EVENTS:
      if (s.CheckAcrobatics) u = static_cast<float>(run.m_iEvents);
      break;
    case POSITION: u = static_cast<float>(run.m_iPosition); break;
    case POSITION_SPECIAL:
      // Positions count from 0, so a rider who counts as last among 27 gets 26. A winner has gold
      // at once, and u becomes the lead over second place.
      if (run.m_bCountsAsLast) {
        u = static_cast<float>(run.m_iRiderCount - 1);
      } else if (run.m_iPosition == 0) {
        preset = GOLD;
        u = run.m_fSecondPlaceTime - run.m_fRaceTime;
      } else {
        u = static_cast<float>(run.m_iPosition);
      }
      break;
    case POSITION_GAP:
      if (run.m_iPosition != 0 || run.m_bCountsAsLast) {
        failed = true;
      } else {
        preset = BRONZE;
        u = run.m_fSecondPlaceTime - run.m_fRaceTime;
      }
      break;
    default: failed = true; break;  // a challenge without a measure earns nothing
  }
  if ((run.m_iFinishState != 0 && run.m_iFinishState != 5) || failed) return NO_MEDAL;

  // A slot without a medal keeps the threshold -1. A position of 0 or more cannot meet it, but a
  // rising measure can, and the type test at the end then gives no medal.
  const float tb = m_aoMedals[BRONZE].m_fThreshold, ts = m_aoMedals[SILVER].m_fThreshold;
  const float tg = m_aoMedals[GOLD].m_fThreshold, tp = m_aoMedals[PLATINUM].m_fThreshold;
  int32_t m = preset;
  // Positions must be at or below a threshold: with 0, 1, 2 and 5 from platinum down to bronze, u
  // = 2 is silver. The other measures rise, and bronze is what remains for them, without a look at
  // its threshold. POSITION_SPECIAL reaches platinum only through a winner's lead, further down.
  if (preset == NO_MEDAL) {
    if (m_iEvaluation == POSITION)
      m = u <= tp ? PLATINUM : u <= tg ? GOLD : u <= ts ? SILVER : u <= tb ? BRONZE : NO_MEDAL;
    else if (m_iEvaluation == POSITION_SPECIAL || m_iEvaluation == POSITION_GAP)
      m = u <= tg ? GOLD : u <= ts ? SILVER : u <= tb ? BRONZE : NO_MEDAL;
    else
      m = u >= tp ? PLATINUM : u >= tg ? GOLD : u >= ts ? SILVER : BRONZE;
  } else if (m_iEvaluation == POSITION_GAP) {
    // With 5, 3 and 1 seconds for platinum, gold and silver, a lead of 3.4 is gold; a smaller lead
    // than silver asks still keeps bronze.
    m = u >= tp ? PLATINUM : u >= tg ? GOLD : u >= ts ? SILVER : u > tb ? BRONZE : preset;
  } else if (u >= tp) {
    // A POSITION_SPECIAL win stays gold unless its lead reaches the platinum threshold.
    m = PLATINUM;
  }
  if (m == NO_MEDAL) return NO_MEDAL;
  // The result is the chosen record's medal; a record the data never gave
  // earns nothing.
  const int32_t type = m_aoMedals[m].m_iType;
  return type >= BRONZE && type <= PLATINUM ? type : NO_MEDAL;
}

// ---------------------------------------------------------------- saves

void CDB_Challenge::Serialize(uint16_t id) {
  // The local lets a bad saved value fail the pass before it touches m_iBestMedal. IsWriting is
  // the direction that fills this object from a save.
  int32_t medal = m_iBestMedal;
  SerializeGInt32(&medal);
  if (IsWriting()) {
    if (medal < NO_MEDAL || medal > PLATINUM) {
      FailPass();
      return;
    }
    m_iBestMedal = medal;
  }
  // Stays after the medal: saving and loading share this walk, so its order is the layout of the
  // save.
  CDB_LockableItem::Serialize(id);
}
