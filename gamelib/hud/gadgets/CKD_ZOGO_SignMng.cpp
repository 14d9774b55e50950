/*
 * Walks a list of curve signs by lap distance and shows the one last passed. SetUp hands over the
 * vehicle and the list, ViewRegisterObj binds the clips hidden, and Update then moves m_iPosition
 * forward and sets visibility, colour and mirroring. The list must be in order of distance,
 * because the walk stops at the first sign still ahead. It must also outlive its use here, as only
 * the pointer is kept.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_SignMng.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Report.h"

namespace {
// Red, green and blue multipliers of the three colour stops.
const float kSignStops[3][3] = {{22, 123, 20}, {192, 192, 27}, {192, 5, 27}};
}  // namespace

CKD_ZOGO_SignMng::CKD_ZOGO_SignMng() : CKD_ZPlugin(nullptr) {
  const SKD_HudContext& c = CKD_HudContext::Get();
  m_bEnabled = c.curveSigns;
  // Kilometres per hour to metres per second: 36 becomes 10.
  for (int i = 0; i < 3; ++i) m_afStops[i] = c.curveSignSpeeds[i] / 3.6f;
  m_fSpeedScale = c.curveSignScale;
}

void CKD_ZOGO_SignMng::SetUp(const IKD_HudVehicle* vehicle, const SKD_HudCurveSign* signs, int32_t count) {
  m_poVehicle = vehicle;
  m_pSigns = signs;
  m_iSignCount = signs && count > 0 ? count : 0;
  // Starting from the present distance keeps the first Update from taking a smaller one for a new
  // lap.
  m_fLastDistance = vehicle ? vehicle->GetHudState().lapDistance : -1.0f;
  const SKD_HudContext& c = CKD_HudContext::Get();
  if ((c.gameMode == 6 || c.gameMode == 7) && c.challenge.number == 3) {
    m_iPosition = 0;
    m_bDoneForLap = false;
  }
}

bool CKD_ZOGO_SignMng::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZOGO_CurveSign& s : m_aoSigns) {
    if (s.Bind(object)) {
      s.SetActive(false);
      if (!(object->GetFlags() & 0x10)) s.Image().SetColor(SKD_ZColorTransform::Identity());
      return true;
    }
  }
  if (m_oArrow.Bind(object)) {
    m_oArrow.SetActive(false);
    return true;
  }
  return false;
}

// Blends linearly between neighbouring stops and holds the end colours outside them. With stops at
// 0, 10 and 20, f = 5 gives t = 0.5 and the multipliers 107, 157 and 23, fractions dropped.
SKD_ZColorTransform CKD_ZOGO_SignMng::ColourFor(float f) const {
  float rgb[3];
  if (f <= m_afStops[0]) {
    for (int i = 0; i < 3; ++i) rgb[i] = kSignStops[0][i];
  } else if (f >= m_afStops[2]) {
    for (int i = 0; i < 3; ++i) rgb[i] = kSignStops[2][i];
  } else {
    const int lo = f < m_afStops[1] ? 0 : 1;
    const float span = m_afStops[lo + 1] - m_afStops[lo];
    const float t = span > 0.0f ? (f - m_afStops[lo]) / span : 0.0f;
    for (int i = 0; i < 3; ++i) rgb[i] = kSignStops[lo][i] + (kSignStops[lo + 1][i] - kSignStops[lo][i]) * t;
  }
  SKD_ZColorTransform c;
  for (int i = 0; i < 3; ++i) c.mul[i] = static_cast<int16_t>(rgb[i]);
  c.mul[3] = 255;
  return c;
}

void CKD_ZOGO_SignMng::Update(float /*dt*/) {
  if (!m_poVehicle || !m_pSigns || m_iSignCount <= 0 || !m_bEnabled || !CKD_HudContext::Get().curveSigns) return;
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  if (s.pitFlag) return;
  const float d = s.lapDistance;
  // A distance that falls means a new lap, so the walk starts over.
  if (d < m_fLastDistance) {
    m_iPosition = 0;
    m_bDoneForLap = false;
  }
  m_fLastDistance = d;
  if (m_bDoneForLap) return;
  // One frame may pass several signs; the last one passed wins. Type 0 clears the current sign.
  while (m_iPosition < m_iSignCount && m_pSigns[m_iPosition].distance <= d) {
    const int32_t type = m_pSigns[m_iPosition].type;
    if (type >= 9 || type < 0) {
      ORV::Report("Curve (index %d) not defined at %d!", type, m_iPosition);
      m_iCurrent = -1;
    } else {
      m_iCurrent = type == 0 ? -1 : type;
    }
    if (++m_iPosition >= m_iSignCount) {
      // The last entry is still displayed in this frame; later frames return early until the
      // distance drops.
      m_bDoneForLap = true;
      m_iPosition = 0;
      break;
    }
  }
  const SKD_ZColorTransform colour = ColourFor(m_fSpeedScale * (s.speed - s.targetSpeed));
  const bool show = m_iCurrent > 0 && (s.wrongWayLevel < 4 || s.stateBits == 0xA00u);
  // Types 1 to 4 and 5 to 8 share the four clips, the first group mirrored: types 2 and 6 both
  // give index 1.
  const int shown = show ? (m_iCurrent - 1) & 3 : -1;
  // Only what changes is written: one sign at most is on.
  for (int i = 0; i < 4; ++i)
    if (m_aoSigns[i].IsActiveWish() != (i == shown)) m_aoSigns[i].SetActive(i == shown);
  if (m_oArrow.IsActiveWish() != show) m_oArrow.SetActive(show);
  if (!show) return;
  CKD_ZOGOImage& image = m_aoSigns[shown].Image();
  if (image.GetColor() != colour) image.SetColor(colour);
  const float mirror = m_iCurrent <= 4 ? -1.0f : 1.0f;
  if (image.GetTransform().m[0][0] != mirror) image.SetScale(mirror, 1.0f);
  if (!image.IsActiveWish()) image.SetActive(true);
}
