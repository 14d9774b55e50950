// The race's drawn aids on a fixture spline drawn through the recording
// device: the ribbon's window of strips around the focus sample and the
// sector lines across the track.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/worlds/CKD_DrawableLine.h"
#include "gamelib/racerender/worlds/CKD_DrawableSpline.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

using ORV::GVector3;
using RaceAidDrawing::SDraw;

// The window is 512 pairs beginning 256 before the focus, wrapped by the pair count. Focus 100 of
// 2001 starts at 100 - 256 + 2001 = 1845; 156 pairs reach the end and the other 356 restart at 0.
// Focus 5000 wraps to 998 first, so its window starts at 742.
TEST(RibbonWindowTest, StripsStayInsideTheRibbon) {
  const struct Case {
    int32_t focus, pairs;
    // Pair p owns vertices 2p and 2p + 1, and a strip of n pairs makes 2n - 2 triangles, so 156
    // pairs give 310.
    std::vector<std::pair<uint32_t, uint32_t>> draws;  // first vertex, triangles
  } cases[] = {
      // Pairs 1845..2000, then 0..355.
      {100, 2001, {{2 * 1845, 2 * 156 - 2}, {0, 2 * 356 - 2}}},
      {1000, 2001, {{2 * 744, 2 * 512 - 2}}},
      // Pairs 1644..2000, then 0..154.
      {1900, 2001, {{2 * 1644, 2 * 357 - 2}, {0, 2 * 155 - 2}}},
      {256, 512, {{0, 2 * 512 - 2}}},
      // Shorter than the window: every pair once.
      {30, 100, {{0, 2 * 100 - 2}}},
      {5000, 2001, {{2 * 742, 2 * 512 - 2}}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    // Two entries are enough, because a window no longer than the ribbon can cross its end just
    // once.
    SDraw out[2];
    const unsigned n = ORV::CKD_DrawableSpline::WindowDraws(c.focus, c.pairs, out);
    // Fatal on purpose: the loop below indexes c.draws by n, which would overrun on a larger
    // count.
    ASSERT_EQ(c.draws.size(), n) << c.focus << "/" << c.pairs;
    for (unsigned i = 0; i < n; ++i) {
      EXPECT_EQ(c.draws[i].first, out[i].first) << c.focus << "/" << c.pairs;
      EXPECT_EQ(c.draws[i].second, out[i].primitives) << c.focus << "/" << c.pairs;
      // Never past the ribbon's 2 x pairs vertices.
      EXPECT_LE(out[i].first + out[i].primitives + 2, 2u * static_cast<uint32_t>(c.pairs));
    }
  }
}

class RaceAidsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    // A fatal failure here skips the test body but still runs TearDown, which is why the pointers
    // below start as null.
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    device_ = new ORV::CRenderDevice;
    device_->SetNativeDevice(native_);
    rec_ = native_->GetRecorder();
    ORV::RegisterSceneClasses();
    // An open straight spline along +x: sample i at x = i, 5 m of room on
    // either side.
    std::vector<CKD_SplineInfo> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) {
      samples[i].m_vPos = GVector3(static_cast<float>(i), 0.0f, 0.0f);
      // Counts down from 39 at the first sample to 0 at the last, matching the length of 39 given
      // to Assign.
      samples[i].m_fDistanceToEnd = static_cast<float>(kSamples - 1 - i);
      samples[i].m_fRoomSide = samples[i].m_fRoomOther = 5.0f;
    }
    ASSERT_TRUE(spline_.Assign(samples.data(), kSamples, static_cast<float>(kSamples - 1), false));
  }
  void TearDown() override {
    // The render device was given native_, so it goes before the native reference is released.
    delete device_;
    pl::gfx::SafeRelease(native_);
  }
  // Filters by prefix, so other recorded calls don't disturb the comparisons.
  std::vector<std::string> Draws() const { return rec_->CallsStartingWith("DrawPrimitive("); }
  template <class T>
  T* Make() {
    return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__);
  }
  void Render(const ORV::CObject3d& o) {
    // Drops earlier calls, so Draws() reports this render alone.
    rec_->Clear();
    ORV::CRenderDeviceStateContext context(device_);
    o.Render(context, nullptr, 0);
  }

  static constexpr int kSamples = 40;
  pl::gfx::IDevice* native_ = nullptr;
  pl::gfx::IRecorder* rec_ = nullptr;
  ORV::CRenderDevice* device_ = nullptr;
  CKD_SampledSpline spline_;
};

