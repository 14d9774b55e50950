/*
 * Moves a drawn bike step by step towards its simulated body, until the gap is small enough to
 * drop the smoothing and report false.
 */
#include "gamelib/race/CNetRemoteSmoother.h"

#include <cmath>

#include "libs/physics/RigidBody.h"

bool CNetRemoteSmoother::Update(ORV::GMatrix& matrix, const Physics::RigidBody& body, const ORV::GVector3& anchor,
                                const ORV::GVector3& anchorOffset) {
  if (!m_bActive) return false;
  matrix = body.m_mMatrix;
  const ORV::GVector3 delta = body.m_vPosition - m_vDisplayed;
  // The scalar part of the rotation from the bike's orientation to the
  // drawn one.
  const ORV::GQuaternion relative = m_qDisplayed * body.m_qOrientation.GetUnitInverse();
  // Both must be close: under about 0.59 units, as the length is squared, and about 2.3 degrees.
  // The absolute value matters because q and -q are the same rotation.
  if (delta.Length2() <= 0.35f && std::fabs(relative.w) >= 0.9998f) {
    m_bActive = false;
    m_vDisplayed = anchor;
    m_qDisplayed = body.m_qOrientation;
    matrix.SetTranslation(anchor);
    m_vPrevious.Set(0.0f, 0.0f, 0.0f);
    m_vSecond.Set(0.0f, 0.0f, 0.0f);
    return false;
  }
  m_qDisplayed.Slerp(m_qDisplayed, body.m_qOrientation, 0.1f);
  m_qDisplayed.ToMatrix(matrix);
  const float e = (m_vDisplayed - m_vReference).Length();
  // Falls linearly between 15 and 50: at 32.5 it is 0.65 - 17.5 * 0.3 / 35 = 0.5.
  m_fBlend = e <= 15.0f ? 0.65f : e >= 50.0f ? 0.35f : 0.65f + (e - 15.0f) * (0.35f - 0.65f) / 35.0f;
  m_vDisplayed = m_vDisplayed + delta * m_fBlend + (delta - m_vPrevious) * 0.05f;
  m_vPrevious = delta;
  const ORV::GVector3 offset = matrix.GetXAxis() * anchorOffset.x + matrix.GetYAxis() * anchorOffset.y +
                               matrix.GetZAxis() * anchorOffset.z;
  matrix.SetTranslation(m_vDisplayed + offset);
  return true;
}
