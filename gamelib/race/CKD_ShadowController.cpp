/*
 * Publishes one shadow job through an atomic pointer and carries its parameters across each
 * synchronisation in a two-slot buffer. The job's two buffer indices, masked to their lowest bit,
 * pick the slots.
 */
#include "gamelib/race/CKD_ShadowController.h"

#include <algorithm>
#include <atomic>

#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/runtime/ThreadManager.h"
#include "orv/Memory.h"

namespace {
// Set when the controller is made, cleared when the thread manager that
// owns it destroys it (the engine's end).
std::atomic<CKD_ShadowController*> g_shadowController{nullptr};
}  // namespace

CKD_ShadowController* CKD_ShadowController::GetInstance() { return g_shadowController.load(); }

CKD_ShadowController* CKD_ShadowController::GetInstance(ORV::CThreadManager& manager) {
  if (CKD_ShadowController* existing = g_shadowController.load()) return existing;
  auto* made = ORV::GMemNew<CKD_ShadowController>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                  manager.GetFirstBufferIndex(), manager.GetSecondBufferIndex());
  if (!made) return nullptr;
  g_shadowController = made;
  manager.Add(made);
  return made;
}

CKD_ShadowController::CKD_ShadowController(uint32_t firstBuffer, uint32_t secondBuffer)
    : ORV::SyncPointJob(0, firstBuffer, secondBuffer) {}

CKD_ShadowController::~CKD_ShadowController() {
  CKD_ShadowController* self = this;
  // Clears the pointer only if it still names this object, so destroying some other instance
  // leaves the published one reachable.
  g_shadowController.compare_exchange_strong(self, nullptr);
}

bool CKD_ShadowController::SynchronizeMT() {
  // In single-thread mode both indices are 0: a copy onto itself.
  m_aoBuffer[m_uFirstBuffer & 1] = m_aoBuffer[m_uSecondBuffer & 1];
  return false;
}

void CKD_ShadowController::ApplyDepthSlopeBias(ORV::CMaterialManager& materials) const {
  const ShadowParams& p = m_aoBuffer[m_uFirstBuffer & 1];
  const float bias[2] = {p.fStartDepthBias, p.fEndDepthBias};
  for (unsigned i = 0; i < materials.GetSize(); ++i)
    if (auto* effect = dynamic_cast<ORV::NGEffectMaterial*>(materials.GetAt(i)))
      effect->SetParamByName("g_v2DepthSlopeBias", bias, sizeof bias);
}

SKD_ShadowRange CKD_ShadowController::TvRange(float b, float fovDegrees) {
  // The factor c is 0.5 from 65 degrees upwards and grows as the view narrows. With b = 10 and
  // 32.5 degrees, c is 1: near is max(-40, 1) = 1 and far is max(60, 11) = 60. With b = 100 and
  // 3.25 degrees, c is 10, giving 50 and 150. Far stays at least 10 beyond near.
  const float c = fovDegrees < 65.0f && fovDegrees > 0.0f ? 32.5f / fovDegrees : 0.5f;
  SKD_ShadowRange r;
  r.m_fAdjustedNear = std::max(b - 5.0f * b / c, c);
  r.m_fAdjustedFar = std::max(b + 5.0f * b / c, r.m_fAdjustedNear + 10.0f);
  return r;
}
