/*
 * Tracks the running order and sector progress of up to 27 vehicles. SetupCheckPoints writes line
 * ids onto the racing spline's samples, and StartCheckPoints then gives each play component the id
 * it should meet next; InitStandings must set the field size before Update does anything for a
 * vehicle. Update counts laps, compares samples for line crossings and shortcuts, then sorts the
 * standings by race-distance key, smallest first. OnVehicleFinished replaces a finisher's key,
 * which is not measured again. Results go out as physics-component events, play-component fields
 * and entry flags.
 */
#include "gamelib/race/CKD_PlayManager.h"

#include <cstring>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/LittleEndian.h"

using Physics::Vehicle;

namespace play_manager {

using namespace ORV::le;

// Tested in the physics component's m_wFlags: a vehicle with this bit cannot set a best lap in
// UpdateStandings.
constexpr uint16_t kExcluded = 0x0008;
// Also a bit of m_wFlags: it keeps a vehicle from being paired as the rival ahead and leaves its
// place changes out of the overtake masks.
constexpr uint16_t kStopped = 0x0040;
constexpr int32_t kEventOrder = 102;
// Its parameter counts lines from the first one expected after the start, not from id 0.
constexpr int32_t kEventSector = 103;

}  // namespace play_manager

using namespace play_manager;

CKD_PlayManager::CKD_PlayManager(CKD_VehicleManager* vehicles) : m_pVehicles(vehicles) {}

CKD_Vehicle* CKD_PlayManager::Vehicle(int i) const { return m_pVehicles ? m_pVehicles->GetVehicle(i) : nullptr; }

// ------------------------------------------------------------- check points

bool CKD_PlayManager::SetupCheckPoints(const char* guidanceFile) {
  // Cleared first, so that every early return leaves a count of 0, which SectorCheck and
  // StartCheckPoints take as a track without sectors.
  m_uBoundaries = 0;
  m_uFirstId = 255;
  CKD_AIManager* ai = m_pVehicles ? m_pVehicles->GetAIManager() : nullptr;
  if (!ai) return false;
  CKD_SampledSpline& spline = ai->RacingSpline();
  const int n = spline.GetNumSamples();
  // 255 means no id yet. The fill loop below takes any other value for a check point, so ids of an
  // earlier setup must not survive.
  for (int i = 0; i < n; ++i) spline.GetSample(i)->m_uCheckPoint = 255;
  // A challenge with checks lays its own lines.
  m_iCheckMode = ChooseCheckMode(m_pChallenge);
  if (n > 0 && LaysChallengeLines(m_pChallenge)) {
    m_uBoundaries = static_cast<uint8_t>(LayChallengeLines(spline, m_pChallenge, m_iCheckMode, m_afBoundaries));
    return m_uBoundaries > 0;
  }
  if (!guidanceFile || !*guidanceFile || n <= 0) return false;
  CKD_HermiteCurveGraph graph;
  // The curve may go by either of two names; the second is tried only when the first fails to
  // load.
  if (!graph.LoadFromFile(guidanceFile, "AIGuidanceSpline") && !graph.LoadFromFile(guidanceFile, "Spline 0"))
    return false;
  const int slot = graph.Dictionary().Find("CheckPoint");
  if (slot < 0) {
    // Without the data no sample is a check point and no sector is sent.
    Physics::Report("CheckPoint data", "CKD_PlayManager::SetupCheckPoints", "Errore nei dati spline");
    return false;
  }
  uint8_t next = 0;
  for (int k = 0; k < graph.GetNodeCount() && next < kMaxBoundaries; ++k) {
    const CKD_HermiteCurveGraphNode* node = graph.GetNode(k);
    if (!node || !node->m_oData.GetBool(slot)) continue;
    CKD_SplineInfo* s = const_cast<CKD_SplineInfo*>(spline.FindNearestSample(node->m_vPosition));
    if (!s) continue;
    s->m_uCheckPoint = next;
    // Turns the distance left into the distance from the first sample: on a 5000 m spline, a
    // sample 1200 m from the end gives a line at 3800 m.
    m_afBoundaries[next] = spline.GetLength() - s->m_fDistanceToEnd;
    ++next;
  }
  // Samples between check points take the last id seen; twice round, so
  // that the samples before the first check point take the last id.
  uint8_t last = 255;
  // On an open spline the samples before the first check point keep 255, since no earlier lap
  // leads into them.
  const int passes = spline.IsClosed() ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < n; ++i) {
      CKD_SplineInfo* s = spline.GetSample(i);
      if (s->m_uCheckPoint != 255)
        last = s->m_uCheckPoint;
      else
        s->m_uCheckPoint = last;
    }
  }
  m_uBoundaries = next;
  return next > 0;
}

