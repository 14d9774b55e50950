#include "FreeFlight.h"

#include <cmath>

void FreeFlight::Stop() {
  if (m_pInput) m_pInput->UnloadActionMap(ORV::CFirstPersonCamera::kActionMapName, 0);
  if (m_pCamera) m_pCamera->Release();
  m_pInput = nullptr;
  m_pCamera = nullptr;
  m_dPending = 0.0;
}

bool FreeFlight::Start(ORV::CInputManager& input, const char* mapFile, float speed) {
  Stop();
  auto* camera = static_cast<ORV::CFirstPersonCamera*>(ORV::CFirstPersonCamera::Create());
  if (!camera) return false;
  if (!camera->Initialize(input, mapFile)) {
    camera->Release();
    return false;
  }
  m_pInput = &input;
  m_pCamera = camera;
  const float move = speed / kHeldKey;
  // One pixel read in a step of kStep turns by kDegreesPerPixel.
  const float turn = kDegreesPerPixel / kStep;
  m_pCamera->SetVelocityScale(ORV::GVector3(move, move, move), turn, turn);
  return true;
}

void FreeFlight::Place(const ORV::GVector3& eye, const ORV::GVector3& target) {
  if (!m_pCamera) return;
  const ORV::GVector3 d = target - eye;
  // Straight up or down the vertical cannot be the up direction.
  const bool vertical = std::fabs(d.x) < 1e-6f && std::fabs(d.z) < 1e-6f;
  m_pCamera->LookAt(eye, target, vertical ? ORV::GVector3(0, 0, 1) : ORV::GVector3(0, 1, 0));
}

unsigned FreeFlight::Advance(float elapsed) {
  if (!m_pCamera || !(elapsed > 0.0f)) return 0;
  m_dPending = std::fmin(m_dPending + static_cast<double>(elapsed) * kStepsPerSecond, kMaxSteps);
  // Rounding must not lose a step that whole frames filled.
  const unsigned steps = static_cast<unsigned>(std::floor(m_dPending + 1e-6));
  m_dPending = std::fmax(0.0, m_dPending - steps);
  for (unsigned i = 0; i < steps; ++i) {
    m_pInput->Update();
    m_pCamera->UpdateTransform(*m_pInput, kStep);
  }
  return steps;
}
