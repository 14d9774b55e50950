/*
 * Builds a small synthetic rider set in code: a skinless model of 29 bones, a helmet, animation
 * clips, an animator, a bike node tree and the XML list of clips. The bone table ties it together,
 * because its order gives the skeleton's bone index, the track target and the animator target
 * alike. Each clip turns the spine by an angle derived from its id, so the id can be read back
 * from a pose. Objects returned by the Create functions carry the reference made here, which the
 * caller has to release.
 */
#include "gamelib/vehicles/rider/RiderSample.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/NullObject.h"

namespace RiderSample {

namespace {

using ORV::GVector3;

// One row per bone. A parent must stand before its children, since the model is built in one pass
// and looks the parent up among the bones already made.
struct SSampleBone {
  const char* name;
  int parent;  // index in the table, -1 for the model
  float x, y, z;
  // The rotation also turns the children's offsets. The left clavicle sits at x -0.1 and is turned
  // by pi, so the upper arm's offset of +0.1 points left and ends at -0.2 from the spine.
  float rz;  // bind rotation about the local z axis, radians
};

constexpr float kHalfPi = 1.5707963f;
constexpr float kPi = 3.1415927f;

// Rider frame: x right, y up, z forward; offsets from the parent. Limb
// bones point along their local x axis, as the limb kinematics expects:
// the left arm's chain is turned half round, the legs' a quarter down.
const SSampleBone kSampleBones[] = {
    {"Bip01", -1, 0.0f, 0.9f, 0.0f, 0.0f},                  // 0 pelvis
    {"Bip01_Spine", 0, 0.0f, 0.2f, 0.0f, 0.0f},             // 1
    {"Bip01_Head", 1, 0.0f, 0.5f, 0.1f, 0.0f},              // 2
    {"Bip01_R_Clavicle", 1, 0.1f, 0.4f, 0.1f, 0.0f},        // 3
    {"Bip01_R_UpperArm", 3, 0.1f, 0.0f, 0.0f, -0.3f},       // 4
    {"Bip01_R_Forearm", 4, kUpperArm, 0.0f, 0.0f, 0.4f},    // 5
    {"Bip01_R_Hand", 5, kForearm, 0.0f, 0.0f, 0.0f},        // 6
    {"Dummy_spallina_DX", 3, 0.1f, 0.05f, 0.0f, 0.0f},      // 7
    {"Dummy_gomitoDX", 4, kUpperArm, 0.0f, 0.0f, 0.0f},     // 8
    {"Bip01_L_Clavicle", 1, -0.1f, 0.4f, 0.1f, kPi},        // 9
    {"Bip01_L_UpperArm", 9, 0.1f, 0.0f, 0.0f, 0.3f},        // 10
    {"Bip01_L_Forearm", 10, kUpperArm, 0.0f, 0.0f, -0.4f},  // 11
    {"Bip01_L_Hand", 11, kForearm, 0.0f, 0.0f, 0.0f},       // 12
    {"Dummy_spallina_SX", 9, 0.1f, -0.05f, 0.0f, 0.0f},     // 13
    {"Dummy_gomitoSX", 10, kUpperArm, 0.0f, 0.0f, 0.0f},    // 14
    {"Bip01_R_Thigh", 0, 0.12f, 0.0f, 0.0f, -kHalfPi},      // 15
    {"Bip01_R_Calf", 15, kThigh, 0.0f, 0.0f, 0.3f},         // 16
    {"Bip01_R_Foot", 16, kCalf, 0.0f, 0.0f, kHalfPi},       // 17
    {"Bip01_R_Toe0", 17, 0.1f, 0.0f, 0.0f, 0.0f},           // 18
    {"Dummy_ginocchioDX", 15, kThigh, 0.0f, 0.05f, 0.0f},   // 19
    {"Bip01_L_Thigh", 0, -0.12f, 0.0f, 0.0f, -kHalfPi},     // 20
    {"Bip01_L_Calf", 20, kThigh, 0.0f, 0.0f, 0.3f},         // 21
    {"Bip01_L_Foot", 21, kCalf, 0.0f, 0.0f, kHalfPi},       // 22
    {"Bip01_L_Toe0", 22, 0.1f, 0.0f, 0.0f, 0.0f},           // 23
    {"Dummy_ginocchioSX", 20, kThigh, 0.0f, 0.05f, 0.0f},   // 24
    {"RightHandlePos", 0, 0.5f, 0.3f, 0.2f, 0.0f},          // 25
    {"LeftHandlePos", 0, -0.5f, 0.3f, 0.2f, 0.0f},          // 26
    {"RightFootPos", 0, 0.12f, -0.6f, 0.1f, 0.0f},          // 27
    {"LeftFootPos", 0, -0.12f, -0.6f, 0.1f, 0.0f},          // 28
};
constexpr unsigned kSampleBoneCount = sizeof kSampleBones / sizeof kSampleBones[0];

// The caller holds the new node's reference and releases it once a parent has taken the node.
ORV::CObject3d* NewSampleNode(const char* name, const GVector3& at) {
  ORV::CObject3d* node = ORV::CNullObject::Create();
  node->SetName(ORV::TString<char>(name));
  node->SetTranslation(at);
  return node;
}

}  // namespace

// Bones are added to the skeleton in table order, which FillAnimation relies on when it uses the
// same index for its tracks.
ORV::AnimatedLODModel3d* CreateRiderModel(const char* name) {
  auto* model = static_cast<ORV::AnimatedLODModel3d*>(ORV::AnimatedLODModel3d::Create());
  model->SetName(ORV::TString<char>(name));
  ORV::CGrowableArray<ORV::CMesh*> none;
  // The level has no meshes; it is there so that level 0 can take the skeleton. The distance is
  // squared, so 1e6 stands for 1000 units.
  model->AddLODLevelBySquareDistance(none, 1e6f, false);
  ORV::CSkeleton* skeleton = ORV::CSkeletonManager::Create();
  ORV::CBone* bones[kSampleBoneCount] = {};
  for (unsigned i = 0; i < kSampleBoneCount; ++i) {
    const SSampleBone& b = kSampleBones[i];
    bones[i] = static_cast<ORV::CBone*>(ORV::CBone::Create());
    bones[i]->SetName(ORV::TString<char>(b.name));
    ORV::GMatrix local(ORV::IdentityFlag);
    local.BuildRotationOnZAxisRad(b.rz);
    local.SetTranslation(GVector3(b.x, b.y, b.z));
    bones[i]->SetLocalMatrix(local);
    ORV::CObject3d* parent = b.parent < 0 ? static_cast<ORV::CObject3d*>(model) : bones[b.parent];
    parent->AddChild(bones[i]);
    skeleton->AddBone(bones[i]);
    // The model tree and the skeleton hold the bone from here on; the array keeps a plain pointer
    // so that later rows can find their parent.
    bones[i]->Release();
  }
  model->SetSkeleton(0, skeleton, false);
  skeleton->Release();
  return model;
}

ORV::CLODModel3d* CreateHelmet(const char* name) {
  auto* helmet = static_cast<ORV::CLODModel3d*>(ORV::CLODModel3d::Create());
  helmet->SetName(ORV::TString<char>(name));
  auto* visor = static_cast<ORV::CLODModel3d*>(ORV::CLODModel3d::Create());
  visor->SetName(ORV::TString<char>("visor"));
  helmet->AddChild(visor);
  visor->Release();
  return helmet;
}

float Duration(int id) { return id >= 32 && id <= 51 ? 0.5f : 1.0f; }
// The added 1 gives clip 0 a visible turn too: id 0 ends at 0.01 radians, id 11 at 0.12.
float SpineAngle(int id) { return 0.01f * static_cast<float>(id + 1); }

// Inverts SpineAngle for a pose taken part way through a clip. Here t is the fraction played, not
// seconds: angle 0.06 at t 0.5 gives 0.12 in full, which is 12 steps, so id 11. Rounding absorbs
// small interpolation errors, but dividing by a very small t magnifies them.
int IdFromSpineAngle(float angle, float t) {
  // At the start every clip shows the same bind pose, so there is no id to read.
  if (t <= 0.0f) return -1;
  const float full = angle / t;
  const int id = static_cast<int>(std::lround(full / 0.01f)) - 1;
  return id;
}

// Overlays move a few bones only (a hand, the head): their animations carry
// tracks for the spine and the right arm.
bool SampleOverlay(int id) { return id == 8 || id == 9 || id == 21 || id == 29 || id == 30 || (id >= 65 && id <= 67); }

// Gives each target a track of two keys, at time 0 and at the clip's duration. Apart from the
// spine both keys are the bind pose, so those bones hold still, and the spine's angle depends on
// the clip alone.
void FillAnimation(ORV::CAnimation& into, int id, unsigned targets) {
  into.RemoveAllAnimTracks();
  for (unsigned t = 0; t < targets; ++t) {
    // Overlays keep target 1, the spine, and 4 to 6, the right upper arm, forearm and hand.
    // Skipped targets get no track at all, not one that holds the bind pose.
    if (SampleOverlay(id) && t != 1 && (t < 4 || t > 6)) continue;
    auto* track = static_cast<ORV::CAnimTrackQuaternionLinear*>(ORV::CAnimTrackQuaternionLinear::Create());
    // Targets past the end of the table borrow the pelvis row, which keeps the index in range.
    const SSampleBone& b = kSampleBones[t < kSampleBoneCount ? t : 0];
    const GVector3 at(b.x, b.y, b.z);
    ORV::GQuaternion bind;
    bind.BuildRotationRad(GVector3(0, 0, 1), b.rz);
    ORV::GQuaternion turned = bind;
    if (t == 1) turned.BuildRotationRad(GVector3(0, 0, 1), SpineAngle(id));
    const ORV::SQuaternionLinearKeyFrame keys[2] = {{bind, at, 0.0f}, {turned, at, Duration(id)}};
    track->SetKeyFrames(keys, 2);
    into.AddAnimTrack(track, t);
    track->Release();
  }
}

// Without a model or a skeleton the bone count is 0, and the result is an animator with no targets
// bound.
ORV::CAnimator* CreateReferenceAnimator(ORV::AnimatedLODModel3d* model) {
  ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
  ORV::CSkeleton* skeleton = model ? model->GetSkeleton(0) : nullptr;
  const unsigned n = skeleton ? skeleton->GetBonesNumber() : 0;
  // The animator has as many targets as its animations address: one bind
  // pose over all bones raises the count, then goes.
  ORV::CAnimation* bind = ORV::CAnimationManager::Create();
  // Clip 0 is not an overlay, so it has a track for every bone; an overlay's id would leave gaps.
  FillAnimation(*bind, 0, n);
  animator->AddAnimation(bind, 1.0f);
  bind->Release();
  // The targets are bound while the clip is still attached, because its tracks are what raised the
  // target count.
  for (unsigned i = 0; i < n; ++i) animator->SetTarget(i, skeleton->GetBone(i));
  animator->RemoveAllAnimation();
  ORV::CObjectId id;
  id.SetName(ORV::TString<char>("Rider_A"));
  animator->SetId(id);
  return animator;
}

// The order in which the children are added is a contract with BikePart: handlebar, chassis, then
// seat.
ORV::CObject3d* CreateBike(const char* bike) {
  char name[128];
  ORV::CObject3d* root = NewSampleNode(bike, GVector3(0, 0, 0));
  ORV::CObject3d* handlebar = NewSampleNode("handlebar", GVector3(0, 0.9f, 0.5f));
  ORV::CObject3d* chassis = NewSampleNode("chassis", GVector3(0, 0, 0));
  root->AddChild(handlebar);
  root->AddChild(chassis);
  // The seat and the four hand and foot targets carry the bike's name after an @, which tells them
  // apart between bikes. Names longer than 127 characters are cut to fit the buffer.
  std::snprintf(name, sizeof name, "seat@%s", bike);
  ORV::CObject3d* seat = NewSampleNode(name, GVector3(0, 0.0f, -0.1f));
  root->AddChild(seat);
  // The hand targets hang on the handlebar and so follow it when it turns; the foot targets stay
  // with the chassis.
  const struct {
    const char* format;
    ORV::CObject3d* parent;
    GVector3 at;
  } targets[] = {
      {"righthandlepos@%s", handlebar, GVector3(0.35f, 0.3f, 0.1f)},
      {"LeftHandlePos@%s", handlebar, GVector3(-0.35f, 0.3f, 0.1f)},
      {"rightFootpos@%s", chassis, GVector3(0.2f, 0.2f, -0.1f)},
      {"LeftFootPos@%s", chassis, GVector3(-0.2f, 0.2f, -0.1f)},
  };
  for (const auto& t : targets) {
    std::snprintf(name, sizeof name, t.format, bike);
    ORV::CObject3d* node = NewSampleNode(name, t.at);
    t.parent->AddChild(node);
    node->Release();
  }
  seat->Release();
  handlebar->Release();
  chassis->Release();
  return root;
}

// Part 0 or below is the bike itself, 1 the handlebar, 2 the chassis and 3 the seat. Part 4 asks
// for index 3 of three children and gives null, as does a null bike. No reference is added for the
// caller.
ORV::CObject3d* BikePart(ORV::CObject3d* bike, int part) {
  if (!bike || part <= 0) return bike;
  const auto& children = bike->GetChildren();
  return static_cast<unsigned>(part - 1) < children.size() ? children[part - 1] : nullptr;
}

// Returns the text length without the terminator, or 0 if the buffer is missing or too small.
// After a failure the buffer may still hold the beginning of the list, so the result has to be
// checked.
size_t AnimationsXml(char* out, size_t capacity) {
  size_t n = 0;
  bool fits = true;
  auto put = [&](const char* format, auto... args) {
    if (!fits) return;
    const int w = std::snprintf(out + n, capacity - n, format, args...);
    // The return value of snprintf leaves out the terminator, so a piece of 10 characters does not
    // fit in 10 free bytes. The first failure blocks all later pieces, which keeps the text from
    // going on after a gap.
    if (w < 0 || static_cast<size_t>(w) >= capacity - n) {
      fits = false;
      return;
    }
    n += static_cast<size_t>(w);
  };
  if (!out || capacity == 0) return 0;
  put("<?xml version=\"1.0\"?>\n<Animations>\n  <Ver>1</Ver>\n  <Path>Data\\Rider\\</Path>\n");
  put("  <BlendingTimeToDifferentGroup>0.2</BlendingTimeToDifferentGroup>\n");
  for (int id = 0; id <= 71; ++id) {
    if (id == 24 || id == 64) continue;  // ids the rider never plays
    put("  <Anim>\n    <Name>anim_%d</Name>\n    <Filename>anim_%d.anm</Filename>\n    <Id>%d</Id>\n", id, id, id);
    // The same ids as in SampleOverlay; both lists have to change together, or the XML and the
    // tracks disagree.
    const bool overlay = id == 8 || id == 9 || id == 21 || id == 29 || id == 30 || (id >= 65 && id <= 67);
    put("    <SubBoneId>%d</SubBoneId>\n", overlay ? 1 : 0);
    // The per-race picks load on demand; everything else at once.
    const bool picked = id == 22 || id == 23 || (id >= 38 && id <= 43) || (id >= 52 && id <= 59) || id >= 68;
    put("    <Autoload>%d</Autoload>\n    <NumOfLod>1</NumOfLod>\n", picked ? 0 : 1);
    // The first matching branch wins. Ids 52 to 59 match none of the conditions and take the
    // hands-only entry at the end.
    if (id <= 3 || id == 60 || id == 61 || (id >= 8 && id <= 9) || (id >= 18 && id <= 23) || id == 31 ||
        id == 62 || id == 63 || (id >= 65 && id <= 71) || (id >= 25 && id <= 30)) {
      put("    <Constraint>all</Constraint>\n");
    } else if (id == 4 || id == 5) {
      // Putting a foot down: the left foot leaves the peg for the ground.
      put("    <Constraint>NotFootLeft</Constraint>\n");
      put("    <Constraint><Object>FootLeft</Object><Start>Point</Start><End>Ground</End><Height>0.02</Height>"
          "</Constraint>\n");
    } else if (id == 6 || id == 7) {
      // The reverse of clips 4 and 5: the left foot returns from the ground to the peg.
      put("    <Constraint>NotFootLeft</Constraint>\n");
      put("    <Constraint><Object>FootLeft</Object><Start>Ground</Start><End>Point</End><Height>0.02</Height>"
          "</Constraint>\n");
    } else if (id >= 10 && id <= 17) {
      put("    <Constraint>OnlyHands</Constraint>\n");
      put("    <Constraint><Object>OnlyFeet</Object><Start>Ground</Start><End>Ground</End></Constraint>\n");
    } else if (id >= 32 && id <= 51) {
      // These are the ids to which Duration gives half a second. No limb is held to anything, and
      // the clips carry bounding boxes as well.
      put("    <Constraint><Object>all</Object><Start>Free</Start><End>Free</End></Constraint>\n");
      put("    <BB>\n      <NumKeyFrame>6</NumKeyFrame>\n");
      // The top of the box sinks by 0.08 per key, from 0.60 at key 0 to 0.20 at key 5. The six
      // passes must match the NumKeyFrame value written above.
      for (int k = 0; k < 6; ++k)
        put("      <KeyFrame><Num>%d</Num><Min>-0.3, 0, -0.9</Min><Max>0.3, %.2f, 0.9</Max></KeyFrame>\n", k,
            0.6 - 0.08 * k);
      put("    </BB>\n");
    } else {
      put("    <Constraint>OnlyHands</Constraint>\n");
    }
    put("  </Anim>\n");
  }
  put("</Animations>\n");
  return fits ? n : 0;
}

}  // namespace RiderSample