void CKD_PlayManager::StartCheckPoints() {
  CKD_AIManager* ai = m_pVehicles ? m_pVehicles->GetAIManager() : nullptr;
  // The first line expected is the one after the id the start lies in: with 4 lines, a start
  // sample of id 3 gives (3 + 1) % 4 = 0. An id of 255 for m_uFirstId switches sector counting
  // off.
  const CKD_SplineInfo* start = ai ? ai->GetStartSample() : nullptr;
  // A start before a challenge's first line (id 255) expects line 0.
  m_uFirstId = (m_uBoundaries == 0 || !start || (start->m_uCheckPoint == 255 && !LaysChallengeLines(m_pChallenge)))
                   ? 255
                   : static_cast<uint8_t>(static_cast<uint8_t>(start->m_uCheckPoint + 1) % m_uBoundaries);
  StartChallenge();
  for (int i = 0; i < kMaxVehicles; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
    // No previous sample: the first SectorCheck only records where the vehicle is, so its placing
    // on the grid cannot count as a crossing.
    m_aiPrevSample[i] = -1;
    m_abFinishAtLine[i] = false;
    if (!play) continue;
    play->m_cNumSectors = m_uBoundaries;
    play->m_cFirstSector = m_uFirstId;
    play->m_cSector = m_uFirstId;  // the expected next id
    play->m_cSectorsPassed = 0;
    // The component gets a pointer into this manager's own array, not a copy, so the manager has
    // to outlive that use and a later setup changes what is read.
    play->m_pfSectorStarts = m_uBoundaries ? m_afBoundaries : nullptr;
    // What the last run's finish left.
    play->m_fFinalTime = 0.0f;
    play->m_bForceCrossing = 0;
    play->m_oShortcut = SKD_ShortcutMemory{};
    play->m_pRival = nullptr;
    play->m_bRivalAheadWatch = play->m_bRivalBehindWatch = 0;
    play->m_fLeftGroupTime = 0.0f;
    play->SetGrouped(false);
    play->m_cStatusFlags &= static_cast<uint8_t>(~0x01);
  }
}

