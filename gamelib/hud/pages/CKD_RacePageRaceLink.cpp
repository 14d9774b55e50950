/*
 * Answers the questions of the race pages and the HUD about a race by asking the race, its view
 * manager, its vehicle manager and its VCR at the time of the call. Refresh copies the vehicles
 * and the challenge run into the HUD's own state, and events of the race are passed on to the
 * link's listeners. Without a race the queries give neutral values such as 0, -1, false or null,
 * and the commands do nothing. Highlights and replay share the VCR and the cameras;
 * PlaysHighlights and HasReplay decide which of their transport commands take effect.
 */
#include "gamelib/hud/pages/CKD_RacePageRaceLink.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/race/CKD_VCR.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "gamelib/race/SKD_RaceVehicleData.h"
#include "gamelib/vehicles/replay/CKD_HighlightList.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"

CKD_RacePageRaceLink::CKD_RacePageRaceLink(CAbsRace* race) : m_poRace(race) {
  if (m_poRace) m_poRace->AddListener(this);
  // Fills the vehicle slots at once, so GetVehicle has something to give from the start.
  Refresh();
}

// The race is not owned, yet it has to outlive the link, because RemoveListener is still called on
// it here.
CKD_RacePageRaceLink::~CKD_RacePageRaceLink() {
  if (m_poRace) m_poRace->RemoveListener(this);
}

void CKD_RacePageRaceLink::Refresh() {
  const int32_t count = GetVehicleCount();
  // Runs over all the slots, not just the race's vehicles, so that a slot past the count loses its
  // old vehicle.
  for (int32_t i = 0; i < kMaxVehicles; ++i) {
    SKD_RaceVehicleData* data = i < count ? m_poRace->GetVData(i) : nullptr;
    m_aoVehicles[i].SetVehicle(data ? data->m_poVehicle : nullptr);
    if (data && data->m_poVehicle) m_aoVehicles[i].Refresh();
  }
  // The trick zone the challenge's rider is in: its burnouts and the
  // seconds of wheelie, stoppie and skid so far.
  const CKD_PlayManager* play = m_poRace ? m_poRace->GetPlayManager() : nullptr;
  if (play && play->GetChallengeVehicle() >= 0) {
    const SKD_ChallengeRun& run = play->GetChallengeRun();
    SKD_HudChallenge& c = CKD_HudContext::Get().challenge;
    // Held to 16 bits: -1 becomes 0 and 70000 becomes 65535, where a bare cast would wrap to 4464.
    c.count = static_cast<uint16_t>(run.m_iZoneCount < 0 ? 0 : (run.m_iZoneCount > 0xFFFF ? 0xFFFF : run.m_iZoneCount));
    for (int t = 0; t < 3; ++t) c.times[t] = run.m_afZone[t];
    // The speed trap ahead: the check-speed bar's limit in metres per
    // second (the run measures in km/h, or mph with imperial units) and
    // the metres to it; a limit of 0 hides the bar.
    if (Valid(play->GetChallengeVehicle())) {
      SKD_HudVehicleState& s = m_aoVehicles[play->GetChallengeVehicle()].State();
      float speed = 0.0f, metres = 0.0f;
      const bool ahead = play->GetNextSpeedCheck(&speed, &metres);
      // Back to metres per second: 180 km/h / 3.6 is 50, and 100 mph / 2.2374146 is about 44.7.
      s.speedCheckLimit = ahead ? speed / (play->IsImperial() ? 2.2374146f : 3.6f) : 0.0f;
      s.distanceToCheck = ahead ? metres : 0.0f;
    }
  }
}

void CKD_RacePageRaceLink::OnEvent(IObject* sender, int32_t code, int32_t data) {
  // Only the race's own events go on; code and data stay as they are.
  if (sender && sender == static_cast<IObject*>(m_poRace)) NotifyListeners(code, data);
}

// The count is 0 without a race, so a valid index also proves that m_poRace is not null. Callers
// such as GetTimes rely on this and use the race without a test of their own.
bool CKD_RacePageRaceLink::Valid(int32_t index) const { return index >= 0 && index < GetVehicleCount(); }

