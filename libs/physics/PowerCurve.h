// Shared, cached piecewise-linear approximations of x^k on [0, 1]: the knots
// (j / 11, (j / 11)^k), j = 0..11, joined by straight lines. They shape the
// steering response and the tyre wear of every bike; tables are shared by
// every user whose exponent is close enough.
#pragma once

namespace Physics {

struct PowerCurve {
  float m_fExponent;
  float m_afSamples[10];  // sample i = ((i + 1) / 11)^k
  PowerCurve* m_pNext;

  void Build(float k);
  float Evaluate(float x) const;
};

// A table whose exponent differs from k by less than the tolerance; a new
// one is made when none does. Null only when memory for a new table cannot
// be had (reported).
PowerCurve* GetPowerCurve(float k, float tolerance);
// Frees every table (tables in locked memory are only forgotten).
void FreePowerCurves();
// Head of the process-wide list (newest first).
PowerCurve* GetPowerCurveList();

}  // namespace Physics
