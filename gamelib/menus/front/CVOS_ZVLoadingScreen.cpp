/*
 * Picks loading tips at random from file-wide state, so the marks of used tips outlast a single
 * page. The constructor shows the first tip and Update asks ShowTip for the later ones. Quitting
 * is disabled in the constructor and enabled again in the destructor.
 */
#include "gamelib/menus/front/CVOS_ZVLoadingScreen.h"

#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "orv/Timer.h"

namespace {

struct SLoadingTips {
  bool used[CVOS_ZVLoadingScreen::kTips] = {};
  bool first = true;
  bool seeded = false;
  bool show = true;
  int32_t seed = 0;
};
SLoadingTips g_oTips;

}  // namespace

void CVOS_ZVLoadingScreen::SetShowTips(bool show) { g_oTips.show = show; }

void CVOS_ZVLoadingScreen::SeedTips(int32_t seed) {
  g_oTips.seed = seed;
  g_oTips.seeded = true;
}

// This also turns tips back on, undoing an earlier SetShowTips(false).
void CVOS_ZVLoadingScreen::ResetTips() { g_oTips = SLoadingTips(); }

CVOS_ZVLoadingScreen::CVOS_ZVLoadingScreen(CKD_ZFlashFile* movie) : CKD_ZVLoading(movie) {
  if (g_oTips.first) {
    for (bool& u : g_oTips.used) u = false;
    g_oTips.first = false;
  }
  FrontServices().SetQuitEnabled(false);
  if (movie) movie->SetLayer(2, movie->GetPlacement());
  ShowTip();
}

CVOS_ZVLoadingScreen::~CVOS_ZVLoadingScreen() { FrontServices().SetQuitEnabled(true); }

void CVOS_ZVLoadingScreen::ShowTip() {
  m_oTip.SetActive(g_oTips.show);
  if (!g_oTips.show) return;
  if (!g_oTips.seeded) {
    g_oTips.seed = static_cast<int32_t>(static_cast<uint32_t>(ORV::GetMicroseconds()));
    g_oTips.seeded = true;
  }
  int i = static_cast<int>(Ran0(g_oTips.seed) * kTips);
  if (i < 0 || i >= kTips) i = 0;
  // The search starts one past the draw and wraps: a draw of 22 tries tip 0 first. The probe limit
  // exceeds the 23 tips, so an unused one is found if any is left.
  int candidate = (i + 1) % kTips;
  // At most 40 probes: after them the last candidate is taken, used or not.
  for (int probes = 1; g_oTips.used[candidate] && probes < 40; ++probes) {
    i = candidate;
    candidate = (i + 1) % kTips;
  }
  g_oTips.used[candidate] = true;
  m_oTip.SetId("LOADING_TIPS", static_cast<uint16_t>(candidate));
}

void CVOS_ZVLoadingScreen::Update(float dt) {
  m_fTipTime += dt;
  if (m_fTipTime >= 10.0f) {
    // Subtracting keeps the overshoot: 10.02 leaves 0.02 towards the next tip.
    m_fTipTime -= 10.0f;
    ShowTip();
  }
  CKD_ZVLoading::Update(dt);
}

void CVOS_ZVLoadingScreen::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oTip.Bind(object)) return;
  CKD_ZVLoading::ViewRegisterObj(object);
}
