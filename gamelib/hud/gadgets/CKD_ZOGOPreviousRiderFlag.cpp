/*
 * Moves a name clip over another rider by projecting that rider's position to the screen every
 * frame. OnBind hands the clip pointers to this object's matrix and colour, which OnFrame then
 * rewrites, so both must outlive the binding. OnFrame picks the target, drops it through Hide when
 * it cannot be shown, and otherwise sets place and opacity and activates the clip. The names are
 * built once in the constructor and copied into the visible text when the target changes.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOPreviousRiderFlag.h"

#include <cmath>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Memory.h"

CKD_ZOGOPreviousRiderFlag::CKD_ZOGOPreviousRiderFlag() : CKD_ZFrameInterface("MOV_opponent") {
  m_oName.SetTextMode(3);
  BuildNames();
  OnOptionsChanged();
  // Stays inactive until OnFrame finds a rider it can place.
  SetActive(false);
  ListenToOptions();
}

CKD_ZOGOPreviousRiderFlag::~CKD_ZOGOPreviousRiderFlag() {
  // The objects still bound keep pointers to the matrix and colour.
  for (CKD_ZPlacedObj* o : m_apObject) {
    if (!o) continue;
    o->SetExtraMatrix(nullptr);
    o->SetExternalColorTransform(nullptr);
  }
}

void CKD_ZOGOPreviousRiderFlag::OnOptionsChanged() {
  IKD_HudRace* race = CKD_HudContext::Race();
  // With a single vehicle there is nobody to name.
  m_bEnabled = CKD_HudContext::Get().riderNames && race && race->GetVehicleCount() > 1;
}

namespace {
CKD_ZOGOPreviousRiderFlag::OnlineMaker g_previousRiderOnlineMaker = nullptr;
}  // namespace

void CKD_ZOGOPreviousRiderFlag::SetOnlineMaker(OnlineMaker maker) { g_previousRiderOnlineMaker = maker; }

CKD_ZOGOPreviousRiderFlag* CKD_ZOGOPreviousRiderFlag::MakeOnline() {
  return g_previousRiderOnlineMaker ? g_previousRiderOnlineMaker() : nullptr;
}

void CKD_ZOGOPreviousRiderFlag::DestroyOnline(CKD_ZOGOPreviousRiderFlag* flag) {
  if (flag) ORV::GMemDelete(ORV::gmem, flag, __FILE__, __LINE__, __func__);
}

void CKD_ZOGOPreviousRiderFlag::BuildNames() {
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  for (int32_t i = 0; i < kNames && i < count; ++i) KD_HudSetName(m_aoNames[i], race->GetRiderName(i));
}

void CKD_ZOGOPreviousRiderFlag::SetName(int32_t index) {
  // An index outside the table, such as -1 for no target, leaves the old name standing.
  if (index < 0 || index >= kNames) return;
  m_oName.Assign(m_aoNames[index]);
}

float CKD_ZOGOPreviousRiderFlag::GetScale(float /*distance*/) const { return 1.0f; }

// Full opacity between 7 and 70, fading on both sides. At 85 the factor is 1 - 15/30 = 0.5,
// squared 0.25; at 100 it reaches 0. At 3.5 it is the root of 0.5, about 0.71. OnFrame never asks
// beyond kMaxDistance, where the square would rise again.
float CKD_ZOGOPreviousRiderFlag::GetAlpha(float d) const {
  if (d > 70.0f) {
    const float f = 1.0f - (d - 70.0f) / 30.0f;
    return f * f;
  }
  if (d < 7.0f) return std::sqrt((d < 0.0f ? 0.0f : d) / 7.0f);
  return 1.0f;
}

bool CKD_ZOGOPreviousRiderFlag::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (!m_oName.Bind(object)) return false;
  if (!m_bPrecached) {
    m_bPrecached = true;
    for (CKD_ZTextEntry& n : m_aoNames)
      if (!n.IsEmpty()) object->AddPrecachedText(&n);
  }
  return true;
}

void CKD_ZOGOPreviousRiderFlag::OnBind() {
  if (CKD_ZPlacedObj* o = GetPlacedObj()) {
    o->UpdateWorldMatrix();
    const ORV::GMatrix& w = o->GetWorldMatrix();
    // The negated placement of the clip cancels its own offset, so OnFrame can add absolute screen
    // coordinates. It is read before the extra matrix is attached, after the world matrix is
    // brought up to date.
    m_afBase[0] = -w.m[3][0];
    m_afBase[1] = -w.m[3][1];
    o->SetExtraMatrix(&m_oMatrix);
    o->SetExternalColorTransform(&m_oColor);
  }
  m_afScale[0] = m_afScale[1] = 1.0f;
  CKD_ZFrameInterface::OnBind();
}