int32_t CKD_RacePageRaceLink::GetRaceState() const { return m_poRace ? m_poRace->GetRaceState() : 0; }
bool CKD_RacePageRaceLink::IsPaused() const { return m_poRace && m_poRace->IsPaused(); }
bool CKD_RacePageRaceLink::IsOnline() const { return m_poRace && m_poRace->IsOnline(); }
bool CKD_RacePageRaceLink::IsFinished() const { return m_poRace && m_poRace->IsRaceOver(); }

void CKD_RacePageRaceLink::GetGhostGap(float out[3]) const {
  const CKD_VehicleManager* vm = m_poRace ? m_poRace->GetVehicleManager() : nullptr;
  if (vm)
    vm->GetGhostGap(out);
  else
    out[0] = out[1] = out[2] = 0.0f;
}

int32_t CKD_RacePageRaceLink::GetVehicleCount() const {
  const int32_t n = m_poRace ? m_poRace->GetVehicleCount() : 0;
  // Cut to kMaxVehicles, the number of slots Refresh fills, so an index below the count has a
  // slot.
  return n < 0 ? 0 : (n > kMaxVehicles ? kMaxVehicles : n);
}

int32_t CKD_RacePageRaceLink::GetHumanVehicleIndex(int32_t player) const {
  if (!m_poRace || player < 0) return -1;
  const SKD_RaceVehicleData* data = m_poRace->GetHumanVData(player);
  // A human entry whose index lies past the clamped count is reported as missing, so no caller
  // indexes beyond the slots.
  return data && Valid(data->m_iIndex) ? data->m_iIndex : -1;
}

void CKD_RacePageRaceLink::SetStartTrigger(int32_t trigger) {
  // The range test comes before the cast, and other numbers are ignored. The cast relies on both
  // enums numbering their triggers alike.
  if (m_poRace && trigger >= kTriggerSkipPrestartGrid && trigger <= kTriggerGoSignal)
    m_poRace->SetTrigger(static_cast<CAbsRace::ETrigger>(trigger));
}

void CKD_RacePageRaceLink::LaunchFromPit() {
  // The out-lap counts: the rider starts his run from the box.
  if (m_poRace) m_poRace->LaunchVehicle(true, -1);
}

void CKD_RacePageRaceLink::StartDemoRun() {
  if (m_poRace) m_poRace->StartCountdown();
}

// A valid index alone is not enough: a slot whose vehicle was missing at the last Refresh also
// gives null.
IKD_HudVehicle* CKD_RacePageRaceLink::GetVehicle(int32_t index) const {
  return Valid(index) && m_aoVehicles[index].GetVehicle() ? &m_aoVehicles[index] : nullptr;
}

SKD_RaceTimeRecord* CKD_RacePageRaceLink::GetTimes(int32_t index) const {
  const SKD_RaceVehicleData* data = Valid(index) ? m_poRace->GetVData(index) : nullptr;
  return data ? data->m_poTimes : nullptr;
}

bool CKD_RacePageRaceLink::IsLapInvalid(int32_t index) const {
  const SKD_RaceVehicleData* data = Valid(index) ? m_poRace->GetVData(index) : nullptr;
  return data && data->m_bLapInvalid;
}

// Compares addresses, so it finds the pointers GetVehicle hands out; null or a vehicle of another
// link gives -1.
int32_t CKD_RacePageRaceLink::FindVehicleIndex(const IKD_HudVehicle* vehicle) const {
  for (int32_t i = 0; i < GetVehicleCount(); ++i)
    if (vehicle == &m_aoVehicles[i]) return i;
  return -1;
}

// Takes the first vehicle whose time record carries the position; vehicles without a record are
// passed over.
int32_t CKD_RacePageRaceLink::GetVehicleAtPosition(int32_t position) const {
  for (int32_t i = 0; i < GetVehicleCount(); ++i) {
    const SKD_RaceTimeRecord* times = GetTimes(i);
    if (times && times->m_iPosition == position) return i;
  }
  return -1;
}

const SKD_RaceTimeRecord* CKD_RacePageRaceLink::GetResultTimes(int32_t index) const {
  return Valid(index) ? m_poRace->GetResultTimes(index) : nullptr;
}

int32_t CKD_RacePageRaceLink::GetVehicleAtResultPosition(int32_t position) const {
  return m_poRace ? m_poRace->GetVehicleAtResultPosition(position) : -1;
}

