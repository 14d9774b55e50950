// CNetRemoteSmoother: the drawn transform of a corrected remote bike. A
// correction moves the simulated bike at once; the smoother lets the drawn
// bike close the gap over a few frames, faster near the local player's bike
// (blend 0.65 within 15 m, 0.35 from 50 m), and snaps once within 0.59 m
// and nearly the same orientation. Race rendering's graphics component
// calls Update every frame; while it answers false the bike's own matrix is
// drawn and Init keeps the smoother on it.
#pragma once

#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace Physics {
class RigidBody;
}

class CNetRemoteSmoother {
 public:
  CNetRemoteSmoother() { m_qDisplayed.SetRotIdentity(); }

  void Init(const ORV::GVector3& position, const ORV::GQuaternion& orientation) {
    m_vDisplayed = position;
    m_qDisplayed = orientation;
  }
  void SetActive(bool active) {
    m_bActive = active;
    m_fBlend = 0.35f;
  }
  bool IsActive() const { return m_bActive; }
  void SetReference(const ORV::GVector3& position) { m_vReference = position; }
  const ORV::GVector3& GetPosition() const { return m_vDisplayed; }
  const ORV::GQuaternion& GetOrientation() const { return m_qDisplayed; }

  // The drawn matrix of the bike (its body; anchor the drawn anchor and
  // anchorOffset the local anchor offset); false when the bike's own
  // transform is to be drawn.
  bool Update(ORV::GMatrix& matrix, const Physics::RigidBody& body, const ORV::GVector3& anchor,
              const ORV::GVector3& anchorOffset);

 private:
  ORV::GVector3 m_vDisplayed{0.0f, 0.0f, 0.0f};
  ORV::GQuaternion m_qDisplayed;
  ORV::GVector3 m_vPrevious{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vSecond{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vReference{0.0f, 0.0f, 0.0f};
  bool m_bActive = false;
  float m_fBlend = 0.0f;
};