void CKD_PlayManager::SectorCheck(int i) {
  CKD_Vehicle* v = Vehicle(i);
  CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
  CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
  CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  if (!play || !pilot || !p || m_uBoundaries == 0) return;
  const CKD_SampledSpline* spline = pilot->Follower().GetSpline();
  const CKD_SplineInfo* here = pilot->Follower().GetSample();
  // Sample indices only compare within one spline. Off the racing spline the memory is dropped,
  // and the first step back on it records a sample without testing for a line.
  if (!spline || !here || spline != pilot->GetRacingSpline()) {
    m_aiPrevSample[i] = -1;
    return;
  }
  const int index = spline->IndexOf(here);
  const int prevIndex = m_aiPrevSample[i];
  m_aiPrevSample[i] = index;
  // An expected id of 255 means this lap's lines are all passed, or that there are none; Update
  // sets a new one when the lap count changes.
  if (prevIndex < 0 || prevIndex >= spline->GetNumSamples() || play->m_cSector == 255) return;
  const CKD_SplineInfo* prev = spline->GetSample(prevIndex);
  const uint8_t id = here->m_uCheckPoint;
  // A line is crossed where the id changes between two steps, and only the expected id counts, so
  // lines cannot be taken out of order.
  if (id != play->m_cSector || prev->m_uCheckPoint == id) return;
  // The next id, or the first after the last (a challenge's single point
  // and the samples before its first line lie outside the count).
  const int before = prev->m_uCheckPoint;
  // With 4 lines, going from id 1 to 2 or from 3 to 0 follows, while 1 to 3 is a jump and is
  // refused.
  const bool follows = before + 1 == id || (id == 0 && (before == 255 || before + 1 >= m_uBoundaries));
  if (!follows) return;
  const float L = spline->GetLength();
  // Brings the difference into half a lap either way. On a 5000 m lap, going from 10 m to 4990 m
  // before the end gives -4980, which becomes 20 m forwards; a change of id made while rolling
  // backwards stays negative and is refused below.
  float moved = prev->m_fDistanceToEnd - here->m_fDistanceToEnd;
  if (moved > 0.5f * L)
    moved -= L;
  else if (moved < -0.5f * L)
    moved += L;
  if (!(moved > 0.0f)) return;
  // Counts the line from the start's first line: with 4 lines and a first id of 2, id 0 gives -2,
  // wrapped to 2, the third line of the lap.
  int l = static_cast<int>(id) - static_cast<int>(m_uFirstId);
  if (l < 0) l += m_uBoundaries;
  uint8_t next = static_cast<uint8_t>((id + 1) % m_uBoundaries);
  // Coming round to the first id closes the lap's set, and 255 then blocks further crossings until
  // the lap count changes.
  play->m_cSector = next == m_uFirstId ? 255 : next;
  ++play->m_cSectorsPassed;
  // Lines laid for a challenge go to its own rules instead of being sent as sector events.
  if (m_pChallenge && LaysChallengeLines(m_pChallenge)) {
    ChallengeLine(i, l, id);
    return;
  }
  p->SendEvent(kEventSector, l);
}

// ------------------------------------------------------------- standings

void CKD_PlayManager::InitStandings() {
  m_iCount = m_pVehicles ? m_pVehicles->GetVehicleCount() : 0;
  if (m_iCount > kMaxVehicles) m_iCount = kMaxVehicles;
  // Holds the human's index only if there is exactly one human and at least one other vehicle;
  // otherwise the check after the loop puts it back to -1.
  m_iSingleHuman = -1;
  int humans = 0;
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
    if (v && v->GetEntry() && (v->GetEntry()->m_uFlags & SKD_VehicleEntry::HUMAN)) {
      m_iSingleHuman = i;
      ++humans;
    }
    // Clears the 27 low bits, one for each possible vehicle, and leaves the upper bits as they
    // were.
    if (play) play->m_uOvertakeMask &= ~0x07FFFFFFu;
    m_aoStandings[i].m_iVehicle = i;
    m_aoStandings[i].m_iPosition = m_iCount - 1;
    m_aoStandings[i].m_fKey = play ? play->ComputeRaceDistance() : 0.0f;
    m_aiPrevPosition[i] = m_iCount - 1;
  }
  if (humans != 1 || m_iCount < 2) m_iSingleHuman = -1;
  m_fSessionBest = -1.0f;
  // A negative dt only sorts and numbers the field: no keys are measured again, and no order
  // events or overtakes come out of the grid being formed. Equal keys stay in vehicle order.
  UpdateStandings(-1.0f);
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* v = Vehicle(m_aoStandings[i].m_iVehicle);
    if (v && v->GetPlayComponent()) v->GetPlayComponent()->m_cPosition = static_cast<int8_t>(i);
  }
}

bool CKD_PlayManager::ChecksShortcuts() const {
  const IKD_VehicleRace* race = m_pVehicles ? m_pVehicles->GetRace() : nullptr;
  const uint32_t kind = race ? race->GetRaceKind() : 0u;
  // An ordinary race without challenge checks gets no shortcut check from Update, even though
  // OnShortcut has rules for that kind.
  const bool checks = m_pChallenge && m_pChallenge->m_oSettings.m_iCheckpointCount > 0;
  return checks || (kind & (SKD_RaceParameters::TIMED_SESSION | SKD_RaceParameters::TIME_ATTACK)) != 0;
}

