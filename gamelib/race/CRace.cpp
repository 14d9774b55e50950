/*
 * Loads a race's track, puts the vehicles on the starting grid, turns player input into packed
 * control bytes and mutes or restores the race sounds. Control data runs from the input object's
 * action values through SampleControls into a per-vehicle record, and ApplyControlRecord copies
 * that into the physics component. IsOver drives the sampling, so asking whether the race is over
 * also runs a playback update. CreateRace, GetRace and DestroyRace share one file-level pointer to
 * the current race.
 */
#include "gamelib/race/CRace.h"

#include <cmath>
#include <cstring>

#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/IKD_ReplayMixer.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

namespace {

CAbsRace* g_pRaceSingleton = nullptr;

}  // namespace

CRace::CRace() = default;

CRace::~CRace() {
  ORV::GMemDelete(ORV::gmem, m_pGridCurve);
  m_pGridCurve = nullptr;
  // DestroyRace clears the pointer before it deletes, so this test matters for a race deleted by
  // another route: GetRace must not go on returning it.
  if (g_pRaceSingleton == this) g_pRaceSingleton = nullptr;
}

bool CRace::LoadTrack() {
  if (!m_pVehicleManager) return false;
  const char* adj = m_oScene.GetFile("AdjFile");
  const char* buf = m_oScene.GetFile("BufFile");
  const char* spl = m_oScene.GetFile("SplFile");
  const char* grid = m_oScene.GetFile("StrGrdSplFile");
  const bool ok = m_pVehicleManager->LoadTrackFiles(adj, buf, spl, false);
  m_pVehicleManager->SetRaceLength(m_pParameters ? m_pParameters->m_iLaps : 0);
  m_pVehicleManager->LoadMobileObjects(m_oScene.GetFile("MobObjFile"));
  if (ok) m_pVehicleManager->InitAI();
  // The spline name comes from the AI manager, so this follows the track load and InitAI.
  if (m_pPlayManager) m_pPlayManager->SetupCheckPoints(m_pVehicleManager->GetAIManager()->GetSplineFileName());
  // An empty path leaves no graph; a file that does not open keeps the one
  // there was.
  if (!*grid) {
    ORV::GMemDelete(ORV::gmem, m_pGridCurve);
    m_pGridCurve = nullptr;
  } else {
    auto* graph = ORV::GMemNew<CKD_HermiteCurveGraph>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (graph && graph->LoadFromFile(grid, nullptr)) {
      ORV::GMemDelete(ORV::gmem, m_pGridCurve);
      m_pGridCurve = graph;
    } else {
      ORV::GMemDelete(ORV::gmem, graph);
    }
  }
  m_bTrackLoaded = ok;
  // Views are made on the first successful load; a later load keeps the manager already set.
  if (ok && !m_pRaceViewManager) {
    auto* views = new CKD_RaceViewManger();
    // The after-effect cameras of the race's weather.
    views->Init(this, CKD_RaceViewManger::ClimateName(m_pParameters ? m_pParameters->m_iWeather : 0));
    SetRaceViewManager(views);
  }
  return ok;
}

void CRace::PlaceVehiclesOnGrid() {
  if (!m_pVehicleManager) return;
  // The start reference is a pair of points, so the curve needs two nodes. Otherwise zero points
  // go in with the last argument true, and PlaceOnGridCurve still runs, with a null curve if there
  // is none.
  if (m_pGridCurve && m_pGridCurve->GetNodeCount() >= 2)
    m_pVehicleManager->SetStartReference(m_pGridCurve->GetNode(0)->m_vPosition, m_pGridCurve->GetNode(1)->m_vPosition,
                                         false);
  else
    m_pVehicleManager->SetStartReference(ORV::GVector3(0.0f, 0.0f, 0.0f), ORV::GVector3(0.0f, 0.0f, 0.0f), true);
  m_pVehicleManager->PlaceOnGridCurve(m_pGridCurve);
}

bool CRace::IsOver() {
  SampleAllControls();
  // The recorder takes (or, playing back, overwrites) the sampled controls.
  return m_pVehicleManager && !m_pVehicleManager->UpdatePlayback(GetRaceTiming().m_fStep);
}

