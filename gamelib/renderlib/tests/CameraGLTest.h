// RenderLib::CameraGLTest: the base of the tests that draw a render-library
// object on the headless OpenGL device and read it back. SetUp opens the
// device (skipping when the machine has none), registers the material and
// scene classes, stages the object's effect file and makes a camera over
// the whole view looking as given; TearDown releases camera and device.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/MaterialManager.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/StageShaders.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"

namespace RenderLib {

class CameraGLTest : public ORV::HeadlessGLTest {
 protected:
  CameraGLTest(unsigned width, unsigned height, const char* effect, const ORV::GVector3& eye,
               const ORV::GVector3& at, const ORV::GVector3& up)
      : width_(width), height_(height), effect_(effect), eye_(eye), at_(at), up_(up) {}
  void SetUp() override {
#ifdef RENDERLIB_SOURCE_DIR
    setenv("ORV_SOURCE_DIR", RENDERLIB_SOURCE_DIR, 1);
#endif
    ORV::ResourceCacheTestAccess::Fresh();
    ORV::RegisterMaterialClasses();
    ORV::RegisterSceneClasses();
    std::string reason;
    if (!OpenDevice(width_, height_, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(folder_, {effect_}));
    camera_ = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
    camera_->LookAt(eye_, at_, up_);
    camera_->SetProjPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    camera_->SetViewport(0, 0, width_, height_);
  }
  void TearDown() override {
    if (camera_) camera_->Release();
    CloseDevice();
    ORV::ResourceCacheTestAccess::Fresh();
  }

  ORV::ScratchDataFolder folder_;
  ORV::CCamera* camera_ = nullptr;

 private:
  unsigned width_, height_;
  const char* effect_;
  ORV::GVector3 eye_, at_, up_;
};

}  // namespace RenderLib