void CKD_ZOGOPreviousRiderFlag::Hide() {
  if (IsActiveWish()) SetActive(false);
  // A full timer lets the next rider ahead be taken without the one second wait.
  m_fSwitchTimer = 1.0f;
}

void CKD_ZOGOPreviousRiderFlag::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race || !m_bEnabled || !m_poVehicle) return;
  m_fSwitchTimer = m_fSwitchTimer + dt < 1.0f ? m_fSwitchTimer + dt : 1.0f;
  const SKD_HudVehicleState& me = m_poVehicle->GetHudState();
  int32_t ahead = me.riderAhead, behind = me.riderBehind;
  // From wrong-way level 4 on, the two neighbours change roles.
  if (me.wrongWayLevel >= 4) {
    const int32_t t = ahead;
    ahead = behind;
    behind = t;
  }
  const bool fromBehind = race->IsRearView();
  const int32_t wanted = fromBehind ? behind : ahead;
  if (wanted != m_iTarget) {
    // Looking back switches at once; looking ahead keeps the old target until the timer has filled
    // again.
    if (fromBehind) {
      m_iTarget = wanted;
      SetName(m_iTarget);
    } else if (m_fSwitchTimer >= 1.0f) {
      m_iTarget = wanted;
      m_fSwitchTimer = 0.0f;
      SetName(m_iTarget);
    }
  }
  // Indices come from the play component: only the race's own riders.
  IKD_HudVehicle* target = race->GetVehicle(m_iTarget);
  ORV::GMatrix view, projection;
  ORV::GVector3 eye;
  if (!target || target == m_poVehicle || !race->GetCamera(&view, &projection, &eye)) return Hide();
  const SKD_HudVehicleState& t = target->GetHudState();
  if (t.physicsFlags & 0x40u) return Hide();
  const ORV::GVector3 d(t.position.x - me.position.x, t.position.y - me.position.y, t.position.z - me.position.z);
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Written as a negated comparison so that a NaN distance hides the tag too.
  if (!(distance <= kMaxDistance)) return Hide();
  const float s = (distance > 6.0f ? distance : 6.0f) / 100.0f;
  // The height above the rider grows from 1.56 at distance 6 or less, through 2.0 at 50, to 2.5 at
  // 100.
  const float lift = (1.0f - s) * 1.5f + s * 2.5f;
  const float p[4] = {t.position.x, t.position.y + lift, t.position.z, 1.0f};
  float v[4], c[4];
  for (int j = 0; j < 4; ++j) v[j] = p[0] * view.m[0][j] + p[1] * view.m[1][j] + p[2] * view.m[2][j] + p[3] * view.m[3][j];
  for (int j = 0; j < 4; ++j)
    c[j] = v[0] * projection.m[0][j] + v[1] * projection.m[1][j] + v[2] * projection.m[2][j] + v[3] * projection.m[3][j];
  // Behind the camera the point does not show.
  if (!(c[3] > 0.0f)) return Hide();
  // The perspective divide gives coordinates from -1 to 1 across the screen; anything outside is
  // hidden.
  const float x = c[0] / c[3], y = c[1] / c[3];
  if (x < -1.0f || x > 1.0f || y < -1.0f || y > 1.0f) return Hide();
  const SKD_HudContext& ctx = CKD_HudContext::Get();
  const float w = static_cast<float>(ctx.screenWidth), h = static_cast<float>(ctx.screenHeight);
  const float scale = GetScale(distance);
  m_oMatrix = ORV::GMatrix(ORV::IdentityFlag);
  m_oMatrix.m[0][0] = scale;
  m_oMatrix.m[1][1] = scale;
  m_oMatrix.m[3][0] = w / 2.0f * (x * m_afScale[0] + 1.0f) + m_afBase[0];
  // Screen y runs downwards, so it is flipped: with a scale of 1, y = 1 gives 0 and y = -1 gives
  // the full height.
  m_oMatrix.m[3][1] = h - (y * m_afScale[1] + 1.0f) * h / 2.0f + m_afBase[1];
  m_oColor = m_oTint;
  // 256 is full strength in the colour's fixed point, so an alpha of 0.25 becomes 64. The tint's
  // own alpha is overwritten here.
  m_oColor.mul[3] = 256;
  m_oColor.add[3] = 0;
  if (distance > 70.0f || distance < 7.0f) m_oColor.mul[3] = static_cast<int16_t>(GetAlpha(distance) * 256.0f);
  if (CKD_ZPlacedObj* o = GetPlacedObj()) {
    // The clip only holds pointers to the matrix and colour, so it has to be told that their
    // contents changed.
    o->InvalidateWorldMatrix();
    o->InvalidateWorldColor();
  }
  if (!IsActiveWish()) SetActive(true);
}
