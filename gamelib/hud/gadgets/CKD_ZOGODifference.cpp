/*
 * Runs the race's info box: the gaps ahead and behind, the last and best lap, the leader, the
 * fastest rider and the falls. OnRaceEvent does the timing work as events arrive, for the player's
 * own vehicle and for rivals, and queues falls; OnFrame steps the clip cycle, plays the queued
 * falls and follows the leader. Rider names are taken once in the constructor, and the race is
 * fetched afresh from the HUD context at each use, as it may be absent.
 */
#include "gamelib/hud/gadgets/CKD_ZOGODifference.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ZOGODifference::CKD_ZOGODifference(bool ghostMode) : CKD_ZFrameInterface("MOV_checkpoint"), m_bGhostMode(ghostMode) {
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  for (int32_t i = 0; i < kNames && i < count; ++i) KD_HudSetName(m_aoNames[i], race->GetRiderName(i));
  // The extra slot after the riders holds an empty text, which Name returns for an index out of
  // range, such as -1 for no leader.
  m_aoNames[kNames].SetId("EMPTY_STRING", 1);
  for (CVOS_ZOText* t : {&m_oLeader, &m_oFastest, &m_oFallText}) t->SetTextMode(3);
  ListenToRace();
  ListenToOptions();
  ApplyOptions();
}

const CKD_ZTextEntry& CKD_ZOGODifference::Name(int32_t index) const {
  return index >= 0 && index < kNames ? m_aoNames[index] : m_aoNames[kNames];
}

void CKD_ZOGODifference::ApplyOptions() {
  SetActive(KD_HudOption(kHudInfoBox));
  m_oOwnGap.SetShownByOption(KD_HudOption(kHudTimeGaps));
}

void CKD_ZOGODifference::SetVehicle(const IKD_HudVehicle* vehicle) {
  m_poVehicle = vehicle;
  IKD_HudRace* race = CKD_HudContext::Race();
  // The index tells own events from rivals' in OnRaceEvent, so this must be called again when the
  // player's vehicle changes.
  m_iVehicleIndex = race ? race->FindVehicleIndex(vehicle) : -1;
  m_oOwnGap.SetVehicleAndListen(vehicle);
  m_oGhostGap.SetVehicleAndListen(vehicle);
}

bool CKD_ZOGODifference::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (CKD_ZCallbackInterface* child : std::initializer_list<CKD_ZCallbackInterface*>{
           &m_oOwnGap, &m_oGhostGap, &m_oAhead, &m_oBehind, &m_oLastLap, &m_oBestLap, &m_oFallClip})
    if (child->Bind(object)) return true;
  for (CVOS_ZOText* t : {&m_oLeader, &m_oFastest}) {
    if (t->Bind(object)) {
      // Either text may come to show any rider, so every filled name is precached on its object.
      for (CKD_ZTextEntry& n : m_aoNames)
        if (!n.IsEmpty()) object->AddPrecachedText(&n);
      return true;
    }
  }
  return false;
}

void CKD_ZOGODifference::OnBind() {
  for (CVOS_ZOText* t : {&m_oLeader, &m_oFastest, &m_oFallText}) t->SetId("EMPTY_STRING", 1);
  for (CKD_ZOGOTime* t : std::initializer_list<CKD_ZOGOTime*>{&m_oAhead, &m_oBehind, &m_oLastLap, &m_oBestLap})
    t->Clear();
  CKD_ZFrameInterface::OnBind();
}

void CKD_ZOGODifference::ShowBestLap(const SKD_RaceTimeRecord& times) {
  // Both -1 and kNoTime or more stand for no best lap.
  if (times.m_fBestLap == -1.0f || times.m_fBestLap >= CKD_ZOGOTime::kNoTime)
    m_oBestLap.Clear();
  else
    m_oBestLap.SetTime(times.m_fBestLap, false);
}