void CKD_PlayManager::Update(float dt, float time) {
  const bool shortcuts = ChecksShortcuts();
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
    if (!play) continue;
    play->m_fTime = time;
    const int16_t lapBefore = play->m_sLap;
    // Cleared ahead of UpdateLapCount because UpdateStandings tests this bit for best laps; left
    // standing, it would have one lap judged again in later steps.
    play->m_cStatusFlags &= static_cast<uint8_t>(~0x01);
    play->UpdateLapCount();
    // Done before SectorCheck, so that a sector line crossed in the same step as the lap line
    // already counts for the new lap.
    if (play->m_sLap != lapBefore && m_uBoundaries) play->m_cSector = m_uFirstId;
    SectorCheck(i);
    if (shortcuts) ShortcutCheck(i);
    if (i == m_iChallengeVehicle) ChallengeStep(i, dt);
  }
  // The standings come after the whole loop, once every vehicle has its lap and sector for this
  // step. With dt 0 the order stays as it is.
  if (dt > 0.0f) UpdateStandings(dt);
  if (m_pChallenge && m_pChallenge->m_oSettings.m_iCheckpointCount > 0) PairRivals(time);
}

// ------------------------------------------------------------- shortcuts

void CKD_PlayManager::ShortcutCheck(int i) {
  CKD_Vehicle* v = Vehicle(i);
  CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
  CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
  CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  IKD_VehicleRace* race = m_pVehicles ? m_pVehicles->GetRace() : nullptr;
  if (!play || !pilot || !p || !race || !pilot->Follower().GetSample()) return;
  SKD_ShortcutMemory& cut = play->m_oShortcut;
  // A session's mark lasts while the race holds the lap invalid.
  if ((race->GetRaceKind() & SKD_RaceParameters::TIMED_SESSION) && cut.m_bLapMark && !race->IsLapMarkedInvalid(i))
    cut.m_bLapMark = 0;
  // Riding the pit lane out is no shortcut.
  if (pilot->IsOnPitSpline() || pilot->IsLeavingPit()) {
    // An excursion begun before the pit lane is forgotten, so that coming back from it is not
    // measured as a cut.
    cut.m_bOpen = 0;
    return;
  }
  if (!pilot->IsOutsideLateralRoom(0.0f)) {
    // Back within the track's room. Without an open excursion there is nothing to measure.
    if (!cut.m_bOpen) return;
    cut.m_bOpen = 0;
    const float L = pilot->GetSplineLength();
    // The same half-lap wrap as in SectorCheck: leaving at 4950 m and returning at 50 m on a 5000
    // m lap gives -4900, hence 100 m covered.
    float covered = pilot->GetTrackDistance() - cut.m_fStartDistance;
    if (covered > 0.5f * L)
      covered -= L;
    else if (covered <= -0.5f * L)
      covered += L;
    // Also keeps the two divisions by the covered distance below from meeting zero.
    if (!(covered > 0.0f)) return;
    // A cut makes the straight line much shorter than the line's own distance: 120 m straight for
    // 200 m covered is a ratio of 0.6. Riding that in 4 s gives a pace of 4 / (0.025 * 200) = 0.8,
    // where less than 1 is faster than 40 m/s.
    const float straight = (p->m_Body.m_vPosition - cut.m_vStart).Length();
    const CDB_Track* track = race->GetTrackRecord();
    const SKD_RaceParameters* rp = race->GetRaceParameters();
    // Without a track record the ratio limit is 0, which no ratio can be under, so no shortcut is
    // found.
    const float ratioLimit = track ? track->m_fCutTreshold : 0.0f;
    const float minLength = track ? track->m_fCutMinDistance : 0.0f;
    const float timeLimit = (rp && rp->m_poGameConfig) ? rp->m_poGameConfig->CutTimeTreshold : 0.0f;
    // Against a ride along the line at 40 m/s (0.025 s a metre).
    const float pace = (play->m_fTime - cut.m_fStartTime) / (0.025f * covered);
    if (straight / covered < ratioLimit && straight > minLength && pace < timeLimit &&
        p->SkidState() != Vehicle::kSkidCrashed)
      OnShortcut(i);
  } else if (!cut.m_bOpen && pilot->IsOutsideLateralRoom(-0.5f) && !pilot->IsOutsideLateralRoom(-2.0f)) {
    // Opens only in the band between the two margins and notes place, distance and time once. A
    // vehicle first seen beyond the outer margin opens nothing until it is in the band.
    cut.m_bOpen = 1;
    cut.m_vStart = p->m_Body.m_vPosition;
    cut.m_fStartDistance = pilot->GetTrackDistance();
    cut.m_fStartTime = play->m_fTime;
  }
}

