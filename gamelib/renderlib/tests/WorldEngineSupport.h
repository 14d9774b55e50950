// A headless engine on the recording device (or, with framework_.headlessGL
// set before SetUp, on headless OpenGL) with a render-library world
// made from a pipeline text, for the world, section and scene tests. Sync
// runs one engine synchronisation (the commands queued so far).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "engine/render/MaterialManager.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/tests/FakeFramework.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "libs/xmllib/tests/XmlTestUtil.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Registry.h"

namespace RenderLib {

// Targets that only give the viewport and note what the scenes ask.
class NotingTargets : public RenderTargetInterface {
 public:
  void SetCurrentBuffer(uint32_t index) override { current = index; }
  void GetTargets(const RenderTargetRequest&, SectionTargetSet&) override {}
  const Viewport* GetViewport() override { return &viewport; }
  void RequestClear() override {}
  ORV::ITexture* GetTexture(int32_t id) override {
    auto found = textures.find(id);
    return found == textures.end() ? nullptr : found->second;
  }
  void BindTargets(const SectionTargetSet&, ORV::CRenderDeviceTargetContext&) override { ++binds; }
  Viewport viewport{0, 0, 64, 48, 0.0f, 1.0f};
  std::map<int32_t, ORV::ITexture*> textures;  // by target number, not held
  uint32_t current = 99;
  unsigned binds = 0;
};

class WorldEngineTest : public ::testing::Test {
 protected:
  // A derived fixture may set more of params_ in its constructor.
  WorldEngineTest() : framework_(&log_) { std::memset(&params_, 0, sizeof params_); }
  void SetUp() override {
    ORV::CEngine::ResetCallbacks();
    ORV::RegisterSceneClasses();
    ORV::RegisterMaterialClasses();
    RegisterModuleClasses();
    dir_ = xmltest::ScratchDir("rl_sections");
    engine_ = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
    engine_->SetFramework(&framework_);
    params_.width = 64;
    params_.height = 48;
    ASSERT_EQ(ORV::eEngineResult_Success, engine_->Initialize(&params_));
    if (framework_.headlessGL) {
      if (engine_->InitRenderDevice(&params_) != ORV::eEngineResult_Success)
        GTEST_SKIP() << "no headless OpenGL: " << framework_.deviceError;
    } else {
      ASSERT_EQ(ORV::eEngineResult_Success, engine_->InitRenderDevice(&params_));
    }
  }
  void TearDown() override {
    if (world_) {
      world_->Terminate();
      Sync();
      Sync();
      world_->Release();
    }
    ORV::GMemDelete(ORV::gmem, engine_);
    ORV::CEngine::ResetCallbacks();
    std::filesystem::remove_all(dir_);
  }
  void Sync() { engine_->GetThreadManager().SynchronizeMT(); }
  // A world of the pipeline text with the environment text (may be empty),
  // its sections in place.
  void Start(const std::string& pipeline, const std::string& environment = "", const char* envName = "ring_env.xml") {
    const std::string pipe = xmltest::MakeCache(dir_, "pipe.xml", pipeline);
    const std::string env = environment.empty() ? "" : xmltest::MakeCache(dir_, envName, environment);
    auto create = ORV::TRegistry<ORV::CWorld>::GetInstance()->GetCreateFunc(ClassId::Base3dWorld);
    ASSERT_NE(nullptr, create);
    world_ = static_cast<Base3dWorld*>(create());
    world_->SetSchedulerEnabled(false);
    world_->SetEngine(engine_, &targets_);
    ASSERT_TRUE(world_->InitFromXML(ORV::TString<char>(pipe.c_str()), ORV::TString<char>(env.c_str())));
    Sync();
  }
  CWorldRenderSection* Section(const char* name) { return world_->FindRenderSection(ORV::Hash64(name)); }
  void EnableAll() {
    int32_t all = 3;
    world_->SetEnabledAll(all);
    Sync();
  }

  rt_test::EventLog log_;
  rt_test::FakeFramework framework_;
  ORV::CEngine* engine_ = nullptr;
  ORV::SEngineParams params_;
  NotingTargets targets_;
  std::filesystem::path dir_;
  Base3dWorld* world_ = nullptr;
};

}  // namespace RenderLib
