/*
 * Loads the rev-counter movie for one player view and lights its segments from the engine's rpm.
 * Load asks the player for the movie, whose view must already be of this class, then hands over
 * menu id, vehicle and shift point. As objects are registered, ViewRegisterObj pairs segments with
 * thresholds; Update compares these with the rpm and decides whether the gauge is hidden, and
 * PreFrame uses that decision on the render side. Unload works through the stored menu id.
 */
#include "gamelib/hud/overprints/CKD_ZVGOGaugeDynamicRPM.h"

#include <cstdlib>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "gamelib/hud/pages/IKD_RacePageFiles.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Report.h"

namespace {

// The rpm of a segment's name: "IMG_rpm_" (case ignored) and hundreds of rpm.
bool GaugeSegmentThreshold(const char* name, float* rpm) {
  // A name that ends early fails at its closing zero, so nothing past it is read. IMG_rpm_85 gives
  // 85 * 100 = 8500 rpm.
  static const char kPrefix[] = "img_rpm_";
  for (int i = 0; i < 8; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  *rpm = static_cast<float>(std::atoi(name + 8)) * 100.0f;
  return true;
}

}  // namespace

CKD_ZVGOGaugeDynamicRPM::CKD_ZVGOGaugeDynamicRPM(CKD_ZFlashFile* movie) : CKD_RaceView(movie) {
  // The gauge is shown, never navigated.
  if (CKD_ZNavigationMng* navigation = movie ? movie->GetNavigation() : nullptr) {
    navigation->SetInputEnabled(false);
    navigation->SetLocked(true);
  }
  // The vehicle comes later, when Load calls SetVehicle.
  ApplyOptions();
  if (CDB_Options* options = CKD_HudContext::Options()) {
    m_poOptions = options;
    options->AddListener(this);
  }
}

CKD_ZVGOGaugeDynamicRPM::~CKD_ZVGOGaugeDynamicRPM() {
  if (m_poOptions) m_poOptions->RemoveListener(this);
}

CKD_ZVGOGaugeDynamicRPM* CKD_ZVGOGaugeDynamicRPM::Load(CKD_ZPlayer* player, int32_t view,
                                                       const IKD_HudVehicle* vehicle) {
  IKD_RacePageFiles* files = CKD_RacePageContext::Files();
  const char* name = files ? files->GetRPMGaugeFile(view) : nullptr;
  if (!player || !name) return nullptr;
  const int id = player->Load(name, 0, nullptr, 0, 0);
  if (!id) {
    ORV::Report("CKD_ZVGOGaugeDynamicRPM::Load: File %s not found.", name);
    return nullptr;
  }
  CKD_ZFlashFile* movie = player->GetFlashFile(id);
  if (!movie) {
    ORV::Report("CKD_ZVGOGaugeDynamicRPM::Load: Null File!");
    return nullptr;
  }
  auto* gauge = dynamic_cast<CKD_ZVGOGaugeDynamicRPM*>(movie->GetView());
  if (!gauge) {
    // A movie that is not a gauge: nothing of it stays on screen.
    ORV::Report("CKD_ZVGOGaugeDynamicRPM::Load: No View!");
    player->Unload(id);
    return nullptr;
  }
  gauge->m_iMenuId = id;
  // files is not null here, since name came from it and was checked above.
  gauge->SetVehicle(vehicle, files->GetGaugeShiftPoint(view));
  PlaceLayoutMovie(view, movie);
  return gauge;
}

void CKD_ZVGOGaugeDynamicRPM::Unload() {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  // Without a menu id, as when the gauge did not come from Load, nothing is unloaded.
  if (player && m_iMenuId) player->Unload(m_iMenuId);
}

void CKD_ZVGOGaugeDynamicRPM::SetVehicle(const IKD_HudVehicle* vehicle, int32_t shiftPoint) {
  m_poVehicle = vehicle;
  m_iShiftPoint = shiftPoint;
  m_oSpeed.SetUp(vehicle, this);
  m_oGear.SetVehicle(vehicle);
}

void CKD_ZVGOGaugeDynamicRPM::ApplyOptions() {
  if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->SetAlpha(KD_HudDrawAlpha());
  m_oSpeed.SetUp(m_poVehicle, this);
}

void CKD_ZVGOGaugeDynamicRPM::OnEvent(IObject* sender, int32_t code, int32_t) {
  if (sender && sender == m_poOptions && code == 0) ApplyOptions();
}

void CKD_ZVGOGaugeDynamicRPM::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  float rpm;
  if (GaugeSegmentThreshold(object->GetName(), &rpm)) {
    // Segments past the fiftieth are left to the movie.
    if (m_iSegments >= kMaxSegments) return;
    CKD_ZOGOImage& segment = m_aoSegments[m_iSegments];
    segment.SetName(object->GetName());
    // The count goes up only on a successful bind, so index i means the same segment in both
    // arrays and a refused slot is used again.
    if (segment.Bind(object)) m_afThresholds[m_iSegments++] = rpm;
    return;
  }
  if (m_oSpeed.Bind(object) || m_oSpeed.KmImage().Bind(object) || m_oSpeed.MphImage().Bind(object) ||
      m_oGear.Bind(object) || m_oChangePoint.Bind(object))
    return;
  CKD_RaceView::ViewRegisterObj(object);
}

void CKD_ZVGOGaugeDynamicRPM::Update(float dt) {
  const SKD_HudVehicleState* state = m_poVehicle ? &m_poVehicle->GetHudState() : nullptr;
  // The race went: its vehicles went with it.
  if (!CKD_RacePageContext::Race()) state = nullptr, m_poVehicle = nullptr;
  const float rpm = state ? state->engineRpm : 0.0f;
  // At 8500 rpm the segments for 8500 and below are lit and the one for 8600 is dark. Without a
  // state the rpm is 0, so just a threshold of 0 or less stays lit.
  for (int i = 0; i < m_iSegments; ++i) m_aoSegments[i].SetActive(m_afThresholds[i] <= rpm);
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  IKD_HudRace* hudRace = CKD_HudContext::Race();
  const bool down = state && (state->fallContact || (state->stateBits & 0xE00u) == 0xA00u);
  // Camera kind 4 hides the gauge in a race that is not split; in split screen it stays, whatever
  // the camera.
  const bool insideView = hudRace && hudRace->GetCameraKind() == 4 && !(race && race->IsSplitScreen());
  m_bHidden = down || insideView;
  // A hidden gauge skips the view's update and the shift light; the segments above have been set
  // already.
  if (m_bHidden) return;
  UpdateWithGlobalLabelHidden(dt);
  // A shift point of 0 or less keeps the light off.
  m_oChangePoint.SetActive(m_iShiftPoint > 0 && static_cast<float>(m_iShiftPoint) <= rpm);
}

bool CKD_ZVGOGaugeDynamicRPM::PreFrame(float) {
  return CKD_Layout_EnableDrawThreadsync::GetRenderCopy() > 0 && !m_bHidden && KD_HudOption(kHudGauge);
}
