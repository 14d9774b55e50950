// The render side's per-frame work figures on the recording device: work
// goes to the innermost open section, what runs outside every section to
// "other", and the per-frame lines average over the frames between two
// snapshots. The recording device counts no fragments; on the headless
// OpenGL device the sampled frames also give the drawing thread's time,
// all of it shared out among the sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/FrameWorkStats.h"
#include "pl/gfx/device.h"

namespace ORV {
namespace {

// Three packed floats, matching the single Float3 element the fixture declares. Its size is the
// stride of every draw.
struct Vertex {
  float x, y, z;
};

class FrameWorkStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    // A viewport of 100 x 50 makes a full-screen quad count as 5000 pixels.
    pp.backBufferWidth = 100;
    pp.backBufferHeight = 50;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &device_));
    const pl::gfx::VertexElement elements[] = {
        {0, 0, pl::gfx::DeclType::Float3, pl::gfx::DeclMethod::Default, pl::gfx::DeclUsage::Position, 0},
        pl::gfx::kDeclEnd};
    ASSERT_EQ(pl::gfx::kOk, device_->CreateVertexDeclaration(elements, &decl_));
    device_->SetVertexDeclaration(decl_);
    // The statistics are one shared object that outlives each test. It is switched on here and off
    // again in TearDown, before the device goes.
    CFrameWorkStats::Instance().Enable(1);
  }
  void TearDown() override {
    CFrameWorkStats::Instance().Enable(0);
    pl::gfx::SafeRelease(decl_);
    pl::gfx::SafeRelease(device_);
  }
  void Quad() { device_->DrawPrimitiveUP(pl::gfx::PrimitiveType::TriangleStrip, 2, quad_, sizeof(Vertex)); }
  // The vertices are all zero. The triangles count as primitives but cover nothing, so a mesh is
  // never taken for a viewport-wide quad.
  void Mesh(uint32_t triangles) {
    std::vector<Vertex> v(triangles * 3);
    device_->DrawPrimitiveUP(pl::gfx::PrimitiveType::TriangleList, triangles, v.data(), sizeof(Vertex));
  }
  // The result points into the snapshot and is good only as long as that lives. An unknown name
  // gives null.
  static const CFrameWorkStats::SSection* Find(const CFrameWorkStats::SSnapshot& s, const std::string& name) {
    for (const auto& section : s.sections)
      if (section.name == name) return &section;
    return nullptr;
  }

  pl::gfx::IDevice* device_ = nullptr;
  pl::gfx::IVertexDeclaration* decl_ = nullptr;
  // In strip order: top left, top right, bottom left, bottom right, so two triangles fill the
  // whole viewport.
  Vertex quad_[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
};

TEST_F(FrameWorkStatsTest, WorkGoesToTheInnermostOpenSection) {
  CFrameWorkStats& stats = CFrameWorkStats::Instance();
  // The totals carry on from test to test, so only the difference between two snapshots says
  // anything.
  const CFrameWorkStats::SSnapshot before = stats.Snapshot();
  for (int frame = 0; frame < 2; ++frame) {
    stats.BeginFrame(device_);
    Mesh(7);  // outside every section
    stats.EnterSection(device_, "testworld");
    device_->Clear(0, nullptr, pl::gfx::kClearTarget, 0, 1.0f, 0);
    stats.EnterSection(device_, "testworld/bloom");
    Quad();  // a full-screen pass of 100 x 50: a viewport-wide quad
    stats.LeaveSection(device_);
    // Drawn after the nested section was left, so it belongs to "testworld" again.
    Mesh(3);
    stats.LeaveSection(device_);
    stats.EndFrame(device_);
  }
  const CFrameWorkStats::SSnapshot after = stats.Snapshot();
  // One frame has 3 draws and 7 + 2 + 3 = 12 primitives; two frames give 6 and 24.
  EXPECT_EQ(2u, after.frames - before.frames);
  EXPECT_EQ(6u, after.total.draws - before.total.draws);
  EXPECT_EQ(24u, after.total.primitives - before.total.primitives);
  EXPECT_FALSE(after.fragmentsCounted);

  const CFrameWorkStats::SSection* world = Find(after, "testworld");
  const CFrameWorkStats::SSection* bloom = Find(after, "testworld/bloom");
  ASSERT_TRUE(world && bloom);
  EXPECT_EQ("other", after.sections.back().name);
  // Read as absolute figures, without taking off the earlier snapshot. This works only while no
  // other test in the program counts work under these section names.
  EXPECT_EQ(2u, bloom->work.wideQuads);
  EXPECT_EQ(2u * 100u * 50u, bloom->work.wideQuadPixels);
  EXPECT_EQ(4u, bloom->work.primitives);
  EXPECT_EQ(6u, world->work.primitives);  // the world's own mesh, not the nested pass
  EXPECT_EQ(2u, world->work.clears);
  EXPECT_EQ(0u, world->work.wideQuads);

  const std::vector<std::string> lines = CFrameWorkStats::PerFrameLines(before, after);
  ASSERT_GE(lines.size(), 4u);
  // The averages are the differences divided by 2 frames: 6 draws become 3.0, and 10000 pixels
  // become 5000. A dash stands for fragments, which this device doesn't count.
  EXPECT_EQ(
      "frame: draws 3.0, state changes 0.0, primitives 12, target switches 0.0, clears 1.0, viewport-wide quads 1.00, "
      "their pixels 5000, "
      "fragments -",
      lines[0]);
  bool otherSeen = false;
  // rfind with position 0 can match only at the start, so this looks for a line beginning with the
  // text. Mesh(7) is the one draw outside the sections.
  for (const std::string& line : lines)
    otherSeen = otherSeen || line.rfind("other: draws 1.0, state changes 0.0, primitives 7,", 0) == 0;
  EXPECT_TRUE(otherSeen);
}

