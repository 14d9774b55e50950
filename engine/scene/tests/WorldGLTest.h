// ORV::WorldGLTest: the base of the tests that draw a world on the headless
// OpenGL device and read it back. SetUp opens the device (skipping when the
// machine has none), registers the archive and scene classes a world text
// builds with, and stages the effect files given; TearDown releases the
// world (world_), the device's lights and the device.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/StageShaders.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/World.h"
#include "orv/TypeRegistry.h"

namespace ORV {

class WorldGLTest : public HeadlessGLTest {
 protected:
  WorldGLTest(unsigned width, unsigned height, std::initializer_list<const char*> effects)
      : width_(width), height_(height), effects_(effects) {}
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    std::string reason;
    if (!OpenDevice(width_, height_, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    RegisterCoreArchiveTypes();
    RegisterBufferArchiveTypes();
    RegisterMaterialArchiveTypes();
    RegisterSceneArchiveTypes();
    RegisterSceneClasses();
    ASSERT_NO_FATAL_FAILURE(effect_test::StageShaders(folder_, effects_));
  }
  void TearDown() override {
    ReleaseWorld();
    if (device_) device_->SetLightsNum(0);
    CloseDevice();
    ResourceCacheTestAccess::Fresh();
  }
  void ReleaseWorld() {
    if (!world_) return;
    world_->SetCurrentCamera(nullptr);
    world_->Release();
    world_ = nullptr;
  }

  ScratchDataFolder folder_;
  CWorld* world_ = nullptr;

 private:
  unsigned width_, height_;
  std::vector<const char*> effects_;
};

}  // namespace ORV
