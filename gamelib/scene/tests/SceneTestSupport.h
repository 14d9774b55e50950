// Shared by the scene tests: a world made in code (null objects, models,
// animators and animations by name), XML scene files converted to their
// binary caches in a scratch folder the fixture owns.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "libs/xmllib/XmlToBml.h"

class SceneWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    world_ = ORV::CGenericWorld::Create();
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbscene.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (world_) world_->Release();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ORV::CObject3d* Add(uint32_t classId, const char* name, ORV::CObject3d* parent = nullptr, float x = 0.0f) {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(classId);
    o->SetName(ORV::TString<char>(name));
    o->SetTranslation(ORV::GVector3(x, 0, 0));
    world_->GetObjects3dManager().Add(o);
    if (parent) parent->AddChild(o);
    o->Release();
    return o;
  }
  ORV::CObject3d* Null(const char* name, ORV::CObject3d* parent = nullptr, float x = 0.0f) {
    return Add(ORV::ClassId::CNullObject, name, parent, x);
  }
  ORV::CObject3d* Model(const char* name) { return Add(ORV::ClassId::CLODModel3d, name); }
  // An animation of the world over `targets` targets, one second long.
  void Animation(const char* name, unsigned targets) {
    ORV::CAnimation* a = ORV::CAnimationManager::Create();
    RiderSample::FillAnimation(*a, 0, targets);
    a->SetName(ORV::TString<char>(name));
    world_->GetAnimationManager().Add(a);
    a->Release();
  }
  // A world animator over the objects, in order.
  void Animator(const char* name, const std::vector<ORV::CObject3d*>& targets) {
    ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
    ORV::CAnimation* pose = ORV::CAnimationManager::Create();
    RiderSample::FillAnimation(*pose, 0, static_cast<unsigned>(targets.size()));
    animator->AddAnimation(pose, 1.0f);
    pose->Release();
    for (unsigned i = 0; i < targets.size(); ++i) animator->SetTarget(i, targets[i]);
    animator->RemoveAllAnimation();
    ORV::CObjectId id;
    id.SetName(ORV::TString<char>(name));
    animator->SetId(id);
    world_->GetAnimatorManager().Add(animator);
    animator->Release();
  }
  // name.xml with its binary cache; answers the XML path.
  std::string WriteScene(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name + ".xml";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>" << body << "</Root>\n";
    std::string why;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;
    return path;
  }

  ORV::CWorld* world_ = nullptr;
  std::string dir_;
};
