// A small scene animation made with the engine's animation classes for the
// animated-camera tests: dummies "AtoB@<scene>" (x 0 to 10 over 0..1 s) and
// "BtoC@<scene>" (x 10 to 20 over 1..2 s) moved by one animator playing the
// animation "CamAnim@<scene>", and the node graph that walks them.
#pragma once

#include <string>

#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/GQuaternion.h"

namespace cameratest {

// Keeps the engine objects alive for a test and releases them itself; tests may use the public
// pointers but must not release them. The scene name has to be the one later given to the graph
// loader, which forms the same names: "CamAnim" and "Box" give "CamAnim@Box".
class AnimatedScene {
 public:
  explicit AnimatedScene(const std::string& scene) {
    ORV::RegisterSceneClasses();
    animation = ORV::CAnimationManager::Create();
    animation->SetName(ORV::TString<char>(("CamAnim@" + scene).c_str()));
    // The slides meet at time 1 and x 10, so node B is both the end of the first link and the
    // start of the second.
    AddSlide(0, 0.0f, 0.0f, 1.0f, 10.0f);
    AddSlide(1, 1.0f, 10.0f, 2.0f, 20.0f);
    animator = ORV::CAnimatorManager::Create();
    animator->AddAnimation(animation, 1.0f);
    const char* names[2] = {"AtoB@", "BtoC@"};
    for (int i = 0; i < 2; ++i) {
      dummies[i] = ORV::CNullObject::Create();
      dummies[i]->SetName(ORV::TString<char>((names[i] + scene).c_str()));
      // The target number must equal the one given to AddSlide, or a dummy would follow the other
      // track.
      animator->SetTarget(static_cast<unsigned>(i), dummies[i]);
    }
    animations.Add(animation);
    animators.Add(animator);
    camera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  }
  ~AnimatedScene() {
    // Binding makes the camera a child of a dummy, so it is detached before either is released.
    // The managers are emptied before the fixture drops its own references.
    if (camera->GetParent()) camera->GetParent()->RemoveChild(camera);
    camera->Release();
    animations.RemoveAll();
    animators.RemoveAll();
    animator->Release();
    animation->Release();
    for (ORV::CObject3d* d : dummies) d->Release();
  }
  // A copy would release the same raw pointers a second time.
  AnimatedScene(const AnimatedScene&) = delete;
  AnimatedScene& operator=(const AnimatedScene&) = delete;

  // B has no field of view of its own, C sits inside a group, and no link joins C to A; the tests
  // rely on all three.
  static std::string Graph() {
    return R"(<Graph SceneName="CamAnim" GlobalDegFocal="50">
  <Nodes DefaultNode="A"><A DegFocal="40" TargetDist="2"/><B/><Group><C DegFocal="70"/></Group></Nodes>
  <Animations><AtoB From="A" To="B"/><BtoC From="B" To="C" SpeedFactor="2"/></Animations>
</Graph>)";
  }

  ORV::CAnimation* animation = nullptr;
  ORV::CAnimator* animator = nullptr;
  ORV::CObject3d* dummies[2] = {};
  ORV::CCamera* camera = nullptr;
  ORV::CAnimationManager animations;
  ORV::CAnimatorManager animators;

 private:
  // Two keys with the identity rotation make a straight move along x: the first slide is at x 5 at
  // time 0.5.
  void AddSlide(unsigned target, float t0, float x0, float t1, float x1) {
    auto* track = static_cast<ORV::CAnimTrackQuaternionLinear*>(ORV::CAnimTrackQuaternionLinear::Create());
    const ORV::SQuaternionLinearKeyFrame keys[2] = {{ORV::GQuaternion(0, 0, 0, 1), ORV::GVector3(x0, 0, 0), t0},
                                                    {ORV::GQuaternion(0, 0, 0, 1), ORV::GVector3(x1, 0, 0), t1}};
    track->SetKeyFrames(keys, 2);
    animation->AddAnimTrack(track, target);
    // Gives up the creating reference once the animation has been handed the track.
    track->Release();
  }
};

}  // namespace cameratest