int32_t CKD_RacePageRaceLink::GetLapCount() const { return m_poRace ? m_poRace->GetRaceLaps() : 0; }
float CKD_RacePageRaceLink::GetElapsedSessionTime() const { return m_poRace ? m_poRace->GetRaceClock() : 0.0f; }
float CKD_RacePageRaceLink::GetManagerClock() const { return m_poRace ? m_poRace->GetRaceClock() : 0.0f; }

float CKD_RacePageRaceLink::GetTimeAllowance() const {
  // A negative allowance means no time limit, and the two methods below test for it.
  return m_poRace && m_poRace->IsTimeLimited() ? m_poRace->GetTimeLimit() : -1.0f;
}

float CKD_RacePageRaceLink::GetSessionTimeValue() const {
  const float allowance = GetTimeAllowance();
  // The race is known to exist here, since without one the allowance is -1. A limit of 120 seconds
  // at clock 45 leaves 75.
  return allowance < 0.0f ? -1.0f : allowance - m_poRace->GetRaceClock();
}

float CKD_RacePageRaceLink::GetChallengeTimeLimit() const {
  if (GetTimeAllowance() < 0.0f) return -1.0f;
  // A timed run's record counts down and stops when the rider's run ends.
  const SKD_RaceTimeRecord* times = GetTimes(GetHumanVehicleIndex(0));
  // Without a record for the first human, the remaining session time is used.
  return times ? times->m_fRaceTime : GetSessionTimeValue();
}

float CKD_RacePageRaceLink::GetGapToVehicleAhead(int32_t, int32_t* ahead, int32_t* lapDifference) const {
  if (ahead) *ahead = -1;
  if (lapDifference) *lapDifference = 0;
  return 0.0f;
}

void CKD_RacePageRaceLink::NextCameraView() {
  if (CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr) cameras->SelectNextGameCamera();
}

void CKD_RacePageRaceLink::SelectDefaultCamera() {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (!cameras) return;
  // Back on the first player's bike (the first bike without one).
  cameras->SetFollowedVehicle(-1);
  cameras->SelectTvView();
}

void CKD_RacePageRaceLink::SelectRaceView() {
  if (CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr) cameras->SelectInGameView();
}

void CKD_RacePageRaceLink::SetLookBack(bool on) {
  if (CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr) cameras->SetLookingBack(on);
}

bool CKD_RacePageRaceLink::PlaysHighlights() const {
  const CKD_Replay* replay = m_poRace ? m_poRace->GetReplay() : nullptr;
  // The request counts as well as the mode, so the answer is already true before the playback has
  // begun.
  return m_poRace && (m_poRace->IsHighlightsRequested() || (replay && replay->GetMode() == CKD_Replay::MODE_HIGHLIGHTS));
}

void CKD_RacePageRaceLink::StartHighlightReplay() {
  // A race that is not playing its segments back is left as it stands.
  if (!PlaysHighlights()) return;
  CKD_RaceViewManger* cameras = m_poRace->GetRaceViewManager();
  if (cameras) cameras->SelectHighlightView();
  // PlaysHighlights has proved that the race exists. The VCR gets its cameras before the restart,
  // so the playback starts with them in place.
  if (CKD_VCR* vcr = m_poRace->GetVCR()) {
    vcr->SetCameraManager(cameras);
    // A playback that ends pauses at its start: the page sees it ended.
    vcr->Restart(true);
  }
}

// Describes the item the highlight list's index points at; false when the index lies outside the
// list, with the outputs untouched. Both pointers may be null, which IsReplayEnded uses to ask
// only whether there is an item. A repeat counter of 3 is reported as 2, and one of 0 or 1 as 0.
bool CKD_RacePageRaceLink::GetHighlightEvent(SHighlightEvent* event, int32_t* index) const {
  CKD_VehicleManager* vehicles = m_poRace ? m_poRace->GetVehicleManager() : nullptr;
  if (!vehicles) return false;
  const CKD_HighlightList& list = vehicles->Highlights();
  if (list.m_iIndex < 0 || list.m_iIndex >= list.GetCount()) return false;
  const CKD_HighlightList::SKD_Item& item = list.GetItem(list.m_iIndex);
  if (event) {
    event->vehicle = Valid(item.m_iVehicle) ? item.m_iVehicle : -1;
    event->type = item.m_iKind;
    // The playback counts the first play too.
    event->count = list.m_iRepeatCounter > 1 ? list.m_iRepeatCounter - 1 : 0;
    event->start = item.m_fStart;
    event->end = item.m_fEnd;
    event->text = item.m_iKind;
  }
  if (index) *index = list.m_iIndex;
  return true;
}

