/*
 * Simulates water drops on the lens and draws them as sprites into the water-drop effect. Update
 * moves the drops and spawns new ones from the camera's movement, in a square from -1 to 1 on both
 * axes. Render either redraws the drops or carries out a pending clear, and the double-buffered
 * wrapper then renders the effect itself. A negative size marks a free slot, and m_iLiveCount must
 * follow each birth and death, since it limits how many drops may be born.
 */
#include "gamelib/renderlib/CKD_DropManager.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Camera.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/ClassIds.h"

namespace RenderLib {

namespace {

// Lets DrawDrops place sprites without knowing the engine effect. The pointer is not counted; the
// sink lives only within Render, where the manager holds the reference.
class EffectDropSink : public CKD_DropManager::ISpriteSink {
 public:
  explicit EffectDropSink(ORV::AFX_EffectBased_WaterDrops* fx) : m_pFx(fx) {}
  void DrawDrop(float x, float y, float alpha, float scale) override { m_pFx->DrawDrop(x, y, alpha, scale); }

 private:
  ORV::AFX_EffectBased_WaterDrops* m_pFx;
};

}  // namespace

void CKD_DropManager::SKD_Params::SetDefaults() {
  m_fSpeedExitFactor = 6.0f;
  m_fViscousFritction = 0.95f;
  m_fInclinationNewDrops = 5.0f;
  m_fSpeedNewDrops = 5.0f;
  m_fStillNewDrops = 5.0f;
  m_fSplashNewDrops = 10.0f;
  m_fMaxSize = 2.0f;
  m_fMinSize = 0.3f;
  m_fMaxSquaredSpeed = 0.3f;
  m_fMinSquaredSpeed = 0.000005f;
  m_fMaxSquaredStep = 0.00007f;
  m_fLensCurvatureX = 1.5f;
  m_fLensCurvatureY = 1.4f;
  m_fGravity = 0.2f;
  m_fAirDensity = 1.0f;
  m_bDoUpdate = false;
  m_bDoRender = false;
  m_bDoDropBorn = false;
  m_bKillAllOnReset = false;
  // Opaque drops unless a camera file says otherwise.
  m_fAlpha = 1.0f;
  m_fSpecularExp = 50.0f;
  m_fSpecularPower = 0.8f;
  m_fNormalPersistence = 0.05f;
  m_fAlphaPersistence = 0.1f;
  m_fDistortionConstant = 0.2f;
  m_fNoise = 0.008f;
}

CKD_DropManager::CKD_DropManager() {
  m_oParams.SetDefaults();
  for (Drop& d : m_aDrops) d = Drop{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, -1.0f};
}

// Polar method: points outside the unit circle are drawn again, and so is q = 0, whose logarithm
// doesn't exist. The second normal value the method could give is thrown away.
float CKD_DropManager::GaussianRandom(int32_t& seed) {
  float u, v, q;
  do {
    u = 2.0f * Ran0(seed) - 1.0f;
    v = 2.0f * Ran0(seed) - 1.0f;
    q = u * u + v * v;
  } while (q > 1.0f || q == 0.0f);
  return v * std::sqrt(-2.0f * std::log(q) / q);
}

void CKD_DropManager::SetEffect(ORV::AFX_EffectBased_WaterDrops* effect, float value) {
  m_fStoredValue = value;
  for (Drop& d : m_aDrops) d = Drop{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, -1.0f};
  m_iLiveCount = 0;
  m_pEffect.Set(effect);
}

void CKD_DropManager::Reset(const ORV::GVector3& cameraPosition) {
  // Taking over the position makes the next Update see no movement, so a camera cut doesn't fling
  // the drops or cause a burst of new ones.
  m_vLastCameraPosition = cameraPosition;
  for (Drop& d : m_aDrops) {
    d.velocity = ORV::GVector2(0.0f, 0.0f);
    if (m_oParams.m_bKillAllOnReset) d.size = -1.0f;
  }
  if (m_oParams.m_bKillAllOnReset) m_iLiveCount = 0;
}

void CKD_DropManager::Update(const ORV::CCamera* camera, float dt) {
  if (!camera || !m_oParams.m_bDoUpdate || m_bSuspended) return;
  const SKD_Params& p = m_oParams;
  const ORV::GMatrix& m = camera->GetWorldMatrix();
  const ORV::GVector3& right = m.GetXAxis();
  const ORV::GVector3& up = m.GetYAxis();
  const ORV::GVector3& forward = m.GetZAxis();
  const ORV::GVector3 position = m.GetTranslation();
  // This is the distance moved since the last update, not a speed per second.
  const ORV::GVector3 v = position - m_vLastCameraPosition;

  int32_t budget = 0;
  if (p.m_bDoDropBorn) {
    const float incline = std::max(0.0f, forward.y);
    const float speed = std::max(0.0f, forward * v);
    const float r = 0.5f * std::fabs(GaussianRandom(m_iSeed) + 1.0f) + 0.01f;
    // With the defaults, a level camera at rest wants 5 drops per update. Looking straight up at
    // rest with a random value of 0 gives r = 0.51 and 0.51 * 5 + 5 = 7.55, cut to 7.
    const float wanted = r * (p.m_fInclinationNewDrops * incline + p.m_fSpeedNewDrops * speed) + p.m_fStillNewDrops;
    // Clamped in float first: a huge rate must not overflow the truncation.
    const float room = static_cast<float>(kMaxDrops - m_iLiveCount);
    budget = wanted >= room ? kMaxDrops - m_iLiveCount : wanted > 0.0f ? static_cast<int32_t>(wanted) : 0;
  }
  const float gdt = p.m_fGravity * dt;
  const float adt = p.m_fAirDensity * dt;
  // Scaled by the drop's position further down, this pushes drops outward from the centre, and
  // only while the camera moves forward.
  const float exitPush = p.m_fSpeedExitFactor * dt * std::max(0.0f, v * forward);

  for (Drop& d : m_aDrops) {
    if (d.size >= 0.0f) {
      ORV::GVector2 a(v * right, v * up);
      a *= adt;
      // The size cancels in the later division by it, so gravity acts alike on all drops, while
      // the other pushes are weaker on big ones.
      a.y += d.size * gdt;
      a += d.position * exitPush;
      // A zero-size drop (possible only from a camera file's minimum of 0)
      // would divide by zero: it gets no push.
      if (d.size > 0.0f) d.velocity += a * (dt / d.size);
      const float q = d.velocity.Length2();
      // Shortens the velocity to the top speed and keeps its direction: with a maximum of 0.3, q =
      // 1.2 gives a factor of 0.5. q itself stays unclamped for the next test.
      if (q > p.m_fMaxSquaredSpeed && q > 0.0f) d.velocity *= std::sqrt(p.m_fMaxSquaredSpeed / q);
      // A drop slower than the minimum sticks where it is, yet keeps its damped velocity and can
      // be pushed loose later.
      if (q >= p.m_fMinSquaredSpeed) {
        d.position += d.velocity;
        const float u1 = Ran0(m_iSeed);
        const float u2 = Ran0(m_iSeed);
        // Small drops tremble more: with the default noise, size 0.3 gives a spread of about 0.027
        // and size 2 gives 0.004.
        const float jitter = d.size > 0.0f ? p.m_fNoise / d.size : 0.0f;
        d.position += ORV::GVector2(u1 - 0.5f, u2 - 0.5f) * jitter;
      }
      d.velocity *= p.m_fViscousFritction;
      // NaN positions die too (the comparison below is false for them).
      if (!(std::fabs(d.position.x) < 1.0f) || !(std::fabs(d.position.y) < 1.0f)) {
        d.size = -1.0f;
        --m_iLiveCount;
      } else {
        d.lastPosition = d.position;
      }
    } else if (budget > 0) {
      --budget;
      const float x = 2.0f * Ran0(m_iSeed) - 1.0f;
      const float y = 2.0f * Ran0(m_iSeed) - 1.0f;
      d.position = ORV::GVector2(x, y);
      d.velocity = ORV::GVector2(0.0f, 0.0f);
      // A random value of 0 gives 0.5 * 1.7 + 0.01 = 0.86 with the default sizes; the clamps below
      // catch the tails.
      float size = 0.5f * std::fabs(GaussianRandom(m_iSeed) + 1.0f) * (p.m_fMaxSize - p.m_fMinSize) + 0.01f;
      if (size < p.m_fMinSize) size = p.m_fMinSize;
      if (size > p.m_fMaxSize) size = p.m_fMaxSize;
      d.size = size;
      ++m_iLiveCount;
    }
  }
  m_vLastCameraPosition = position;
}

// Returns the number of sprites sent, which stops at kMaxSprites even in the middle of a trail.
int32_t CKD_DropManager::DrawDrops(ISpriteSink& sink) const {
  int32_t drawn = 0;
  auto emit = [&](const ORV::GVector2& at, float size) {
    if (drawn >= kMaxSprites) return false;
    // Maps -1..1 to 0..1 and turns the drop size into a sprite scale, so size 2 becomes 0.1.
    sink.DrawDrop((at.x + 1.0f) * 0.5f, (at.y + 1.0f) * 0.5f, m_oParams.m_fAlpha, size * 0.05f);
    ++drawn;
    return true;
  };
  for (const Drop& d : m_aDrops) {
    if (!(d.size > 0.0f)) continue;
    const float q = d.velocity.Length2();
    // A fast drop leaves a trail back along its velocity. With the default limit, q = 0.0028 gives
    // 6.3 steps, so k = 6 and j runs from 1 to 4. A limit of 0 turns trails off and avoids the
    // division.
    if (q > m_oParams.m_fMaxSquaredStep && m_oParams.m_fMaxSquaredStep > 0.0f) {
      const float steps = std::sqrt(q / m_oParams.m_fMaxSquaredStep);
      // The trail never exceeds the sprite cap, whatever the speed.
      const int32_t k = steps >= float(kMaxSprites) ? kMaxSprites : std::max(1, static_cast<int32_t>(steps));
      const ORV::GVector2 step = d.velocity / static_cast<float>(k);
      // The j == 1 test draws one trail sprite even when k is 1 or 2.
      for (int32_t j = 1; j == 1 || j <= k - 2; ++j)
        if (!emit(d.position - step * static_cast<float>(j), d.size)) return drawn;
    }
    if (!emit(d.lastPosition, d.size)) return drawn;
  }
  return drawn;
}

void CKD_DropManager::Render(ORV::CRenderDevice* device, const ORV::CCamera*) {
  ORV::AFX_EffectBased_WaterDrops* fx = m_pEffect.Get();
  if (!fx || !fx->GetDropSprite()) return;
  if (!m_bSuspended && device && m_oParams.m_bDoRender) {
    fx->SetSpecularExp(m_oParams.m_fSpecularExp);
    fx->SetSpecularPower(m_oParams.m_fSpecularPower);
    fx->SetPersistence(m_oParams.m_fNormalPersistence, m_oParams.m_fAlphaPersistence);
    fx->SetDistortionConstant(m_oParams.m_fDistortionConstant);
    fx->BeginDropUpdate(device);
    EffectDropSink sink(fx);
    DrawDrops(sink);
    fx->EndDropUpdate();
  } else if (m_bClearPending && device) {
    fx->Reset();
    fx->BeginDropUpdate(device);
    fx->EndDropUpdate();
    m_bClearPending = false;
  }
}

bool CKD_MT_DropManager::AttachEffect(float value) {
  auto* fx = CreateAfterEffect<ORV::AFX_EffectBased_WaterDrops>(ORV::ClassId::AFX_EffectBased_WaterDrops);
  if (!fx) return false;
  m_aCopies[0].SetEffect(fx, value);
  m_aCopies[1].SetEffect(fx, value);
  fx->Release();
  return true;
}

void CKD_MT_DropManager::Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  CKD_DropManager& side = RenderSide();
  // The drop sprites must be in place before the effect renders; the effect is rendered even when
  // the drop step did nothing.
  side.Render(device, camera);
  if (ORV::AFX_EffectBased_WaterDrops* fx = side.GetEffect()) fx->Render(device, camera, 0);
}

bool CKD_MT_DropManager::SynchronizeMT() {
  UpdateSide() = RenderSide();
  // The request stays on the render side only; copied along, it would clear the effect again after
  // the next swap.
  UpdateSide().m_bClearPending = false;
  if (ORV::AFX_EffectBased_WaterDrops* fx = RenderSide().GetEffect()) fx->SetEnabled(RenderSide().m_oParams.m_bDoRender);
  return false;
}

}  // namespace RenderLib