void CRace::BindVehicleControls(int32_t index) {
  if (index < 0 || index >= kMaxVehicles) return;
  // Set first, because ClearVehicleControls writes the cleared record into the bike only when the
  // vehicle is bound.
  m_abBound[index] = true;
  ClearVehicleControls(index, false);
}

void CRace::ClearVehicleControls(int32_t index, bool zeroByte2) {
  if (index < 0 || index >= kMaxVehicles) return;
  uint8_t* b = m_aoControls[index].m_aBytes;
  b[0] = b[1] = b[3] = b[4] = 0;
  // Byte 2 rests at 127, the full value of action 7, with action 2's top bit clear; zeroByte2
  // rests it at 0 instead.
  b[2] = zeroByte2 ? 0 : 127;
  b[5] = static_cast<uint8_t>(b[5] & ~1u);
  m_afLook[index] = 0.0f;
  CKD_Vehicle* v = m_pVehicleManager ? m_pVehicleManager->GetVehicle(index) : nullptr;
  if (v && m_abBound[index]) ApplyControlRecord(m_aoControls[index], *v);
}

void CRace::SampleAllControls() {
  for (int32_t i = 0; i < m_iVehicles; ++i) SampleControls(i, false);
}

// Subtracting the dead zone before scaling lets the output start from 0 at its edge instead of
// jumping. The gain is 127 / 0.9, about 141.1, so d = 0.5 gives 0.45 * 141.1 = 63.5, cut to 63.
// NaN gives 0.
int8_t CRace::SteeringByte(float d) {
  if (!(d == d)) return 0;
  if (d >= kSteerFullScale) return 127;
  if (d <= -kSteerFullScale) return -127;
  if (d > kSteerDeadZone) return static_cast<int8_t>(kSteerGain * (d - kSteerDeadZone));
  if (d < -kSteerDeadZone) return static_cast<int8_t>(kSteerGain * (d + kSteerDeadZone));
  return 0;
}

// Values up to 3 count as released, and left wins when both are pressed. The factor is 1/119, so 4
// gives 0, 64 gives 60/119 or about 0.5, and 124 or more gives 1; right mirrors this with a minus
// sign.
float CRace::LookValue(int32_t left, int32_t right) {
  if (left > 3) return left < 124 ? static_cast<float>(left - 4) * 0.008403362f : 1.0f;
  if (right > 3) return right < 124 ? static_cast<float>(right - 4) * -0.008403362f : -1.0f;
  return 0.0f;
}

void CRace::SampleControls(int32_t index, bool toBuffer) {
  if (index < 0 || index >= m_iVehicles || !m_pVehicleManager) return;
  CKD_Vehicle* v = m_pVehicleManager->GetVehicle(index);
  if (!v || !v->Physics()) return;
  SKD_ControlRecord& r = toBuffer ? m_aoBuffered[index] : m_aoControls[index];
  // A bike not driven by a human keeps its record untouched, so the sampling cannot overwrite
  // controls set elsewhere.
  if (!(v->Physics()->m_wFlags & CKD_VehicleManager::kDriveHuman)) {
    m_afLook[index] = 0.0f;
    return;
  }
  const int32_t map = m_aiActionMaps[index];
  if (!m_pInput || map < 0) return;
  int32_t a[IKD_RaceInput::kActions];
  for (int k = 0; k < IKD_RaceInput::kActions; ++k) {
    int32_t value = m_pInput->GetAction(map, k);
    // Clamping to seven bits keeps bit 7 free for the on/off action packed beside the value:
    // action 0 at 100 with action 5 pressed gives 100 | 0x80 = 228.
    a[k] = value < 0 ? 0 : value > 127 ? 127 : value;
  }
  uint8_t* b = r.m_aBytes;
  b[0] = static_cast<uint8_t>(a[0] | (a[5] > 0 ? 0x80 : 0));
  b[1] = static_cast<uint8_t>(a[1] | (a[6] > 0 ? 0x80 : 0));
  b[2] = static_cast<uint8_t>(a[7] | (a[2] > 0 ? 0x80 : 0));
  b[3] = static_cast<uint8_t>(static_cast<int8_t>(a[4] - a[3]));
  b[4] = static_cast<uint8_t>(SteeringByte(static_cast<float>(a[8] - a[9]) / 127.0f));
  b[5] = static_cast<uint8_t>((b[5] & ~1u) | (a[10] > 0 ? 1u : 0u));
  // With both look actions pressed the previous look value stays.
  if (!(a[11] && a[12])) m_afLook[index] = LookValue(a[11], a[12]);
  if (!toBuffer) ApplyControlRecord(r, *v);
}