float CKD_RacePageRaceLink::GetReplayTime() const {
  CKD_VehicleManager* vehicles = m_poRace ? m_poRace->GetVehicleManager() : nullptr;
  return vehicles ? vehicles->GetClock() : 0.0f;
}

bool CKD_RacePageRaceLink::IsReplayEnded() const {
  CKD_VCR* vcr = m_poRace ? m_poRace->GetVCR() : nullptr;
  // A race that neither plays its segments back nor is about to has
  // nothing to show (its standings stay as the race left them).
  return !vcr || vcr->IsEnded() || !GetHighlightEvent(nullptr, nullptr) || !PlaysHighlights();
}

void CKD_RacePageRaceLink::SetReplaySlow(bool slow) {
  CKD_VCR* vcr = m_poRace ? m_poRace->GetVCR() : nullptr;
  // A speed that is already set is not sent again, so repeated calls do not disturb the VCR; a
  // paused race is left paused.
  if (!vcr || !PlaysHighlights() || m_poRace->IsPaused() || vcr->IsSlowMotion() == slow) return;
  if (slow)
    vcr->PlaySlow();
  else
    vcr->Play();
}

// Works only while highlights play or are requested; NextReplayRider has no such condition.
void CKD_RacePageRaceLink::SetCameraVehicle(int32_t vehicle) {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (cameras && Valid(vehicle) && PlaysHighlights()) cameras->SetFollowedVehicle(vehicle);
}

void CKD_RacePageRaceLink::SelectHighlightCamera(bool eventView) {
  // The argument is inverted: the event view is chosen with false.
  if (CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr)
    cameras->SelectHighlightCamera(!eventView);
}

// Like PlaysHighlights, true from the request on, but here a replay object must exist even for a
// request to count.
bool CKD_RacePageRaceLink::PlaysReplay() const {
  const CKD_Replay* replay = m_poRace ? m_poRace->GetReplay() : nullptr;
  return m_poRace && replay && (m_poRace->IsReplayRequested() || replay->GetMode() == CKD_Replay::MODE_PLAY);
}

bool CKD_RacePageRaceLink::HasReplay() const {
  // The flow asks the race for its replay as it opens the page; the race
  // starts it on its next step, once the transport lets it run. The race
  // keeps its result through the playback, so the results read afterwards
  // are the race's own.
  return m_poRace && m_poRace->GetVCR() && PlaysReplay();
}

void CKD_RacePageRaceLink::StartReplayTransport() {
  // HasReplay has checked both the race and its VCR, which are used below without further tests.
  if (!HasReplay()) return;
  CKD_RaceViewManger* cameras = m_poRace->GetRaceViewManager();
  if (cameras) cameras->SelectReplayView();
  CKD_VCR* vcr = m_poRace->GetVCR();
  vcr->SetCameraManager(cameras);
  // Runs the race (the results page paused it); a playback that ends
  // pauses at its start, ready to play again.
  vcr->Restart(true);
}

bool CKD_RacePageRaceLink::IsReplayRunning() const {
  const CKD_VCR* vcr = HasReplay() ? m_poRace->GetVCR() : nullptr;
  return vcr && vcr->IsRaceRunning();
}

void CKD_RacePageRaceLink::ReplayCommand(int32_t command) {
  CKD_VCR* vcr = HasReplay() ? m_poRace->GetVCR() : nullptr;
  if (!vcr) return;
  switch (command) {
    case kReplayRestart:
      // The request only asks; the race starts the replay on its next step, and the resume is what
      // lets a paused race get there.
      m_poRace->RequestReplay();
      vcr->Resume();
      break;
    case kReplayPlay:
      vcr->Play();
      break;
    case kReplaySlow:
      vcr->PlaySlow();
      break;
    case kReplayPause:
      vcr->Pause();
      break;
    case kReplayFast:
      vcr->PlayFast();
      break;
    default:
      break;
  }
}

