// Real roots of a x^3 + b x^2 + c x + d = 0 in single precision.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

// Writes the roots to roots[0..2] and returns how many the caller should
// read (0 to 3). With a = 0 the quadratic (or linear) equation is solved.
// Slots past the count may still be written: a quadratic without real roots
// leaves its real part in roots[0] and its imaginary part in roots[1].
ORV_API int SolveCubicEquation(float a, float b, float c, float d, float* roots);

}  // namespace ORV
