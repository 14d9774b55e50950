#include "libs/physics/PowerCurve.h"

#include <cmath>
#include <new>

#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

namespace Physics {

namespace {
PowerCurve* g_pCurves = nullptr;

// The tables live as long as the code that holds their list: they are
// freed when the program ends or the module holding this code is unloaded
// (the game's module is, at exit). Left behind, they would outlive the
// only pointer to them.
struct SCurvesFreedAtUnload {
  ~SCurvesFreedAtUnload() { FreePowerCurves(); }
} g_oCurvesFreedAtUnload;
}  // namespace

void PowerCurve::Build(float k) {
  if (k == m_fExponent) return;
  m_fExponent = k;
  for (int i = 0; i < 10; ++i) {
    const float base = static_cast<float>(i + 1) * 0.09090909361839294f;
    m_afSamples[i] = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(k)));
  }
}

float PowerCurve::Evaluate(float x) const {
  const float y = 11.0f * x;
  // Below the first knot (and for negative x) the line through 0.
  if (y < 1.0f) return m_afSamples[0] * y;
  // From the last sample on, the line toward (1, 1) and beyond.
  if (!(y < 10.0f)) {
    const float u = y - 10.0f;
    return (1.0f - u) * m_afSamples[9] + u;
  }
  const int i = static_cast<int>(y);
  const float t = y - static_cast<float>(i);
  return (1.0f - t) * m_afSamples[i - 1] + t * m_afSamples[i];
}

PowerCurve* GetPowerCurve(float k, float tolerance) {
  for (PowerCurve* c = g_pCurves; c; c = c->m_pNext) {
    const float diff = c->m_fExponent - k;
    if (std::fabs(diff) < tolerance) return c;
  }
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  void* block = allocator ? allocator->Alloc(sizeof(PowerCurve), "", 0, "", ORV::eAllocType_Object) : nullptr;
  if (!block) {
    Report("block != NULL", "Physics::GetPowerCurve", "power curve allocation failed");
    return nullptr;
  }
  PowerCurve* c = ::new (block) PowerCurve;
  // A fresh table is always filled, also for k equal to its start value.
  c->m_fExponent = std::nanf("");
  c->Build(k);
  c->m_pNext = g_pCurves;
  g_pCurves = c;
  return c;
}

void FreePowerCurves() {
  PowerCurve* c = g_pCurves;
  g_pCurves = nullptr;
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  while (c) {
    PowerCurve* next = c->m_pNext;
    if (allocator && !ORV::IsMemoryLocked(c)) allocator->Dealloc(c, "", 0, "", ORV::eAllocType_Object);
    c = next;
  }
}

PowerCurve* GetPowerCurveList() { return g_pCurves; }

}  // namespace Physics