int32_t CKD_RacePageRaceLink::NextReplayCamera() {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (!cameras) return 0;
  cameras->SelectNextReplayCamera();
  const cameralib::CKD_CameraSet* set = cameras->GetReplaySet();
  // The index is read after the step, so the caller gets the camera now in use, or 0 without a
  // set.
  return set ? static_cast<int32_t>(set->GetCurrentIndex()) : 0;
}

int32_t CKD_RacePageRaceLink::GetReplayCamera() const {
  const CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  const cameralib::CKD_CameraSet* set = cameras ? cameras->GetReplaySet() : nullptr;
  return set ? static_cast<int32_t>(set->GetCurrentIndex()) : 0;
}

void CKD_RacePageRaceLink::SelectReplayCamera(int32_t index) {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  cameralib::CKD_CameraSet* set = cameras ? cameras->GetReplaySet() : nullptr;
  // The sign is tested before the cast, as -1 would turn into 4294967295. An index past the last
  // child leaves the camera as it is.
  if (set && index >= 0 && static_cast<uint32_t>(index) < set->GetChildCount()) set->SelectCamera(set->GetChild(index));
}

int32_t CKD_RacePageRaceLink::SelectReplayTvCamera() {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  cameralib::CKD_CameraSet* set = cameras ? cameras->GetReplaySet() : nullptr;
  if (!set) return 0;
  set->SelectCameraByName("Tv Cameras");
  // The camera is picked by name, so its index has to be read back from the set.
  return static_cast<int32_t>(set->GetCurrentIndex());
}

void CKD_RacePageRaceLink::SetReplayEffects(bool on) {
  IKD_RaceGraphics* graphics = m_poRace ? m_poRace->GetRaceGraphics() : nullptr;
  if (!graphics) return;
  // On passes a limit of -1; off has the limits worked out again from the vehicle count.
  if (on)
    graphics->SetEffectLimit(-1);
  else
    graphics->UpdateEffectLimits(GetVehicleCount());
}

void CKD_RacePageRaceLink::NextReplayRider() {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  const int32_t count = GetVehicleCount();
  if (!cameras || count <= 0) return;
  const int32_t followed = ShownVehicle();
  // Wraps round: with 20 vehicles, 19 leads to (19 + 1) % 20 = 0. When no bike is shown it begins
  // at 0.
  cameras->SetFollowedVehicle(followed >= 0 ? (followed + 1) % count : 0);
}

// A followed vehicle that is set wins, and if it is out of range the answer is -1 rather than
// another bike. A negative one means the first human, then vehicle 0. A result of 0 or more proves
// that m_poRace exists, which the callers rely on.
int32_t CKD_RacePageRaceLink::ShownVehicle() const {
  // As the race camera picks its bike.
  const CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (!cameras) return -1;
  const int32_t followed = cameras->GetFollowedVehicle();
  if (followed >= 0) return Valid(followed) ? followed : -1;
  const int32_t human = GetHumanVehicleIndex(0);
  if (human >= 0) return human;
  return GetVehicleCount() > 0 ? 0 : -1;
}

int32_t CKD_RacePageRaceLink::GetFollowedVehicle() const { return ShownVehicle(); }

float CKD_RacePageRaceLink::GetFollowedFallTime() const {
  const int32_t shown = ShownVehicle();
  // Any missing link on the way from race to rider ends in -1.
  const IKD_BikeGraphics* graphics = shown >= 0 ? m_poRace->GetVehicleGraphics(shown) : nullptr;
  const CKD_RiderComponent* rider = graphics ? graphics->GetRider() : nullptr;
  return rider ? rider->m_fFallTime : -1.0f;
}

uint32_t CKD_RacePageRaceLink::GetFollowedVehicleFlags() const {
  const int32_t shown = ShownVehicle();
  const SKD_RaceVehicleData* data = shown >= 0 ? m_poRace->GetVData(shown) : nullptr;
  const CKD_PhysicsComponent* physics = data && data->m_poVehicle ? data->m_poVehicle->Physics() : nullptr;
  // Without physics the flags read as 0, like those of a vehicle with none set.
  return physics ? physics->m_wFlags : 0u;
}

int32_t CKD_RacePageRaceLink::GetReplayCameraKind() const {
  const CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  return cameras ? cameras->GetMode() : 0;
}