void CKD_PlayManager::OnShortcut(int i) {
  CKD_Vehicle* v = Vehicle(i);
  CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
  SKD_VehicleEntry* e = v ? v->GetEntry() : nullptr;
  IKD_VehicleRace* race = m_pVehicles ? m_pVehicles->GetRace() : nullptr;
  if (!play || !e || !race) return;
  SKD_RaceTimeRecord& t = e->m_oTime;
  // Stops at 255 instead of going on counting.
  if (t.m_uShortcuts < 255) ++t.m_uShortcuts;
  SKD_ShortcutMemory& cut = play->m_oShortcut;
  const uint32_t kind = race->GetRaceKind();
  if (kind & (SKD_RaceParameters::RACE | SKD_RaceParameters::CHALLENGE)) {
    // A first shortcut marks the lap, a second while marked warns, any
    // after the warning disqualifies. Peers judge their own riders.
    if (e->m_uFlags & SKD_VehicleEntry::REMOTE) return;
    // Tested before the mark, because giving the warning clears the mark; the other way round, a
    // third shortcut would only mark the lap again.
    if (cut.m_bWarned) {
      t.m_uResultFlags |= SKD_RaceTimeRecord::DISQUALIFIED;
      cut.m_bWarned = 0;
    } else if (!cut.m_bLapMark) {
      cut.m_bLapMark = 1;
    } else {
      cut.m_bLapMark = 0;
      cut.m_iWarnedLap = play->m_sLap;
      cut.m_bWarned = 1;
    }
  } else if (kind & SKD_RaceParameters::TIMED_SESSION) {
    cut.m_bLapMark = 1;
    race->MarkLapInvalid(i);
  } else if (kind & SKD_RaceParameters::TIME_ATTACK) {
    // The flying lap does not count.
    race->MarkLapInvalid(i);
  }
}

// ------------------------------------------------------------- rivals

