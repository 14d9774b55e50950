/*
 * Picks the acrobatics check that belongs to the player's current sector and shows its name with
 * either a count or a time. The challenge context supplies the checks and the progress, the
 * vehicle's state the sector and the distance. OnFrame repeats the choice each frame, but
 * remembers the check, count and target it last showed so that unchanged names and numbers are not
 * set again.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_AcrobBox.h"

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {
const char16_t kAcrobDigits[] = u"0123456789";
}  // namespace

CKD_ZOGO_AcrobBox::CKD_ZOGO_AcrobBox() : CKD_ZOGO_GenericChallengeObject("MOV_ACTION") {
  m_oValue.SetTextMode(1, kAcrobDigits);
  m_oTarget.SetTextMode(1, kAcrobDigits);
  m_oAction.SetTextMode(3);
}

void CKD_ZOGO_AcrobBox::OnBind() {
  const SKD_HudChallenge& c = CKD_HudContext::Get().challenge;
  // m_aoNames has room for kMaxChecks entries, so a larger checkCount is cut down to that.
  const int32_t n = c.checkCount < SKD_HudChallenge::kMaxChecks ? c.checkCount : SKD_HudChallenge::kMaxChecks;
  for (int32_t i = 0; i < n; ++i) m_aoNames[i].SetDatabaseText(c.checks[i].name);
  m_oValue.SetNumber(0, 0, 0);
  m_oTarget.SetNumber(0, 0, 0);
  CKD_ZOGO_GenericChallengeObject::OnBind();
}

bool CKD_ZOGO_AcrobBox::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oAction.Bind(object)) {
    for (CKD_ZTextEntry& n : m_aoNames)
      if (!n.IsEmpty()) object->AddPrecachedText(&n);
    return true;
  }
  return m_oValue.Bind(object) || m_oTime.Bind(object) || m_oTarget.Bind(object) || m_oTargetTime.Bind(object);
}

void CKD_ZOGO_AcrobBox::OnFrame(float /*dt*/) {
  if (!m_bEnabled || !m_bShown || !m_poVehicle) {
    if (IsActiveWish()) SetActive(false);
    return;
  }
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  const SKD_HudChallenge& c = CKD_HudContext::Get().challenge;
  const int32_t checks = c.checkCount < SKD_HudChallenge::kMaxChecks ? c.checkCount : SKD_HudChallenge::kMaxChecks;
  const int32_t r = s.lastSectorIndex;
  int32_t b = r / 2;
  bool hidden = false;
  // Even sectors belong to check r / 2, odd ones lie between two checks. With r = 3, b starts at
  // 1; less than 30 m from the next check it becomes 2, otherwise the box hides.
  if (r > 0 && (r & 1)) {
    if (s.distanceToCheck < 30.0f)
      ++b;
    else
      hidden = true;
  }
  if (b < 0) b = 0;
  // Also hides the box when there are no checks, and has to come before checks[b] is read.
  if (b >= checks) hidden = true;
  if (IsActiveWish() == hidden) SetActive(!hidden);
  if (hidden) return;
  const SKD_HudChallenge::Check& check = c.checks[b];
  if (b != m_iCheck) {
    m_iCheck = b;
    m_iType = check.type;
    m_oAction.SetDatabaseText(check.name);
  }
  // Type 4 compares counts; types 1 to 3 read times[0] to times[2].
  if (m_iType == 4) {
    m_oTime.SetActive(false);
    m_oTargetTime.SetActive(false);
    if (c.count != m_iShownValue) {
      m_iShownValue = c.count;
      m_oValue.SetNumber(c.count, 0, 0);
    }
    const int32_t target = static_cast<int32_t>(check.target);
    if (target != m_iShownTarget) {
      m_iShownTarget = target;
      m_oTarget.SetNumber(target, 0, 0);
    }
    if (!m_oTarget.IsActiveWish()) m_oTarget.SetActive(true);
  } else if (m_iType >= 1 && m_iType <= 3) {
    if (!m_oTime.IsActiveWish()) m_oTime.SetActive(true);
    if (!m_oTargetTime.IsActiveWish()) m_oTargetTime.SetActive(true);
    m_oTime.SetTime(c.times[m_iType - 1], false);
    m_oTargetTime.SetTime(check.target, false);
    if (m_oValue.IsActiveWish()) m_oValue.SetActive(false);
    if (m_oTarget.IsActiveWish()) m_oTarget.SetActive(false);
  }
}