namespace {

// The zoom of one TV camera set: on or off, and its shared record's factor.
void RacePageLinkZoom(cameralib::CKD_Camera* set, bool on, float factor) {
  // Cameras of another class are passed over, so the caller can hand in each child of a set
  // untested.
  if (!set || set->GetClassId() != cameralib::ClassIds::TvCameraSet()) return;
  for (int i = 0; i < set->GetBehaviourCount(); ++i) {
    cameralib::CKD_Behaviour* b = set->GetBehaviour(i);
    if (b && b->GetClassId() == cameralib::ClassIds::BehavZoom()) b->SetEnabled(on);
  }
  // The factor goes into the parameter record, not into the live behaviour, so whatever shares the
  // record sees it. The class id has to match before the cast to the zoom's own parameters.
  const cameralib::CKD_Camera::SKD_Params* record = set->GetParams();
  for (uint32_t i = 0; record && record->m_oBehaviours && i < record->uiBehaviourCount; ++i) {
    cameralib::CKD_Behaviour::SKD_Params* b = record->m_oBehaviours[i];
    if (b && b->m_uiClassId == cameralib::ClassIds::BehavZoom())
      static_cast<cameralib::CKD_BehavZoom::SKD_Params*>(b)->m_fZoomFactor = factor;
  }
}

}  // namespace

void CKD_RacePageRaceLink::SetReplayZoom(float input) {
  CKD_RaceViewManger* cameras = m_poRace ? m_poRace->GetRaceViewManager() : nullptr;
  if (!cameras) return;
  // Outside the TV mode the zoom behaviours are switched off, though the factor is still written.
  const bool zoomable = cameras->GetMode() == cameralib::CKD_Camera::MODE_TV;
  // A TV camera that looks in a fixed direction has no bike to frame.
  const cameralib::CKD_Camera* view = cameras->GetCurrentView();
  const bool fixed = view && view->GetClassId() == cameralib::ClassIds::TvCamera() && view->GetParams() &&
                     static_cast<const cameralib::CKD_TvCamera::SKD_Params*>(view->GetParams())->m_bIgnoreTarget;
  // Limits the input to 0 to 1: 0.4 stays, 1.7 becomes 1 and -0.2 becomes 0. The negated test also
  // sends a NaN to 0.
  const float factor = fixed || !(input > 0.0f) ? 0.0f : (input < 1.0f ? input : 1.0f);
  // The track's set and the copies the replay and highlight sets hold.
  RacePageLinkZoom(cameras->GetTvSet(), zoomable, factor);
  for (cameralib::CKD_CameraSet* group : {cameras->GetReplaySet(), cameras->GetHighlightSet()})
    for (uint32_t i = 0; group && i < group->GetChildCount(); ++i) RacePageLinkZoom(group->GetChild(i), zoomable, factor);
}

namespace {

const CDB_Pilot* RacePageLinkRider(const CAbsRace* race, int32_t index) {
  SKD_RacerState racer;
  return race && race->GetRacer(index, &racer) ? racer.m_poPilot : nullptr;
}

}  // namespace

const char16_t* CKD_RacePageRaceLink::GetRiderName(int32_t index) const {
  const CDB_Pilot* rider = Valid(index) ? RacePageLinkRider(m_poRace, index) : nullptr;
  const CKD_ZTextDictionarySet* texts = CKD_ZTextDictionarySet::Current();
  if (!rider || !texts) return nullptr;
  const uint32_t key = static_cast<uint32_t>(rider->m_oMenu.m_oTexts.m_iEntry);
  const unsigned column = rider->m_oMenu.m_oTexts.m_uRow;
  // Asks whether the text exists before fetching it, so a missing entry gives null.
  return texts->HasText(key, column) ? texts->GetText(key, column) : nullptr;
}

const CDB_Pilot* CKD_RacePageRaceLink::GetRider(int32_t index) const {
  return Valid(index) ? RacePageLinkRider(m_poRace, index) : nullptr;
}

int32_t CKD_RacePageRaceLink::GetRaceNumber(int32_t index) const {
  const CDB_Pilot* rider = Valid(index) ? RacePageLinkRider(m_poRace, index) : nullptr;
  // A missing rider and a race number of 0 look the same to the caller.
  return rider ? rider->m_oMenu.m_uNumber : 0;
}
