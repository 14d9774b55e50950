// CKD_ShadowController: the race's shadow job as the view manager sees it:
// the shadow record it adjusts to the current view. The render side makes
// the controller; until it exists GetInstance answers null and the view
// manager's shadow step does nothing. The TV range rule is kept here so it
// is ready (and tested) for that day.
#pragma once

struct SKD_ShadowRange {
  float m_fNear = 0.2f;
  float m_fAdjustedNear = 0.2f;
  float m_fAdjustedFar = 0.0f;
};

class CKD_ShadowController {
 public:
  // The process-wide controller, or null when it cannot be made.
  static CKD_ShadowController* GetInstance();

  // The shadow range of a TV view: a camera at distance b from the bike
  // with a field of view of fovDegrees.
  static SKD_ShadowRange TvRange(float b, float fovDegrees);
};
