// The heat-distortion section on the recording device: what it needs to
// start, the emitter lists swapped at every synchronisation, its switching
// by content, and the time that stands still while paused.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "gamelib/renderlib/HeatDistortionRenderSection.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"
#include "orv/Memory.h"

namespace RenderLib {
namespace {

class HeatSectionTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    CopyEffect("HEATDISTORTION", "Media/Shaders/HEATDISTORTION.FXOBJ");
    heat_ = ORV::GMemNew<HeatDistortionRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  }
  void TearDown() override {
    heat_->Release();
    SectionObjectsTest::TearDown();
  }
  // The section as the world would run it: update on, synchronised.
  void Sync() {
    heat_->SetFlags(heat_->GetFlags() | 1u);
    heat_->Synchronize();
  }
  HeatDistortionRenderSection* heat_ = nullptr;
};

TEST_F(HeatSectionTest, StartsWithMaterialAndQuadButWaitsForItsTextures) {
  ASSERT_EQ(1, heat_->Init(device_, nullptr, nullptr));
  ASSERT_NE(nullptr, heat_->GetMaterial());
  EXPECT_TRUE(heat_->AreTexturesMissing());  // no world to take them from
  heat_->AddEmitter({0, 1, 2, 0.5f, 1, 1});
  Sync();
  EXPECT_EQ(1u, heat_->GetFlags()) << "emitters but no textures: update only";
  EXPECT_EQ(1u, heat_->GetReadEmitters().size());
}

TEST_F(HeatSectionTest, EmitterListsSwapAndEmptyFramesSwitchDrawingOff) {
  ASSERT_EQ(1, heat_->Init(device_, nullptr, nullptr));
  heat_->AddEmitter({0, 0, 0, 1, 1, 1});
  heat_->AddEmitter({1, 0, 0, 1, 1, 1});
  Sync();
  EXPECT_EQ(2u, heat_->GetReadEmitters().size());
  Sync();  // nothing added this frame
  EXPECT_TRUE(heat_->GetReadEmitters().empty());
  heat_->SetFlags(0);
  heat_->Synchronize();
  EXPECT_EQ(0u, heat_->GetFlags()) << "update off: off";
}

TEST_F(HeatSectionTest, WithoutItsEffectItRefusesToStart) {
  std::remove("Media/Shaders/HEATDISTORTION.FXOBJ");
  ORV::ResourceCacheTestAccess::Fresh();
  EXPECT_EQ(-1, heat_->Init(device_, nullptr, nullptr));
}

TEST_F(HeatSectionTest, NothingIsDrawnWithoutEmittersOrTextures) {
  ASSERT_EQ(1, heat_->Init(device_, nullptr, nullptr));
  heat_->SetFlags(0xFF);
  rec_->Clear();
  heat_->Render(device_, nullptr, nullptr, 0.0f, 1.0f);
  heat_->AddEmitter({0, 0, 0, 1, 1, 1});
  Sync();
  heat_->SetFlags(0xFF);
  heat_->Render(device_, nullptr, nullptr, 0.0f, 1.0f);  // textures still missing
  EXPECT_TRUE(rec_->CallsStartingWith("Draw").empty());
  EXPECT_FLOAT_EQ(0.0f, heat_->GetTime());
}

}  // namespace
}  // namespace RenderLib