TEST_F(FrameWorkStatsTest, NothingIsCountedWhileOffOutsideAFrameOrWithoutItsDevice) {
  CFrameWorkStats& stats = CFrameWorkStats::Instance();
  const CFrameWorkStats::SSnapshot before = stats.Snapshot();
  stats.EnterSection(device_, "testworld");  // no frame begun: ignored
  Quad();
  stats.LeaveSection(device_);
  stats.BeginFrame(device_);  // a frame whose device went away is left out
  Quad();
  // The frame began with a device and ends without one, so its draw is thrown away and the frame
  // is not counted.
  stats.EndFrame(nullptr);
  stats.Enable(0);
  stats.BeginFrame(device_);
  Quad();
  stats.EndFrame(device_);
  const CFrameWorkStats::SSnapshot after = stats.Snapshot();
  EXPECT_EQ(before.frames, after.frames);
  EXPECT_EQ(before.total.draws, after.total.draws);
  // With no frame between the snapshots there is nothing to average over, so no lines are given.
  EXPECT_TRUE(CFrameWorkStats::PerFrameLines(before, after).empty());
}

TEST(FrameWorkStatsGL, TheSampledFramesTimeIsSharedOutAmongTheSections) {
  pl::gfx::PresentParams pp;
  pp.backBufferWidth = 256;
  pp.backBufferHeight = 256;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* device = nullptr;
  std::string reason;
  if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &device, &reason)))
    GTEST_SKIP() << "no headless OpenGL: " << reason;
  CFrameWorkStats& stats = CFrameWorkStats::Instance();
  stats.Enable(2);  // every other frame sampled
  const CFrameWorkStats::SSnapshot before = stats.Snapshot();
  for (int frame = 0; frame < 4; ++frame) {
    stats.BeginFrame(device);
    device->BeginScene();
    stats.EnterSection(device, "gltest/clears");
    // The colour changes with i, from 0xFF000000 to 0xFF000013, so no clear repeats the one before
    // it.
    for (int i = 0; i < 20; ++i) device->Clear(0, nullptr, pl::gfx::kClearTarget, 0xFF000000u + i, 1.0f, 0);
    stats.LeaveSection(device);
    // Outside the section, so that "other" gets a share of the time as well.
    device->Clear(0, nullptr, pl::gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
    device->EndScene();
    stats.EndFrame(device);
  }
  const CFrameWorkStats::SSnapshot after = stats.Snapshot();
  // Switched off before the skip below can leave the test, as no fixture does it here.
  stats.Enable(0);
  if (!after.fragmentsCounted) {
    // GTEST_SKIP returns at once, so the device has to be released first.
    pl::gfx::SafeRelease(device);
    GTEST_SKIP() << "the driver counts no fragments";
  }
  // Four frames with every other one sampled give two.
  EXPECT_EQ(2u, after.sampledFrames - before.sampledFrames);
  uint64_t sections = 0;
  for (const CFrameWorkStats::SSection& section : after.sections) {
    // Stays 0 for a section the earlier snapshot didn't have yet; all its time is then new.
    uint64_t then = 0;
    for (const CFrameWorkStats::SSection& old : before.sections)
      if (old.name == section.name) then = old.sampledCpuNs;
    sections += section.sampledCpuNs - then;
  }
  EXPECT_GT(after.sampledCpuNs, before.sampledCpuNs);
  // Exact equality, not a tolerance: the shares are whole nanoseconds, and those of all sections,
  // "other" included, must add up to the total.
  EXPECT_EQ(after.sampledCpuNs - before.sampledCpuNs, sections) << "no time lost or counted twice";
  const std::vector<std::string> lines = CFrameWorkStats::PerFrameLines(before, after);
  ASSERT_FALSE(lines.empty());
  // Looks for " ms" behind the thread's label. Without the label the inner find gives npos, the
  // outer search then starts past the end and fails too, so one check covers both.
  for (const std::string& line : lines)
    EXPECT_NE(std::string::npos, line.find(" ms", line.find(", drawing thread "))) << line;
  pl::gfx::SafeRelease(device);
}

}  // namespace
}  // namespace ORV