void CKD_ZOGODifference::OnRaceEvent(int32_t code, int32_t data) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race) return;
  const int32_t vehicle = HudEventVehicle(data);
  const SKD_RaceTimeRecord* times = race->GetTimes(vehicle);
  if (!times) return;  // not one of the race's riders
  const bool own = vehicle == m_iVehicleIndex;
  int32_t checkpoint = -1;
  switch (code) {
    case kHudLapCompleted:
    case kHudLapFirst:
      if (own) {
        ShowBestLap(*times);
        if (times->m_fLastLap >= CKD_ZOGOTime::kNoTime)
          m_oLastLap.Clear();
        else
          m_oLastLap.SetTime(times->m_fLastLap, false);
        m_oCycle.Request(GetPlacedObj());
      }
      // Every rider's lap counts here, not just the player's. A negative session best means none
      // yet, and an equal time leaves the earlier rider in place.
      if (times->m_fBestLap < CKD_ZOGOTime::kNoTime && times->m_fBestLap != -1.0f &&
          (m_fSessionBest < 0.0f || times->m_fBestLap < m_fSessionBest)) {
        m_fSessionBest = times->m_fBestLap;
        m_oFastest.Assign(Name(vehicle));
      }
      // The line counts as checkpoint 2, after the sector checkpoints.
      checkpoint = 2;
      break;
    case kHudSectorPassed:
      checkpoint = HudEventCheckpoint(data);
      break;
    case kHudRecordBeaten:
      if (own) ShowBestLap(*times);
      break;
    case kHudRiderFell:
      // A full queue drops further falls.
      if (m_iFalls < kFallQueue) m_auFalls[m_iFalls++] = static_cast<uint8_t>(vehicle);
      checkpoint = 0;
      break;
    default:
      return;
  }
  // Ghost mode keeps the lap times and the fastest rider but has no gaps to rivals.
  if (m_bGhostMode || checkpoint < 0) return;
  if (own) {
    m_iOwnCheckpoint = checkpoint;
    m_iOwnLaps = times->m_iLaps;
    int32_t ahead = -1;
    m_fGapAhead = race->GetGapToVehicleAhead(m_iVehicleIndex, &ahead, &m_iLapDifference);
    if (ahead < 0 || ahead >= race->GetVehicleCount()) {
      m_oAhead.Clear();
    } else {
      m_oAhead.SetName(ahead);
      // The sign is turned, so a rider 1.5 ahead is passed on as -1.5, while the gap behind goes
      // on as a positive number.
      m_oAhead.SetGap(-m_fGapAhead);
      m_oAhead.SetActive(true);
    }
    const int32_t behind = race->GetVehicleBehind(m_iVehicleIndex);
    if (behind >= 0 && behind < race->GetVehicleCount()) {
      // The gap behind cannot be known yet: the clock is kept until a rival reaches the same
      // checkpoint on the same lap count.
      m_bWaitingBehind = true;
      m_fOwnClock = race->GetManagerClock();
    }
  } else if (m_bWaitingBehind && checkpoint == m_iOwnCheckpoint && times->m_iLaps == m_iOwnLaps) {
    // The first rival to match ends the wait and gives the name and the gap: own passage at clock
    // 100, his at 101.5, gap 1.5. Later ones are ignored until the player's next checkpoint.
    m_bWaitingBehind = false;
    m_fGapBehind = race->GetManagerClock() - m_fOwnClock;
    m_oBehind.SetActive(true);
    m_oBehind.SetName(vehicle);
    m_oBehind.SetGap(m_fGapBehind);
  }
}

void CKD_ZOGODifference::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race) return;
  CKD_ZPlacedObj* clip = GetPlacedObj();
  // A pause halts the cycle only; the falls and the leader below go on.
  if (!race->IsPaused()) m_oCycle.Step(clip, dt);
  // Falls, the latest first, one clip run each.
  CKD_ZPlacedObj* fall = m_oFallClip.GetPlacedObj();
  if (fall) {
    const bool stopped = KD_HudClipStopped(fall);
    // m_bFallStarted stays set from the play call until the clip is seen running. Without it, a
    // clip that still reports stopped on the next frame would lose its fall to the next in the
    // queue.
    if (!stopped) m_bFallStarted = false;
    if (stopped && !m_bFallStarted && m_iFalls > 0) {
      m_oFallText.Assign(Name(m_auFalls[--m_iFalls]));
      KD_HudPlayClip(fall);
      m_bFallStarted = true;
    }
  }
  // A row switched off elsewhere comes back here on the next frame.
  for (CKD_ZCallbackInterface* t : std::initializer_list<CKD_ZCallbackInterface*>{&m_oAhead, &m_oBehind, &m_oLastLap, &m_oBestLap})
    if (!t->IsActiveWish()) t->SetActive(true);
  const int32_t leader = race->GetVehicleAtPosition(0);
  const bool inPit = m_poVehicle && m_poVehicle->GetHudState().pitFlag == 1;
  if (inPit) {
    if (m_oLeader.IsActiveWish()) m_oLeader.SetActive(false);
  } else {
    if (!m_oLeader.IsActiveWish()) m_oLeader.SetActive(true);
    // m_iLastLeader is left alone during a pit stop, so a change of leader in that time is written
    // on the first frame out.
    if (leader != m_iLastLeader) {
      m_iLastLeader = leader;
      m_oLeader.Assign(Name(leader));
    }
  }
}
