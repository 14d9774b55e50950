// RiderSample: the project's own small rider, made in code — a skinned
// rider model whose skeleton carries every bone and dummy name the rider
// component looks up (limbs, pads, toes, head, the grip and peg reference
// dummies), the reference animator "Rider_A" over those bones, key-framed
// rider animations by id, a helmet with its visor, and a bike node tree
// with the seat, grip and peg dummies. Tests and benchmarks build riders
// from it; it stands in for rider art, which the game does not ship.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

namespace ORV {
class AnimatedLODModel3d;
class CAnimation;
class CAnimator;
class CLODModel3d;
class CObject3d;
}  // namespace ORV

namespace RiderSample {

// Segment lengths of the sample's limbs (m).
constexpr float kUpperArm = 0.30f, kForearm = 0.28f, kThigh = 0.45f, kCalf = 0.45f;

// A new rider model (one reference) named `name` with the sample skeleton
// at level 0.
ORV::AnimatedLODModel3d* CreateRiderModel(const char* name);
// A new helmet (one reference) with a visor as its first child.
ORV::CLODModel3d* CreateHelmet(const char* name);
// A new animator named "Rider_A" (one reference) whose targets are the
// model's skeleton bones in order.
ORV::CAnimator* CreateReferenceAnimator(ORV::AnimatedLODModel3d* model);
// Fills `into` with the sample key data of animation id over `targets`
// targets: every bone holds its bind pose, the spine (target 1) turns about
// z from 0 to SpineAngle(id) over Duration(id) seconds. Overlays (8, 9, 21,
// 29, 30, 65 to 67) carry only the spine and the right arm.
void FillAnimation(ORV::CAnimation& into, int id, unsigned targets);
float Duration(int id);
float SpineAngle(int id);
// The animation id a pose of the spine shows at normalised time t, or -1.
int IdFromSpineAngle(float angle, float t);

// A bike: a root (the main model) with the seat node "seat@<bike>" and
// children standing for the handlebar and chassis models, holding
// "righthandlepos@<bike>", "LeftHandlePos@<bike>", "rightFootpos@<bike>"
// and "LeftFootPos@<bike>". One reference on the root.
ORV::CObject3d* CreateBike(const char* bike);
// The handlebar (1) or chassis (2) node of such a bike, the root for 0.
ORV::CObject3d* BikePart(ORV::CObject3d* bike, int part);

// The text of a "Data\Animations.xml" for the sample: ids 0 .. 71 with the
// constraints of the rider's poses and body box keys on the fall
// animations. Written into out (capacity bytes); answers the length, or 0
// when it does not fit.
size_t AnimationsXml(char* out, size_t capacity);

}  // namespace RiderSample