void CKD_PlayManager::PairRivals(float time) {
  const IKD_VehicleRace* race = m_pVehicles ? m_pVehicles->GetRace() : nullptr;
  const SKD_RaceParameters* rp = race ? race->GetRaceParameters() : nullptr;
  const CDB_GameConfig* config = rp ? rp->m_poGameConfig : nullptr;
  if (!config) return;
  // Riders near a fall of the last few seconds (the yellow-flag windows).
  bool nearFall[kMaxVehicles] = {};
  for (int f = 0; f < m_iCount; ++f) {
    CKD_Vehicle* v = Vehicle(f);
    const CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
    // A negative fall start means no fall. Each vehicle that fell within YellowFlagDuration
    // seconds marks those around it, from YellowFlagDistanceBack behind to YellowFlagDistanceFront
    // ahead.
    if (!pilot || pilot->GetFallStart() < 0.0f || time - pilot->GetFallStart() > config->YellowFlagDuration) continue;
    for (int o = 0; o < m_iCount; ++o) {
      const float d = pilot->DistanceTo(o);  // positive: o is ahead
      if (o != f && d >= -config->YellowFlagDistanceBack && d <= config->YellowFlagDistanceFront) nearFall[o] = true;
    }
  }
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
    // Acts only on a change of state, so m_fLeftGroupTime holds the moment of leaving and is not
    // pushed on at each step spent outside.
    if (!play || (play->m_bGrouped != 0) == nearFall[i]) continue;
    if (!nearFall[i]) play->m_fLeftGroupTime = time;
    play->SetGrouped(nearFall[i]);
  }
  if (!race || !(race->GetRaceKind() & SKD_RaceParameters::RACE)) return;
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
    const CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
    // A vehicle already paired, perhaps by an earlier turn of this loop, keeps its rival.
    if (!play || !pilot || play->m_pRival) continue;
    // The vehicle physically ahead.
    int ahead = -1;
    float gap = 0.0f;
    for (int o = 0; o < m_iCount; ++o) {
      const float d = pilot->DistanceTo(o);
      if (o != i && d > 0.0f && (ahead < 0 || d < gap)) {
        ahead = o;
        gap = d;
      }
    }
    CKD_Vehicle* a = Vehicle(ahead);
    CKD_PlayComponent* other = a ? a->GetPlayComponent() : nullptr;
    if (!other || other->m_pRival || !a->Physics() || (a->Physics()->m_wFlags & kStopped)) continue;
    // Pairs only with a vehicle close ahead that has passed fewer sector lines, which is one being
    // lapped: with 9 lines passed against 5, the rider behind is the one further on in the race.
    if (gap > config->BlueFlagDistance || !(other->m_cSectorsPassed < play->m_cSectorsPassed)) continue;
    play->m_pRival = a;
    // Both sides are linked together, since the pairing test reads m_pRival on each of them and a
    // one-sided link would let the other pair again.
    other->m_pRival = v;
    play->m_bRivalAheadWatch = 1;
    other->m_bRivalBehindWatch = 1;
  }
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
    if (play && v->GetEntry() && !(v->GetEntry()->m_uFlags & SKD_VehicleEntry::REMOTE)) play->UpdateRivalWatch();
  }
}

