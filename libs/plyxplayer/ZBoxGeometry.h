// The geometry of a character's box for navigation: the ray test against
// its four edges, the point test and the middle point, each in the space
// of a matrix (the placed object's world matrix).
#pragma once

#include "libs/plyxplayer/ZRenderString.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ZBoxGeometry {

ORV::GVector2 Transform(const ORV::GMatrix& m, const ORV::GVector2& p);
// Edges top, right, bottom, left, walked corner to corner; without hit,
// any crossing answers true, with one the crossing nearest to origin.
bool Intersection(const SKD_ZTextBox& box, const ORV::GMatrix& space, const ORV::GVector2& origin,
                  const ORV::GVector2& direction, ORV::GVector2* hit);
// Edges included; false for a matrix without an inverse.
bool IsPointInside(const SKD_ZTextBox& box, const ORV::GMatrix& space, const ORV::GVector2& point);
ORV::GVector2 Middle(const SKD_ZTextBox& box, const ORV::GMatrix& space);

}  // namespace ZBoxGeometry
