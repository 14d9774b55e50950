// The rider's limbs: binding them to the skeleton's bones and the bike's
// grip and peg dummies, the constraint weights each played animation adds,
// and the finishing step at the synchronisation point that poses the
// skeleton and pulls hands and feet onto the bike or the ground with a
// two-bone inverse kinematics.
#include <cmath>
#include <cstdio>

#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimation.h"
#include "orv/GMathInline.h"
#include "orv/Hash.h"

namespace {

using ORV::GMatrix;
using ORV::GVector3;

const char* const kLimbNodeNames[4][7] = {
    {"Bip01_R_Clavicle", "Bip01_R_UpperArm", "Bip01_R_Forearm", "Bip01_R_Hand", "Dummy_spallina_DX", "Dummy_gomitoDX",
     nullptr},
    {"Bip01_L_Clavicle", "Bip01_L_UpperArm", "Bip01_L_Forearm", "Bip01_L_Hand", "Dummy_spallina_SX", "Dummy_gomitoSX",
     nullptr},
    {nullptr, "Bip01_R_Thigh", "Bip01_R_Calf", "Bip01_R_Foot", nullptr, "Dummy_ginocchioDX", "Bip01_R_Toe0"},
    {nullptr, "Bip01_L_Thigh", "Bip01_L_Calf", "Bip01_L_Foot", nullptr, "Dummy_ginocchioSX", "Bip01_L_Toe0"},
};
const char* const kLimbReferenceNames[4] = {"RightHandlePos", "LeftHandlePos", "RightFootPos", "LeftFootPos"};
const char* const kBikeTargetFormats[4] = {"righthandlepos@%s", "LeftHandlePos@%s", "rightFootpos@%s",
                                           "LeftFootPos@%s"};

// A node of the rider's hierarchy by name hash (depth first).
ORV::CObject3d* FindRiderNode(ORV::CObject3d* root, uint64_t hash) {
  if (!root) return nullptr;
  if (root->GetId().GetNameHash() == hash) return root;
  const auto& children = root->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (ORV::CObject3d* found = FindRiderNode(children[i], hash)) return found;
  return nullptr;
}

ORV::CObject3d* FindRiderBone(ORV::AnimatedLODModel3d* model, const char* name) {
  if (!model || !name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  if (ORV::CSkeleton* skeleton = model->GetSkeleton(0)) {
    for (unsigned i = 0; i < skeleton->GetBonesNumber(); ++i)
      if (skeleton->GetBone(i) && skeleton->GetBone(i)->GetId().GetNameHash() == hash) return skeleton->GetBone(i);
  }
  return FindRiderNode(model, hash);
}

GVector3 SafeUnit(const GVector3& v, const GVector3& fallback) {
  const float l = v.Length();
  return l > 1e-6f ? v * (1.0f / l) : fallback;
}

// The rows of a bone's world rotation (its translation follows from the
// chain). The look-at and the application below run a few times per limb
// and frame: inlined, the rows stay in registers on their way.
struct SAxes {
  GVector3 x, y, z;
};

// Row 0 along from -> to, row 2 = row 0 x hint, row 1 = row 2 x row 0.
// Row 2's direction comes from the unnormalised row 0, so that both
// square roots and divisions are independent of each other.
[[gnu::always_inline]] inline SAxes LookAlong(const GVector3& from, const GVector3& to, const GVector3& hint) {
  const GVector3 along = to - from;
  const GVector3 side = along ^ hint;
  const float along2 = along.Length2();
  const float side2 = side.Length2();
  const float alongLength = std::sqrt(along2);
  const float sideLength = std::sqrt(side2);
  GVector3 x, z;
  if (alongLength > 1e-6f && side2 >= 1e-10f * along2) {
    x = along * (1.0f / alongLength);
    z = side * (1.0f / sideLength);
  } else {
    // A zero-length span or a hint along it: any axis off the span.
    x = alongLength > 1e-6f ? along * (1.0f / alongLength) : GVector3(1, 0, 0);
    z = x ^ hint;
    if (z.Length2() < 1e-10f) z = x ^ (std::fabs(x.y) < 0.9f ? GVector3(0, 1, 0) : GVector3(0, 0, 1));
    z = SafeUnit(z, GVector3(0, 0, 1));
  }
  return SAxes{x, z ^ x, z};
}

// The bone's local rotation from a wanted world rotation: the world
// rotation times the transposed rotation of the parent's world matrix. Its
// joint offset (local translation) stays.
[[gnu::always_inline]] inline void ApplyRiderWorldMatrix(ORV::CObject3d* bone, const SAxes& world) {
  if (!bone) return;
  GMatrix& local = bone->GetLocalMatrixForEdit();
  if (const ORV::CObject3d* parent = bone->GetParent()) {
    const GMatrix& p = parent->GetWorldMatrix();
    // The parent's rotation transposed, a column per row (padded to four
    // lanes), so that each row of the product is three scaled rows.
    const float pt[3][4] = {{p.m[0][0], p.m[1][0], p.m[2][0], 0.0f},
                            {p.m[0][1], p.m[1][1], p.m[2][1], 0.0f},
                            {p.m[0][2], p.m[1][2], p.m[2][2], 0.0f}};
    const GVector3* rows[3] = {&world.x, &world.y, &world.z};
    for (int i = 0; i < 3; ++i) {
      const float w0 = rows[i]->x, w1 = rows[i]->y, w2 = rows[i]->z;
      for (int j = 0; j < 4; ++j) local.m[i][j] = w0 * pt[0][j] + w1 * pt[1][j] + w2 * pt[2][j];
    }
  } else {
    local.SetXAxis(world.x);
    local.SetYAxis(world.y);
    local.SetZAxis(world.z);
  }
  local.m[0][3] = local.m[1][3] = local.m[2][3] = 0.0f;
  local.m[3][3] = 1.0f;
  // A bone below one moved just before is stale already, and so is all
  // that hangs under it.
  bone->NotifyMatrixChanged();
}

// Row 1 of a node's world matrix. A stale cache is left stale: the row is
// formed from the local row and the parent's world as the refresh forms it
// (the same sums in the same order), for a pad about to be moved, whose
// refreshed cache would only be thrown away again.
GVector3 WorldYAxis(const ORV::CObject3d* node) {
  const ORV::CObject3d* parent = node->GetParent();
  if (node->IsWorldMatrixValid() || !parent) return node->GetWorldMatrix().GetYAxis();
  const GMatrix& p = parent->GetWorldMatrix();
  const float(&l)[4] = node->GetLocalMatrix().m[1];
  float row[3];
  for (int j = 0; j < 3; ++j) row[j] = l[0] * p.m[0][j] + l[1] * p.m[1][j] + l[2] * p.m[2][j] + l[3] * p.m[3][j];
  return GVector3(row[0], row[1], row[2]);
}

}  // namespace

void CKD_RiderComponent::BindLimbNodes(IKD_RiderHost* host) {
  const char* bike = host ? host->GetBikeModelName() : nullptr;
  for (int i = 0; i < kLimbs; ++i) {
    SLimb& l = m_aLimbs[i];
    for (int k = 0; k < kLimbNodes; ++k) l.nodes[k] = FindRiderBone(m_pRiderModel, kLimbNodeNames[i][k]);
    l.upper = l.nodes[2] ? l.nodes[2]->GetLocalMatrix().GetTranslation().Length() : 0.0f;
    l.lower = l.nodes[3] ? l.nodes[3]->GetLocalMatrix().GetTranslation().Length() : 0.0f;
    l.bikeTarget = nullptr;
    if (host && bike) {
      char name[160];
      const int n = std::snprintf(name, sizeof name, kBikeTargetFormats[i], bike);
      if (n > 0 && static_cast<size_t>(n) < sizeof name) l.bikeTarget = host->FindBikeNode(i < 2 ? 1 : 2, ORV::Hash64(name));
    }
    l.reference = FindRiderBone(m_pRiderModel, kLimbReferenceNames[i]);
  }
}

void CKD_RiderComponent::SetSeatNode(ORV::CObject3d* seat) {
  m_mSeat.SetIdentity();
  m_mSeatInverse.SetIdentity();
  m_vSeat = GVector3(0, 0, 0);
  if (!seat) return;
  m_vSeat = seat->GetLocalMatrix().GetTranslation();
  m_mSeat.SetTranslation(m_vSeat);
  m_mSeatInverse.SetTranslation(GVector3(-m_vSeat.x, -m_vSeat.y, -m_vSeat.z));
}

void CKD_RiderComponent::AccumulateConstraints(const ORV::CKD_SkelAnimation* animation, float c, float e) {
  m_bConstraintsComputed = true;
  if (!animation) return;
  for (int i = 0; i < kLimbs; ++i) {
    SLimb& limb = m_aLimbs[i];
    const uint8_t s = limb.mask & animation->m_uStartMask;
    const uint8_t f = limb.mask & animation->m_uEndMask;
    // 0 none, 1 point, 2 ground; point wins when both bits are set.
    const int start = (s & 0x55) ? 1 : ((s & 0xAA) ? 2 : 0);
    const int end = (f & 0x55) ? 1 : ((f & 0xAA) ? 2 : 0);
    float l = 0.0f, m = 0.0f;
    const bool active = start || end;
    if (start == 1) l += 1.0f - e;
    if (start == 2) m += 1.0f - e;
    if (end == 1) l += e;
    if (end == 2) m += e;
    if (start == 1 && end == 1) l = 1.0f;
    if (start == 2 && end == 2) m = 1.0f;
    limb.point = c * l + (1.0f - c) * limb.point;
    limb.ground = c * m + (1.0f - c) * limb.ground;
    limb.height = c * animation->m_fConstraintHeight + (1.0f - c) * limb.height;
    if (active) limb.active = true;
  }
}

void CKD_RiderComponent::FinishPose() {
  if (m_pPlayer && (m_pPlayer->Slots().m_poSingle || m_pPlayer->Slots().m_bSlotMode)) m_pPlayer->RebuildAnimationList();
  // The bones hang under the model, so the palette holds its placement:
  // this frame's, the body matrix, which the model's matrix job copies in
  // only after this step, at this same point.
  const bool palette = m_pRiderModel && m_pSkinPalette && m_uAnimLevel < 3;
  if (palette) {
    m_pRiderModel->GetLocalMatrixForEdit() = m_mBody;
    m_pRiderModel->ExecNotifyMatrixChanged();
  }
  if (m_uAnimLevel <= 1 && m_pPlayer) {
    // A model standing at the body matrix (as the palette needs it, and as
    // its matrix job places it at this same point) has its bones where the
    // body is: the limbs are solved there, and the world matrices they read
    // are the ones the palette takes. Any other placement is left out
    // meanwhile, and the limbs are solved in the rider's own space.
    const bool placed =
        m_pRiderModel && !m_pRiderModel->GetParent() && m_pRiderModel->GetLocalMatrix() == m_mBody;
    GMatrix placement(ORV::IdentityFlag);
    if (m_pRiderModel && !placed) {
      placement = m_pRiderModel->GetLocalMatrix();
      m_pRiderModel->GetLocalMatrixForEdit().SetIdentity();
      m_pRiderModel->ExecNotifyMatrixChanged();
    }
    const GVector3 ground = (m_oIn.m_avWheelContact[0] + m_oIn.m_avWheelContact[1]) * 0.5f;
    for (int i = 0; i < kLimbs; ++i)
      if (m_aLimbs[i].active) SolveLimb(i, ground, m_oIn.m_vGroundNormal, placed);
    if (m_pRiderModel && !placed) {
      m_pRiderModel->GetLocalMatrixForEdit() = placement;
      m_pRiderModel->ExecNotifyMatrixChanged();
    }
  }
  // Once, after the limbs: the job hands it to the model. A level without
  // a skeleton of its own still draws with the palette, so the nearest
  // finer level's skeleton fills it (identities would put the rider's
  // skin at the world's origin).
  if (palette) {
    unsigned level = m_uAnimLevel;
    while (level > 0 && !m_pRiderModel->GetSkeleton(level)) --level;
    m_pRiderModel->CompileSkinMatrixPalette(level, m_pSkinPalette);
  }
  m_bPoseQueued = false;
}

void CKD_RiderComponent::SolveLimb(int limb, const GVector3& groundPoint, const GVector3& normal, bool placed) {
  if (limb < 0 || limb >= kLimbs) return;
  SLimb& l = m_aLimbs[limb];
  ORV::CObject3d* upper = l.nodes[1];
  ORV::CObject3d* lower = l.nodes[2];
  ORV::CObject3d* hand = l.nodes[3];
  if (!l.bikeTarget || !upper || !lower || !hand) return;
  // Read before any bone below is moved.
  const GMatrix& U = upper->GetWorldMatrix();
  const GMatrix& L = lower->GetWorldMatrix();
  const GMatrix& H = hand->GetWorldMatrix();
  const GVector3 root = U.GetTranslation();
  const GVector3 joint = L.GetTranslation();
  const GVector3 end = H.GetTranslation();
  GVector3 referencePos = end;
  if (l.reference) referencePos = l.reference->GetWorldMatrix().GetTranslation();
  // The grip or peg in the rider's frame (the seat's inverse is a
  // translation). The handlebar turns with the steering: the grips go
  // through the handlebar's own matrix.
  GVector3 target = l.bikeTarget->GetLocalMatrix().GetTranslation();
  if (limb < 2) target = ORV::GMathVec3TransformPointAffInline(target, m_oIn.m_mHandlebar);
  target += m_mSeatInverse.GetTranslation();
  if (placed) target = ORV::GMathVec3TransformPointAffInline(target, m_mBody);
  const GVector3 constrained = end + target - referencePos;
  GVector3 goal = end * (1.0f - l.point) + constrained * l.point;

  if (l.ground > 0.0f) {
    // The foot's tip goes down onto the ground along its normal, in the
    // world (where the ground is).
    GVector3 worldEnd = end;
    if (!placed) worldEnd.TransformPointAff(m_mBody);
    GVector3 tip(0.1f, 0.0f, 0.0f);
    if (ORV::CObject3d* toe = l.nodes[6]) {
      tip.TransformPointAff(toe->GetWorldMatrix());
    } else {
      tip = end;
    }
    if (!placed) tip.TransformPointAff(m_mBody);
    const float w = (groundPoint.z - tip.z) * normal.z + (groundPoint.x - tip.x) * normal.x + groundPoint.y + l.height -
                    tip.y;
    GVector3 groundPos = worldEnd + normal * w;
    if (!placed) {
      groundPos -= m_mBody.GetTranslation();
      groundPos.InvTransformVectON(m_mBody);
    }
    goal += (groundPos - end) * l.ground;
  }

  const float a = l.upper, b = l.lower;
  const GVector3 reach = SafeUnit(end - root, GVector3(1, 0, 0));
  const GVector3 bend = (joint - root) - reach * ((joint - root) * reach);
  const GVector3 toGoal = goal - root;
  const float d = toGoal.Length();
  const GVector3 u = d > 1e-6f ? toGoal * (1.0f / d) : reach;
  GVector3 newJoint;
  if (d < a + b && d > 1e-6f) {
    // The joint bends the way it bends now (straight: any way off the bend).
    GVector3 w = (u ^ bend) ^ u;
    const float wl = w.Length();
    w = wl > 1e-6f ? w * (1.0f / wl) : SafeUnit(bend, GVector3(0, 1, 0));
    const float s = (a + b + d) * 0.5f;
    const float area2 = s * (s - d) * (s - a) * (s - b);
    const float h = area2 > 0.0f ? 2.0f * std::sqrt(area2) / d : 0.0f;
    const float along = a * a - h * h > 0.0f ? std::sqrt(a * a - h * h) : 0.0f;
    newJoint = root + u * along + w * h;
  } else {
    goal = root + u * (a + b);
    newJoint = root + u * a;
  }
  const SAxes newUpper = LookAlong(root, newJoint, U.GetYAxis());
  const SAxes newLower = LookAlong(newJoint, goal, L.GetYAxis());
  const SAxes newHand{H.GetXAxis(), H.GetYAxis(), H.GetZAxis()};
  ApplyRiderWorldMatrix(upper, newUpper);
  ApplyRiderWorldMatrix(lower, newLower);
  ApplyRiderWorldMatrix(hand, newHand);
  // The shoulder and elbow or knee pads follow halfway.
  if (ORV::CObject3d* pad = l.nodes[4]) {
    GVector3 clavicle = newUpper.x;
    if (l.nodes[0]) clavicle = l.nodes[0]->GetWorldMatrix().GetXAxis();
    const GVector3 halfway = root + newUpper.x + clavicle;
    ApplyRiderWorldMatrix(pad, LookAlong(root, halfway, WorldYAxis(pad)));
  }
  if (ORV::CObject3d* pad = l.nodes[5]) {
    const GVector3 halfway = newJoint + newLower.x + newUpper.x;
    ApplyRiderWorldMatrix(pad, LookAlong(newJoint, halfway, WorldYAxis(pad)));
  }
}