void CKD_PlayManager::UpdateStandings(float dt) {
  const int n = m_iCount;
  if (dt >= 0.0f) {
    for (int s = 0; s < n; ++s) {
      SStanding& st = m_aoStandings[s];
      CKD_Vehicle* v = Vehicle(st.m_iVehicle);
      CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
      CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
      if (!play || !p) continue;
      // Kept before the sort gives new places; the overtake test below compares against it.
      m_aiPrevPosition[st.m_iVehicle] = st.m_iPosition;
      // A finished vehicle keeps the key OnVehicleFinished gave it. Measuring it again would lose
      // its finishing place.
      if (!(p->m_wFlags & Vehicle::kFinished)) st.m_fKey = play->ComputeRaceDistance();
      const SKD_VehicleEntry* e = v->GetEntry();
      if ((play->m_cStatusFlags & 0x01) && !(p->m_wFlags & kExcluded) && e) {
        // Measured against the time set by SetReferenceLapTime or loaded from a snapshot, while
        // the session best below starts empty at InitStandings. One lap can raise both events.
        if (m_fBestLap > e->m_oTime.m_fBestLap) {
          m_fBestLap = e->m_oTime.m_fLastLap;
          p->SendEvent(112, 0);
        }
        if (m_fSessionBest < 0.0f || m_fSessionBest > e->m_oTime.m_fBestLap) {
          m_fSessionBest = e->m_oTime.m_fLastLap;
          p->SendEvent(113, 0);
        }
      }
    }
  }
  if (n >= 2) {
    // Insertion sort: stable, and no allocation (a few swaps per step).
    for (int i = 1; i < n; ++i) {
      const SStanding x = m_aoStandings[i];
      int j = i - 1;
      // Strictly greater, so that vehicles with equal keys keep their order and do not swap
      // places, and report overtakes, at every step.
      while (j >= 0 && m_aoStandings[j].m_fKey > x.m_fKey) {
        m_aoStandings[j + 1] = m_aoStandings[j];
        --j;
      }
      m_aoStandings[j + 1] = x;
    }
  }
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    SStanding& st = m_aoStandings[i];
    // Looking for vehicles that moved up is enough: whenever places are exchanged, at least one
    // vehicle gains.
    if (i < m_aiPrevPosition[st.m_iVehicle]) changed = true;
    st.m_iPosition = i;
    CKD_Vehicle* v = Vehicle(st.m_iVehicle);
    if (v && v->GetPlayComponent()) v->GetPlayComponent()->m_cPosition = static_cast<int8_t>(i);
  }
  if (changed && dt >= 0.0f) {
    CKD_Vehicle* first = Vehicle(0);
    // Sent once for the whole field through vehicle 0, whichever vehicles changed places.
    if (first && first->Physics()) first->Physics()->SendEvent(kEventOrder, 0);
  }
  if (changed && dt > 0.0f) {
    int32_t now[kMaxVehicles];
    GetRaceOrder(now);
    for (int k = 0; k < n; ++k) {
      for (int j = k + 1; j < n; ++j) {
        CKD_Vehicle* vk = Vehicle(k);
        CKD_Vehicle* vj = Vehicle(j);
        if (!vk || !vj || !vk->Physics() || !vj->Physics()) continue;
        // Passing a stopped vehicle, or being passed while stopped, leaves both masks alone.
        if ((vk->Physics()->m_wFlags | vj->Physics()->m_wFlags) & kStopped) continue;
        CKD_PlayComponent* pk = vk->GetPlayComponent();
        CKD_PlayComponent* pj = vj->GetPlayComponent();
        const bool jWasBehind = m_aiPrevPosition[j] > m_aiPrevPosition[k];
        const bool kAheadNow = now[k] < now[j];
        // Bit j in k's mask says that k has overtaken j and has not been passed back. If vehicle 5
        // ran ahead of vehicle 2 and now runs behind it, vehicle 2 gets bit 5 and vehicle 5 loses
        // bit 2.
        if (!jWasBehind && kAheadNow) {
          pj->m_uOvertakeMask &= ~(1u << k);
          pk->m_uOvertakeMask |= 1u << j;
        } else if (jWasBehind && !kAheadNow) {
          pj->m_uOvertakeMask |= 1u << k;
          pk->m_uOvertakeMask &= ~(1u << j);
        }
      }
    }
  }
}

void CKD_PlayManager::OnVehicleFinished(int place, int vehicle) {
  CKD_Vehicle* v = Vehicle(vehicle);
  if (!v || !v->Physics() || place < 0 || place >= m_iCount) return;
  CKD_PhysicsComponent* p = v->Physics();
  // A second call for the same vehicle changes nothing, so its first place and time stand.
  if (p->m_wFlags & Vehicle::kFinished) return;
  SKD_VehicleEntry* e = v->GetEntry();
  // Retirement cause 1 is taken back at the flag. This has to come before the RETIRED test below,
  // or the vehicle would be placed behind the runners.
  if (e && e->m_oTime.m_iRetirementCause == 1) e->m_oTime.m_uResultFlags &= ~SKD_RaceTimeRecord::RETIRED;
  p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | Vehicle::kFinished);
  // A rider out of the race is placed behind every runner, and makes no
  // one finish at the next line.
  if (e && (e->m_oTime.m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) {
    for (int s = 0; s < m_iCount; ++s)
      if (m_aoStandings[s].m_iVehicle == vehicle && m_aoStandings[s].m_fKey > 0.0f) m_aoStandings[s].m_fKey += 100000.0f;
    return;
  }
  // Finished vehicles stay first, in finishing order.
  for (int s = 0; s < m_iCount; ++s)
    if (m_aoStandings[s].m_iVehicle == vehicle) m_aoStandings[s].m_fKey = static_cast<float>(m_iCount - place) * -10000.0f;
  // The key set above grows with the place: in a field of 20, place 0 gets -200000, place 1 gets
  // -190000 and place 19 gets -10000, so the ascending sort keeps the finishing order.
  if (CKD_PlayComponent* play = v->GetPlayComponent()) play->m_fFinalTime = e ? e->m_oTime.m_fRaceTime : 0.0f;
  // Repeated at every finish, which does no harm, as vehicles still running are already marked.
  for (int i = 0; i < m_iCount; ++i) {
    CKD_Vehicle* o = Vehicle(i);
    if (o && o->Physics() && !(o->Physics()->m_wFlags & Vehicle::kFinished)) m_abFinishAtLine[i] = true;
  }
  m_abFinishAtLine[vehicle] = false;
}