void CRace::ApplyControlRecord(const SKD_ControlRecord& r, CKD_Vehicle& vehicle) {
  CKD_PhysicsComponent* p = vehicle.Physics();
  if (!p) return;
  // The size is that of the component's field, so a control record must hold at least as many
  // bytes.
  std::memcpy(p->m_aControlRecord, r.m_aBytes, sizeof p->m_aControlRecord);
  p->ApplyControlRecord();
}

void CRace::SetTimeSpeed(int32_t index) {
  if (index == m_iTimeMultiplierIndex) return;
  SetAccelerateTime(index);
  if (index == 3) {
    RestoreRaceSounds();
  } else {
    SilenceRaceSounds();
    m_bMixerRestorePending = false;
  }
}

void CRace::SetRaceSoundsEnabled(bool enabled) {
  if (enabled == m_bRaceSounds) return;
  m_bRaceSounds = enabled;
  if (enabled) {
    // The sounds are not restored here: UpdateFrame does it when its conditions hold. At another
    // speed nothing is left pending, and SetTimeSpeed(3) restores them.
    m_bMixerRestorePending = m_iTimeMultiplierIndex == 3;
  } else {
    m_bMixerRestorePending = false;
    SilenceRaceSounds();
  }
}

void CRace::SilenceRaceSounds() {
  if (m_pSoundMixer) m_pSoundMixer->SetRaceSounds(false);
}

void CRace::RestoreRaceSounds() {
  if (m_pSoundMixer) m_pSoundMixer->SetRaceSounds(true);
}

void CRace::OnPause() {
  CAbsRace::OnPause();
  if (m_pVehicleManager) m_pVehicleManager->ResetRumble(1.0f / GetRaceTiming().m_fStep);
  SilenceRaceSounds();
}

void CRace::OnResume() {
  if (m_bRaceSounds && m_iTimeMultiplierIndex == 3) m_bMixerRestorePending = true;
  CAbsRace::OnResume();
  RestoreRaceSounds();
}

void CRace::UpdateFrame(float frameTime, float elapsedTime) {
  // The sounds come back once the race runs at normal speed, and not over
  // the grid scene's intro.
  if (m_bMixerRestorePending && !m_bPaused && m_iTimeMultiplierIndex == 3 &&
      !CKD_RaceGridManager::GetInstance().IsPlaying()) {
    RestoreRaceSounds();
    m_bMixerRestorePending = false;
  }
  CAbsRace::UpdateFrame(frameTime, elapsedTime);
}

// ------------------------------------------------------------- factory

CAbsRace* CreateRace(IKD_RaceInput* input) {
  if (!g_pRaceSingleton) {
    // Taking the parameters makes this function their owner until Init hands them to the race,
    // hence the explicit delete when no race could be allocated.
    SKD_RaceParameters* parameters = TakeCurrentRaceParameters();
    if (!parameters) return nullptr;
    CRace* race = (parameters->m_uFlags & SKD_RaceParameters::ONLINE)
                      ? ORV::GMemNew<CRaceOnline>(ORV::gmem, __FILE__, __LINE__, __func__)
                      : ORV::GMemNew<CRace>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!race) {
      DeleteRaceParameters(parameters);
      return nullptr;
    }
    if (!race->Init(parameters, input)) {
      ORV::GMemDelete(ORV::gmem, race);
      return nullptr;
    }
    race->LoadTrack();
    // Set only now, so GetRace still answers null while Init and LoadTrack run.
    g_pRaceSingleton = race;
  }
  // An existing race comes straight here, with the input argument unused. Reset has to precede
  // StartProcedure, since it would wipe the state that the start sets up.
  g_pRaceSingleton->Reset();
  g_pRaceSingleton->StartProcedure();
  return g_pRaceSingleton;
}

CAbsRace* GetRace() { return g_pRaceSingleton; }

void DestroyRace() {
  CAbsRace* race = g_pRaceSingleton;
  g_pRaceSingleton = nullptr;
  ORV::GMemDelete(ORV::gmem, race);
}
