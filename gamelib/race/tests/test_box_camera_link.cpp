// The box cameras' link to the scene world's animations: the world's
// animation and animator lists reach the cameras' holder when the link is
// set up, are copied again each time a scene's camera is chosen (the scene
// has just loaded its own), and are let go before the world goes.
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/GenericWorld.h"
#include "gamelib/race/CKD_BoxCameraLink.h"

namespace {

ORV::CAnimation* BoxLinkAnimation(ORV::CWorld* world) {
  ORV::CAnimation* animation = ORV::CAnimationManager::Create();
  world->GetAnimationManager().Add(animation);
  return animation;
}

TEST(BoxCameraLinkTest, TheSceneWorldsAnimationsReachTheCamerasAtEachScene) {
  ORV::CWorld* world = ORV::CGenericWorld::Create();
  ASSERT_NE(world, nullptr);
  ORV::CAnimation* walk = BoxLinkAnimation(world);
  ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
  animator->AddAnimation(walk, 1.0f);
  world->GetAnimatorManager().Add(animator);
  const int held = walk->GetRefCounter();
  {
    CKD_BoxCameraLink link;
    link.Init(nullptr, world, "Box", "Paddock_show", "Podium");
    const SKD_BoxSceneHolder& holder = link.GetHolder();
    ASSERT_NE(holder.m_pAnimations, nullptr);
    ASSERT_NE(holder.m_pAnimators, nullptr);
    ASSERT_EQ(holder.m_pAnimations->GetSize(), 1u);
    EXPECT_EQ(holder.m_pAnimations->GetAt(0), walk);
    ASSERT_EQ(holder.m_pAnimators->GetSize(), 1u);
    EXPECT_EQ(holder.m_pAnimators->GetAt(0), animator);
    // The pit box loads its camera's animation, then chooses its camera.
    ORV::CAnimation* box = BoxLinkAnimation(world);
    EXPECT_EQ(holder.m_pAnimations->GetSize(), 1u);
    link.SetScene(1);
    ASSERT_EQ(holder.m_pAnimations->GetSize(), 2u);
    EXPECT_EQ(holder.m_pAnimations->GetAt(1), box);
    // Before the world goes the copies are let go.
    link.SetAnimationWorld(nullptr);
    EXPECT_EQ(holder.m_pAnimations, nullptr);
    EXPECT_EQ(holder.m_pAnimators, nullptr);
    EXPECT_EQ(walk->GetRefCounter(), held);
    link.SetScene(0);  // no world: nothing to copy
    EXPECT_EQ(holder.m_pAnimations, nullptr);
    box->Release();
  }
  EXPECT_EQ(walk->GetRefCounter(), held);
  animator->Release();
  walk->Release();
  world->Release();
}

}  // namespace
