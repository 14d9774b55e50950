#include "gamelib/race/CKD_ShadowController.h"

#include <algorithm>

CKD_ShadowController* CKD_ShadowController::GetInstance() { return nullptr; }

SKD_ShadowRange CKD_ShadowController::TvRange(float b, float fovDegrees) {
  const float c = fovDegrees < 65.0f && fovDegrees > 0.0f ? 32.5f / fovDegrees : 0.5f;
  SKD_ShadowRange r;
  r.m_fAdjustedNear = std::max(b - 5.0f * b / c, c);
  r.m_fAdjustedFar = std::max(b + 5.0f * b / c, r.m_fAdjustedNear + 10.0f);
  return r;
}