TEST_F(RaceAidsTest, TheRibbonClosesOnItselfAndDrawsAroundTheFocus) {
  ORV::CKD_DrawableSpline* ribbon = Make<ORV::CKD_DrawableSpline>();
  ASSERT_NE(nullptr, ribbon);
  ribbon->SetFocus(-1);  // before the ribbon exists: no effect
  EXPECT_FALSE(ribbon->IsRibbonHidden());
  Render(*ribbon);
  EXPECT_TRUE(Draws().empty());

  ASSERT_TRUE(ribbon->Build(spline_, 0x80FFFFFFu, 2.0f, 0.1f));
  // The 40 samples give 41 pairs: the last repeats the first, closing the ribbon although the
  // spline is open.
  EXPECT_EQ(kSamples + 1, ribbon->GetPairCount());
  ORV::IVertexBuffer* vb = ribbon->GetVertexBuffer();
  ASSERT_NE(nullptr, vb->Lock(ORV::BUFFERLOCK_READONLY));
  float x, y, z, lx, ly, lz;
  vb->GetXYZ(1, x, y, z);
  // Vertex 81 is the second of pair 40, the counterpart of vertex 1 in pair 0, so both must
  // coincide.
  vb->GetXYZ(2 * kSamples + 1, lx, ly, lz);
  vb->Unlock();
  EXPECT_FLOAT_EQ(0.1f, y);
  EXPECT_FLOAT_EQ(1.0f, std::fabs(z));  // half the width off the line
  EXPECT_FLOAT_EQ(x, lx);
  EXPECT_FLOAT_EQ(z, lz);

  ribbon->SetFocus(10);
  Render(*ribbon);
  // All 41 pairs fit in the window, so whatever the focus there is one draw from vertex 0 with 2 *
  // 41 - 2 = 80 triangles.
  EXPECT_EQ((std::vector<std::string>{"DrawPrimitive(5,0," + std::to_string(2 * (kSamples + 1) - 2) + ")"}), Draws());
  // Once the ribbon is built, a negative focus hides it and nothing is drawn.
  ribbon->SetFocus(-1);
  Render(*ribbon);
  EXPECT_TRUE(Draws().empty());
  ribbon->Release();
}

TEST_F(RaceAidsTest, SectorLinesSpanTheTrackAndStopBeyondItsEnd) {
  EXPECT_FLOAT_EQ(static_cast<float>(kSamples - 1), ORV::CKD_DrawableLine::RealEndDistance(spline_));
  ORV::CKD_DrawableLine::SBar bar;
  ASSERT_TRUE(ORV::CKD_DrawableLine::BarAt(spline_, 3.5f, 1.0f, 0.05f, bar));
  for (const GVector3& c : {bar.rightBack, bar.rightFront, bar.leftBack, bar.leftFront}) {
    // The bar is 1 m deep and centred on 3.5, so its corners lie at x 3 and 4; the extra 0.0001
    // absorbs rounding.
    EXPECT_NEAR(3.5f, c.x, 0.5001f);
    EXPECT_FLOAT_EQ(0.1f, c.y);
    EXPECT_FLOAT_EQ(5.0f, std::fabs(c.z));
  }
  EXPECT_FLOAT_EQ(1.0f, std::fabs(bar.rightFront.x - bar.rightBack.x));
  // Left and right corners lie on opposite sides of the line, which the absolute values above
  // can't show.
  EXPECT_FLOAT_EQ(-bar.leftBack.z, bar.rightBack.z);

  const struct Case {
    std::vector<float> distances;
    int32_t bars;
  } cases[] = {
      {{5.0f, 12.0f, 20.0f}, 3},
      {{5.0f, 12.0f, 60.0f, 70.0f}, 2},  // 60 m is past the end: the lines stop there
      {{100.0f}, 0},
  };
  for (const Case& c : cases) {
    ORV::CKD_DrawableLine* line = Make<ORV::CKD_DrawableLine>();
    ASSERT_NE(nullptr, line);
    // Build returns the number of bars made, stopping at the first distance beyond the spline's 39
    // m.
    EXPECT_EQ(c.bars, line->Build(1.0f, 0.05f, c.distances.data(), static_cast<int32_t>(c.distances.size()),
                                  0x78C8C8C8u, spline_));
    Render(*line);
    // Each bar is two triangles, so three bars draw 6 in a single call; with no bars there must be
    // no call at all.
    const std::vector<std::string> want =
        c.bars ? std::vector<std::string>{"DrawPrimitive(4,0," + std::to_string(2 * c.bars) + ")"}
               : std::vector<std::string>{};
    EXPECT_EQ(want, Draws()) << c.bars;
    line->Release();
  }
}

TEST_F(RaceAidsTest, TheRaceMakesTheRibbonAndTintsItThroughItsGraphics) {
  CKD_GraphicsManager manager;
  IKD_RaceGraphics& graphics = manager;
  graphics.SetSplineColour(0xFF00FF40u);  // no ribbon yet: nothing to tint
  ASSERT_TRUE(graphics.CreateDrawSpline(spline_, 0x80FFFFFFu, 2.0f, 0.1f));
  ORV::CKD_DrawableSpline* ribbon = manager.GetDrawSpline();
  ASSERT_NE(nullptr, ribbon);
  EXPECT_EQ(0x80FFFFFFu, ribbon->GetColour());
  graphics.SetSplineColour(0xC8FF2000u);
  EXPECT_EQ(0xC8FF2000u, ribbon->GetColour());
  // A frame without a focused bike on the line hides the ribbon.
  ribbon->SetFocus(10);
  // Confirms the ribbon is showing beforehand, so the hidden state below comes from the manager's
  // frame.
  EXPECT_FALSE(ribbon->IsRibbonHidden());
  // An index of -1 names no vehicle, leaving Update without a bike to centre the ribbon on.
  manager.SetFocusVehicle(-1);
  manager.Update(0.016f, 0.016f, false);
  EXPECT_TRUE(ribbon->IsRibbonHidden());
}

}  // namespace