void CKD_PlayManager::GetRaceOrder(int32_t* out) const {
  if (!out) return;
  for (int i = 0; i < m_iCount; ++i) {
    const int v = m_aoStandings[i].m_iVehicle;
    // Indexed by vehicle, the reverse of the standings: if vehicle 7 leads, out[7] is 0. Entries
    // for vehicles without a standing are not written, so the caller's array needs room for 27.
    if (v >= 0 && v < kMaxVehicles) out[v] = i;
  }
}

int CKD_PlayManager::GetVehicleAhead(int vehicle, bool wrap) const {
  for (int i = 0; i < m_iCount; ++i) {
    if (m_aoStandings[i].m_iVehicle != vehicle) continue;
    if (i > 0) return m_aoStandings[i - 1].m_iVehicle;
    // With wrap the order is a ring and the leader has the last vehicle ahead of it; in a field of
    // one that is the vehicle itself.
    return wrap ? m_aoStandings[m_iCount - 1].m_iVehicle : -1;
  }
  // The vehicle has no place in the current standings.
  return -1;
}

int CKD_PlayManager::GetVehicleBehind(int vehicle, bool wrap) const {
  for (int i = 0; i < m_iCount; ++i) {
    if (m_aoStandings[i].m_iVehicle != vehicle) continue;
    if (i + 1 < m_iCount) return m_aoStandings[i + 1].m_iVehicle;
    // The last vehicle wraps round to the leader.
    return wrap ? m_aoStandings[0].m_iVehicle : -1;
  }
  return -1;
}

// Writes all 27 slots whatever the field size, 12 bytes each, so the best lap lies at byte 324 and
// the block is 328 bytes long.
void CKD_PlayManager::SaveState(uint8_t block[kStateSize]) const {
  std::memset(block, 0, kStateSize);
  for (int i = 0; i < kMaxVehicles; ++i) {
    PutU32(block + 12 * i, static_cast<uint32_t>(m_aoStandings[i].m_iVehicle));
    PutU32(block + 12 * i + 4, static_cast<uint32_t>(m_aoStandings[i].m_iPosition));
    PutF32(block + 12 * i + 8, m_aoStandings[i].m_fKey);
  }
  PutF32(block + 12 * kMaxVehicles, m_fBestLap);
}

void CKD_PlayManager::LoadState(const uint8_t block[kStateSize], bool skip) {
  // The block is not read at all, and the current standings and best lap stay.
  if (skip) return;
  for (int i = 0; i < kMaxVehicles; ++i) {
    // Indices from a snapshot stay within the field.
    const int32_t v = static_cast<int32_t>(GetU32(block + 12 * i));
    const int32_t pos = static_cast<int32_t>(GetU32(block + 12 * i + 4));
    // An index out of range falls back to the slot's own number, as these values index the
    // per-vehicle arrays: a stored vehicle of 40 in slot 3 becomes 3. Keys are taken as stored.
    m_aoStandings[i].m_iVehicle = (v >= 0 && v < kMaxVehicles) ? v : i;
    m_aoStandings[i].m_iPosition = (pos >= 0 && pos < kMaxVehicles) ? pos : i;
    m_aoStandings[i].m_fKey = GetF32(block + 12 * i + 8);
  }
  m_fBestLap = GetF32(block + 12 * kMaxVehicles);
}
