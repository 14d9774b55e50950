// The recording backend, the device core shared with the OpenGL backend,
// shaders' constant tables and the window framework's events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/framework.h"
#include "pl/gfx/recording.h"
#include "pl/gfx/shader.h"
#include "pl/gfx/work_counters.h"

using namespace pl::gfx;
using ::testing::ElementsAre;

namespace {

// Each test gets a fresh device with an 8x4 back buffer. The recorder comes from that device and
// is not released separately, so use it only while d_ is alive.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParams pp;
    pp.backBufferWidth = 8;
    pp.backBufferHeight = 4;
    pp.backBufferFormat = Format::A8R8G8B8;
    // A fatal failure here makes gtest skip the test body, so the tests may use d_ and rec_
    // without checking them.
    ASSERT_EQ(kOk, CreateRecordingDevice(pp, &d_));
    rec_ = d_->GetRecorder();
  }
  void TearDown() override { SafeRelease(d_); }
  // Returns the 32-bit word at (x, y), so the surface must use four bytes per texel. It takes its
  // own lock, which means the caller must not hold one on the same surface. The coordinates are
  // not checked.
  uint32_t Pixel(ISurface* s, uint32_t x, uint32_t y) {
    LockedRect r;
    EXPECT_EQ(kOk, s->LockRect(&r, nullptr, kLockReadOnly));
    uint32_t v;
    // Rows are pitch bytes apart and texels four: with a pitch of 32, pixel (2, 1) starts at byte
    // 40.
    std::memcpy(&v, static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch + x * 4, 4);
    s->UnlockRect();
    return v;
  }
  IDevice* d_ = nullptr;
  IRecorder* rec_ = nullptr;
};

// A resolution read from a damaged settings file must not reach the driver:
// devices refuse back buffers larger than they can hold, with an error.
TEST(DeviceSize, OversizedBackBuffersAreRefused) {
  PresentParams huge;
  // The width is ordinary and the height alone is absurd. The product is about 177 billion pixels,
  // more than 32 bits can hold, so a size check done in 32-bit arithmetic could wrap.
  huge.backBufferWidth = 640;
  huge.backBufferHeight = 276447231;
  IDevice* device = nullptr;
  EXPECT_EQ(kErrInvalidCall, CreateRecordingDevice(huge, &device));
  EXPECT_EQ(device, nullptr);

  PresentParams small;
  small.backBufferWidth = 64;
  small.backBufferHeight = 64;
  ASSERT_EQ(kOk, CreateRecordingDevice(small, &device));
  // Reset takes a pointer to its parameters, so it gets a copy; huge is needed unchanged for the
  // OpenGL check below.
  PresentParams reset = huge;
  EXPECT_EQ(kErrInvalidCall, device->Reset(&reset));
  // A refused Reset must leave the device usable with its old buffers, so the height is still 64.
  ISurface* back = nullptr;
  ASSERT_EQ(kOk, device->GetBackBuffer(0, 0, &back));
  SurfaceDesc desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.height, 64u);
  back->Release();
  SafeRelease(device);

  std::string reason;
  // The small device is created first as a probe. Once it succeeds, a failure with the huge size
  // can be blamed on the size and not on a machine without OpenGL. The recording checks above have
  // run by then, whether or not this skips.
  if (Failed(CreateHeadlessGLDevice(small, &device, &reason))) GTEST_SKIP() << "no headless OpenGL: " << reason;
  SafeRelease(device);
  EXPECT_TRUE(Failed(CreateHeadlessGLDevice(huge, &device, &reason)));
  EXPECT_EQ(device, nullptr);
  EXPECT_NE(reason.find("larger than OpenGL allows"), std::string::npos) << reason;
}

TEST_F(RecordingTest, RecordsStateChangesExactly) {
  // Empties the log, so that the exact list below holds nothing but this test's calls.
  rec_->Clear();
  d_->SetRenderState(RenderState::CullMode, 2);
  d_->SetSamplerState(0, SamplerState::MagFilter, 2);
  d_->SetTexture(1, nullptr);
  Viewport v{1, 2, 3, 4, 0.0f, 0.5f};
  d_->SetViewport(&v);
  Rect r{0, 0, 512, 256};
  d_->SetScissorRect(&r);
  d_->BeginScene();
  d_->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
  d_->EndScene();
  uint32_t value = 0;
  d_->GetRenderState(RenderState::CullMode, &value);  // getters are not recorded
  EXPECT_EQ(2u, value);
  // ElementsAre checks order and count, so an entry for the getter after EndScene would fail here.
  // Enum values are logged as numbers (CullMode is 22, MagFilter is 5) and the clear colour as
  // hexadecimal.
  EXPECT_THAT(rec_->Calls(), ElementsAre("SetRenderState(22,2)", "SetSamplerState(0,5,2)", "SetTexture(1,null)",
                                         "SetViewport(1,2,3,4,0,0.5)", "SetScissorRect(0,0,512,256)", "BeginScene()",
                                         "Clear(0,1,0xFF102030,1,0)", "EndScene()"));
  EXPECT_THAT(rec_->CallsStartingWith("SetRender"), ElementsAre("SetRenderState(22,2)"));
}

TEST_F(RecordingTest, InjectedFailuresChangeNothing) {
  rec_->Clear();
  // Arms a single failure by method name. The next SetRenderState returns this code and leaves the
  // state alone, and the one after it works normally.
  rec_->FailCall("SetRenderState", kErrInvalidCall);
  EXPECT_EQ(kErrInvalidCall, d_->SetRenderState(RenderState::CullMode, 1));
  uint32_t v;
  d_->GetRenderState(RenderState::CullMode, &v);
  EXPECT_EQ(3u, v);  // the default, counter-clockwise culling
  EXPECT_EQ(kOk, d_->SetRenderState(RenderState::CullMode, 1));  // only the next call failed
  // Both attempts are logged. The failed one carries its result code after an equals sign, while a
  // successful call has no suffix.
  EXPECT_THAT(rec_->Calls(), ElementsAre("SetRenderState(22,1)=0x8876086C", "SetRenderState(22,1)"));
}

TEST_F(RecordingTest, RefusesWhatTheDeviceRefuses) {
  // Target 0 must always be set, while the further slots may be emptied with null.
  EXPECT_EQ(kErrInvalidCall, d_->SetRenderTarget(0, nullptr));
  EXPECT_EQ(kOk, d_->SetRenderTarget(1, nullptr));
  ITexture* plain = nullptr;
  // Usage 0 leaves out the render-target flag, which is what makes SetRenderTarget refuse this
  // texture's surface.
  ASSERT_EQ(kOk, d_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &plain));
  ISurface* s = nullptr;
  plain->GetSurfaceLevel(0, &s);
  EXPECT_EQ(kErrInvalidCall, d_->SetRenderTarget(0, s));  // not a render target
  s->Release();
  plain->Release();
  // The first BeginScene opens the scene and returns kOk, so the second one is evaluated and must
  // be refused. If the first failed, the expression would yield kOk and the check would fail too.
  // One scene is open afterwards, hence one EndScene that works and one that does not.
  EXPECT_EQ(kErrInvalidCall, d_->BeginScene() == kOk ? d_->BeginScene() : kOk);
  d_->EndScene();
  EXPECT_EQ(kErrInvalidCall, d_->EndScene());
  // Depth and stencil clears need a depth buffer with those bits.
  ISurface* d24x8 = nullptr;
  // D24X8 has depth bits but no stencil bits, so the depth clear passes and the stencil clear is
  // refused. With no depth buffer bound, the depth clear is refused as well.
  ASSERT_EQ(kOk, d_->CreateDepthStencilSurface(8, 4, Format::D24X8, 0, 0, false, &d24x8));
  d_->SetDepthStencilSurface(d24x8);
  EXPECT_EQ(kOk, d_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0));
  EXPECT_EQ(kErrInvalidCall, d_->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0));
  d_->SetDepthStencilSurface(nullptr);
  EXPECT_EQ(kErrInvalidCall, d_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0));
  d24x8->Release();
}

TEST_F(RecordingTest, ARenderTargetSetsViewportAndScissorToItsSize) {
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, d_->CreateTexture(512, 256, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &t));
  ISurface* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  // The test never sets a viewport or scissor itself; both have to follow from binding the 512x256
  // surface to target 0. The scissor starts at the origin, so its right and bottom edges equal the
  // size.
  ASSERT_EQ(kOk, d_->SetRenderTarget(0, s));
  Viewport v;
  Rect r;
  d_->GetViewport(&v);
  d_->GetScissorRect(&r);
  EXPECT_EQ(512u, v.width);
  EXPECT_EQ(256u, v.height);
  EXPECT_EQ(512, r.right);
  EXPECT_EQ(256, r.bottom);
  s->Release();
  t->Release();
}

TEST_F(RecordingTest, ClearFillsTheViewportOfEveryBoundTarget) {
  ISurface* bb = nullptr;
  d_->GetBackBuffer(0, 0, &bb);
  // Paints the whole back buffer black first, so that texels the second clear must not touch have
  // a known value.
  d_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  // Starting at (2, 1) with size 3x2, the viewport covers x 2 to 4 and y 1 to 2. So (4, 2) is its
  // last texel, (5, 2) lies just right of it and (2, 3) just below.
  Viewport v{2, 1, 3, 2, 0, 1};
  d_->SetViewport(&v);
  d_->Clear(0, nullptr, kClearTarget, 0x80FF8040u, 1.0f, 0);
  EXPECT_EQ(0x80FF8040u, Pixel(bb, 2, 1));
  EXPECT_EQ(0x80FF8040u, Pixel(bb, 4, 2));
  EXPECT_EQ(0xFF000000u, Pixel(bb, 5, 2));
  EXPECT_EQ(0xFF000000u, Pixel(bb, 2, 3));
  // The depth buffer holds D24S8 words.
  d_->Clear(0, nullptr, kClearZBuffer | kClearStencil, 0, 1.0f, 7);
  ISurface* depth = nullptr;
  d_->GetDepthStencilSurface(&depth);
  // Depth 1.0 fills the upper 24 bits with ones and stencil 7 goes in the low byte. The texel must
  // lie inside the viewport set above, because that limits this clear too.
  EXPECT_EQ(0xFFFFFF07u, Pixel(depth, 3, 1));
  depth->Release();
  bb->Release();
}

TEST_F(RecordingTest, TexturesKeepTheirLevelsInMemory) {
  ITexture* t = nullptr;
  // A level count of 0 asks for the full chain. The larger side decides its length: 256, 128 and
  // so on down to 1 makes nine levels.
  ASSERT_EQ(kOk, d_->CreateTexture(256, 64, 0, 0, Format::A8R8G8B8, Pool::Managed, &t));
  EXPECT_EQ(9u, t->GetLevelCount());
  SurfaceDesc desc;
  t->GetLevelDesc(3, &desc);
  EXPECT_EQ(32u, desc.width);
  EXPECT_EQ(8u, desc.height);
  // Each side stops at 1: the height of 64 reaches 1 at level 6 and stays there while the width
  // goes on shrinking to level 8. Level 9 is therefore the first index refused.
  t->GetLevelDesc(8, &desc);
  EXPECT_EQ(1u, desc.width);
  EXPECT_EQ(1u, desc.height);
  EXPECT_EQ(kErrInvalidCall, t->GetLevelDesc(9, &desc));
  // Surfaces share the texture's count.
  ISurface* s = nullptr;
  t->GetSurfaceLevel(1, &s);
  EXPECT_EQ(t, s->GetContainer());
  // One reference is from creation, one from the surface and one from this AddRef. GetContainer
  // adds none, or the count would be 4.
  EXPECT_EQ(3u, t->AddRef());
  t->Release();
  LockedRect r;
  ASSERT_EQ(kOk, s->LockRect(&r, nullptr, 0));
  EXPECT_EQ(128 * 4, r.pitch);
  // The refused lock must leave r as it was, because the next line writes through it.
  EXPECT_EQ(kErrInvalidCall, s->LockRect(&r, nullptr, 0));  // already locked
  static_cast<uint32_t*>(r.bits)[0] = 0x11223344u;
  s->UnlockRect();
  // Right and bottom are exclusive, so this locks the single texel (1, 1). The pitch is still that
  // of the whole level, 512 bytes.
  Rect part{1, 1, 2, 2};
  ASSERT_EQ(kOk, t->LockRect(1, &r, &part, kLockReadOnly));
  EXPECT_EQ(static_cast<uint8_t*>(r.bits) - 128 * 4 - 4, static_cast<uint8_t*>(r.bits) - r.pitch - 4);
  // Pixel locks the same level next, and a second lock would be refused while this one is held.
  t->UnlockRect(1);
  EXPECT_EQ(0x11223344u, Pixel(s, 0, 0));
  // Level 1 is 128 texels wide, so a right edge of 129 is one too many.
  Rect outside{0, 0, 129, 1};
  EXPECT_EQ(kErrInvalidCall, s->LockRect(&r, &outside, 0));
  s->Release();
  t->Release();
}

TEST_F(RecordingTest, GeneratesMipLevelsByBoxFiltering) {
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, d_->CreateTexture(2, 2, 0, kUsageAutoGenMipMap, Format::A8R8G8B8, Pool::Managed, &t));
  LockedRect r;
  t->LockRect(0, &r, nullptr, 0);
  // Both rows are black then white. The average of 0, 255, 0 and 255 is 127.5, which rounds up to
  // 0x80 in each colour channel, while alpha stays 0xFF.
  uint32_t texels[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  // The rows are copied one by one, stepping by pitch, since a row in memory may be longer than
  // its 8 bytes of texels.
  std::memcpy(r.bits, texels, 8);
  std::memcpy(static_cast<uint8_t*>(r.bits) + r.pitch, texels + 2, 8);
  t->UnlockRect(0);
  t->GenerateMipSubLevels();
  ISurface* s = nullptr;
  t->GetSurfaceLevel(1, &s);
  EXPECT_EQ(0xFF808080u, Pixel(s, 0, 0));
  s->Release();
  t->Release();
}

TEST_F(RecordingTest, CubeAndVolumeTextures) {
  ICubeTexture* c = nullptr;
  ASSERT_EQ(kOk, d_->CreateCubeTexture(16, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &c));
  ISurface* face = nullptr;
  ASSERT_EQ(kOk, c->GetCubeMapSurface(CubeFace::NegativeZ, 0, &face));
  EXPECT_EQ(kOk, d_->SetRenderTarget(0, face));
  // Faces are numbered 0 to 5, so 6 is the first bad value. The refused call must not overwrite
  // face, which is used and released below.
  EXPECT_EQ(kErrInvalidCall, c->GetCubeMapSurface(static_cast<CubeFace>(6), 0, &face));
  d_->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0);
  // This is the last texel of the 16x16 face. It shows that binding the face widened the viewport
  // from the 8x4 back buffer, as the clear would otherwise miss it.
  EXPECT_EQ(0xFF00FF00u, Pixel(face, 15, 15));
  face->Release();
  c->Release();

  IVolumeTexture* v = nullptr;
  ASSERT_EQ(kOk, d_->CreateVolumeTexture(4, 4, 2, 0, 0, Format::L8, Pool::Managed, &v));
  // The largest side sets the number of levels here too: 4, 2, 1 gives three, although the depth
  // is only 2.
  EXPECT_EQ(3u, v->GetLevelCount());
  LockedBox box;
  ASSERT_EQ(kOk, v->LockBox(0, &box, nullptr, 0));
  // L8 takes one byte per texel, so a row is 4 bytes and a slice of four rows is 16.
  EXPECT_EQ(4, box.rowPitch);
  EXPECT_EQ(16, box.slicePitch);
  v->UnlockBox(0);
  v->Release();
}

TEST_F(RecordingTest, UserMemoryDrawsLeaveStreamZeroEmpty) {
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0}, kDeclEnd};
  IVertexDeclaration* decl = nullptr;
  ASSERT_EQ(kOk, d_->CreateVertexDeclaration(el, &decl));
  IVertexBuffer* vb = nullptr;
  ASSERT_EQ(kOk, d_->CreateVertexBuffer(36, 0, 0, Pool::Managed, &vb));
  // Something must be bound to stream 0 beforehand, or finding it empty after the draw would prove
  // nothing.
  d_->SetStreamSource(0, vb, 0, 12);
  float tri[9] = {};
  EXPECT_EQ(kErrInvalidCall, d_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12));  // no declaration yet
  d_->SetVertexDeclaration(decl);
  EXPECT_EQ(kOk, d_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12));
  IVertexBuffer* bound = nullptr;
  uint32_t offset, stride;
  d_->GetStreamSource(0, &bound, &offset, &stride);
  EXPECT_EQ(nullptr, bound);
  // Duplicate semantics are refused.
  const VertexElement dup[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
                               {1, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0}, kDeclEnd};
  IVertexDeclaration* bad = nullptr;
  // The two elements sit in different streams but share usage Position and index 0. The refusal
  // thus depends on the semantic and not on where the data comes from.
  EXPECT_EQ(kErrInvalidCall, d_->CreateVertexDeclaration(dup, &bad));
  vb->Release();
  decl->Release();
}

// A draw counts as a state change when what the fragment stage draws with
// differs from the draw before; what only the vertex stage reads (its
// constants, the geometry) is no change.
TEST_F(RecordingTest, StateChangesCountWhatTheFragmentStageSees) {
  const char* vsSource = "uniform mat4 matWVP;\nin vec3 POSITION;\nvoid VS() { gl_Position = vec4(POSITION, 1.0) * matWVP; }\n";
  // This shader reads tint and texture 0, and psOther reads only tint. The last steps of the table
  // depend on that difference.
  const char* psSource = "uniform vec4 tint;\nuniform sampler2D tex;\nvoid PS() { pl_FragColor = tint * texture(tex, vec2(0.5)); }\n";
  const char* psOther = "uniform vec4 tint;\nvoid PS() { pl_FragColor = tint; }\n";
  IVertexShader* vs = nullptr;
  IPixelShader* ps[2] = {};
  // Pass 0 compiles the vertex shader; passes 1 and 2 fill ps[0] and ps[1].
  for (int i = 0; i < 3; ++i) {
    const char* src = i == 0 ? vsSource : i == 1 ? psSource : psOther;
    IBlob* code = nullptr;
    ASSERT_EQ(kOk, CompileShader(src, std::strlen(src), i == 0 ? "VS" : "PS", i == 0 ? "vs_2_0" : "ps_2_0", 0, &code,
                                 nullptr, nullptr));
    if (i == 0)
      ASSERT_EQ(kOk, d_->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs));
    else
      ASSERT_EQ(kOk, d_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &ps[i - 1]));
    code->Release();
  }
  ITexture* tex[2] = {};
  for (ITexture*& t : tex) ASSERT_EQ(kOk, d_->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0}, kDeclEnd};
  IVertexDeclaration* decl = nullptr;
  ASSERT_EQ(kOk, d_->CreateVertexDeclaration(el, &decl));
  d_->SetVertexDeclaration(decl);
  d_->SetVertexShader(vs);
  d_->SetPixelShader(ps[0]);
  d_->SetTexture(0, tex[0]);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  d_->SetPixelShaderConstantF(0, red, 1);
  float tri[9] = {};
  d_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12);  // the first draw is a change

  // The steps run in order and each starts from the state the previous ones left, so reordering
  // them changes the expected counts. The same colour counts 0 only because red is still set, and
  // the last step counts 0 only because ps[1] has replaced the shader that reads texture 0.
  struct Step {
    const char* what;
    std::function<void()> change;
    uint64_t counted;
  } steps[] = {
      {"nothing", [] {}, 0},
      {"a vertex-shader constant", [&] { d_->SetVertexShaderConstantF(0, green, 1); }, 0},
      {"the same colour again", [&] { d_->SetPixelShaderConstantF(0, red, 1); }, 0},
      {"a pixel-shader constant", [&] { d_->SetPixelShaderConstantF(0, green, 1); }, 1},
      {"a texture", [&] { d_->SetTexture(0, tex[1]); }, 1},
      {"a sampler state", [&] { d_->SetSamplerState(0, SamplerState::MagFilter, 2); }, 1},
      {"blending", [&] { d_->SetRenderState(RenderState::AlphaBlendEnable, 1); }, 1},
      {"the cull mode (not a fragment state)", [&] { d_->SetRenderState(RenderState::CullMode, 1); }, 0},
      {"a texture the pixel shader does not read", [&] { d_->SetTexture(3, tex[0]); }, 0},
      {"the pixel shader", [&] { d_->SetPixelShader(ps[1]); }, 1},
      {"a texture the new pixel shader does not read", [&] { d_->SetTexture(0, tex[0]); }, 0},
  };
  for (const Step& step : steps) {
    WorkCounters before, after;
    // The counters keep running across steps, so each step is judged by the difference between two
    // readings.
    GetWorkCounters(d_, &before);
    step.change();
    d_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12);
    d_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12);  // the same again: no change
    GetWorkCounters(d_, &after);
    EXPECT_EQ(step.counted, after.stateChanges - before.stateChanges) << step.what;
  }
  decl->Release();
  for (ITexture* t : tex) t->Release();
  for (IPixelShader* p : ps) p->Release();
  vs->Release();
}

TEST_F(RecordingTest, ColourFillAndCopiesConvertBetweenFormats) {
  // The fills are chosen to survive the narrower formats: 0x88442211 keeps one digit per channel
  // in A4R4G4B4, and repeating each digit restores it. Channels a format lacks are filled in on
  // the copy. R16F stores red alone and its green and blue read back as full, turning red into
  // white, while A8 reads back with black colour channels.
  struct Case {
    Format format;
    Color fill;
    uint32_t readBack;  // as A8R8G8B8 after a copy
  } cases[] = {
      {Format::R5G6B5, 0xFFFF0000u, 0xFFFF0000u},   {Format::A1R5G5B5, 0x00FFFFFFu, 0x00FFFFFFu},
      {Format::A4R4G4B4, 0x88442211u, 0x88442211u}, {Format::L8, 0xFF808080u, 0xFF808080u},
      {Format::A8, 0x40000000u, 0x40000000u},       {Format::R16F, 0xFFFF0000u, 0xFFFFFFFFu},
      {Format::A2R10G10B10, 0xFF00FF00u, 0xFF00FF00u},
  };
  ISurface* out = nullptr;
  ASSERT_EQ(kOk, d_->CreateOffscreenPlainSurface(4, 4, Format::A8R8G8B8, Pool::SystemMem, &out));
  for (const Case& c : cases) {
    ISurface* s = nullptr;
    ASSERT_EQ(kOk, d_->CreateOffscreenPlainSurface(4, 4, c.format, Pool::SystemMem, &s));
    ASSERT_EQ(kOk, d_->ColorFill(s, nullptr, c.fill));
    // Source and destination are both 4x4, so the copy changes the format and nothing else.
    // Reading goes through out because Pixel needs 32-bit texels, which s may not have.
    ASSERT_EQ(kOk, d_->StretchRect(s, nullptr, out, nullptr, TextureFilter::None));
    EXPECT_EQ(c.readBack, Pixel(out, 2, 2)) << static_cast<int>(c.format);
    s->Release();
  }
  out->Release();
}

TEST_F(RecordingTest, ResetResizesTheImplicitBuffersInPlace) {
  // This reference is held across Reset on purpose. The same object must come back with the new
  // size, so pointers taken earlier stay valid.
  ISurface* bb = nullptr;
  d_->GetBackBuffer(0, 0, &bb);
  d_->SetRenderState(RenderState::CullMode, 1);
  PresentParams pp;
  pp.backBufferWidth = 32;
  pp.backBufferHeight = 16;
  ASSERT_EQ(kOk, d_->Reset(&pp));
  SurfaceDesc desc;
  bb->GetDesc(&desc);
  EXPECT_EQ(32u, desc.width);
  ISurface* bb2 = nullptr;
  d_->GetBackBuffer(0, 0, &bb2);
  EXPECT_EQ(bb, bb2);
  uint32_t v;
  d_->GetRenderState(RenderState::CullMode, &v);
  // Reset also puts render states back to their defaults: the 1 set above becomes 3 again.
  EXPECT_EQ(3u, v);
  bb2->Release();
  bb->Release();
}

TEST(RecordingLifetime, ResourcesMayOutliveTheirDevice) {
  IDevice* d = nullptr;
  ASSERT_EQ(kOk, CreateRecordingDevice(PresentParams{}, &d));
  ITexture* t = nullptr;
  d->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t);
  ISurface* bb = nullptr;
  d->GetBackBuffer(0, 0, &bb);
  d->SetTexture(0, t);
  // The returned count covers the device's own references only. It reaches 0 although t and bb are
  // still held, and the texture can still be locked afterwards.
  EXPECT_EQ(0u, d->Release());
  LockedRect r;
  EXPECT_EQ(kOk, t->LockRect(0, &r, nullptr, 0));
  t->UnlockRect(0);
  t->Release();
  bb->Release();  // the last object frees the device
}

// ---------------------------------------------------------------- shaders
TEST(ShaderCompile, ConstantsTakeRegistersInDeclarationOrder) {
  const char* src = R"(#version 330
// uniform float commentedOut;
uniform mat4 matWVP;
uniform vec4 ColorModulation = vec4(1.0, 1.0, 1.0, 1.0);
uniform float weights[3];
uniform bool bTextureEnable = false;
uniform sampler2D TextureSampler;
uniform samplerCube Env;
in vec3 POSITION;
void Default_VS() { gl_Position = vec4(POSITION, 1.0) * matWVP; }
)";
  IBlob* code = nullptr;
  IConstantTable* table = nullptr;
  ASSERT_EQ(kOk, CompileShader(src, std::strlen(src), "Default_VS", "vs_2_0", 0, &code, nullptr, &table));
  // The uniform in the comment line and the vertex input do not count, which leaves four value
  // constants and two samplers.
  EXPECT_EQ(6u, table->GetConstantCount());
  ConstantDesc d;
  // Value constants are packed in order: the matrix takes registers 0 to 3, ColorModulation 4, the
  // three weights one register each from 5 to 7, and the bool a whole float register, 8. Samplers
  // are numbered separately from 0.
  struct Expect {
    const char* name;
    RegisterSet set;
    uint32_t index, count;
  } expect[] = {{"matWVP", RegisterSet::Float4, 0, 4},          {"ColorModulation", RegisterSet::Float4, 4, 1},
                {"weights", RegisterSet::Float4, 5, 3},         {"bTextureEnable", RegisterSet::Float4, 8, 1},
                {"TextureSampler", RegisterSet::Sampler, 0, 1}, {"Env", RegisterSet::Sampler, 1, 1}};
  for (const Expect& e : expect) {
    ConstantHandle h = table->GetConstantByName(e.name);
    // Handle 0 means the name was not found, as the check for commentedOut below relies on.
    ASSERT_NE(0u, h) << e.name;
    table->GetConstantDesc(h, &d);
    EXPECT_EQ(e.set, d.registerSet) << e.name;
    EXPECT_EQ(e.index, d.registerIndex) << e.name;
    EXPECT_EQ(e.count, d.registerCount) << e.name;
  }
  EXPECT_EQ(0u, table->GetConstantByName("commentedOut"));
  EXPECT_EQ(1, table->GetSamplerIndex(table->GetConstantByName("Env")));

  IDevice* dev = nullptr;
  ASSERT_EQ(kOk, CreateRecordingDevice(PresentParams{}, &dev));
  Matrix m = IdentityMatrix();
  m.m[3][0] = 5.0f;  // translation row
  // Rows go to consecutive registers without transposing, so m[3][0] arrives as the first
  // component of register 3.
  table->SetMatrix(dev, table->GetConstantByName("matWVP"), m);
  table->SetBool(dev, table->GetConstantByName("bTextureEnable"), true);
  float regs[9][4];
  dev->GetVertexShaderConstantF(0, &regs[0][0], 9);
  EXPECT_EQ(5.0f, regs[3][0]);
  EXPECT_EQ(1.0f, regs[8][0]);
  // Restores the declared initial values. A constant without one is zeroed, so the matrix does not
  // return to identity and the 5.0 in register 3 becomes 0.
  table->SetDefaults(dev);
  dev->GetVertexShaderConstantF(0, &regs[0][0], 9);
  EXPECT_EQ(1.0f, regs[4][3]);  // ColorModulation's initial value
  EXPECT_EQ(0.0f, regs[8][0]);
  EXPECT_EQ(0.0f, regs[3][0]);
  IVertexShader* vs = nullptr;
  EXPECT_EQ(kOk, dev->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs));
  SafeRelease(vs);
  IPixelShader* ps = nullptr;
  // The compiled code carries its stage, so a vertex shader's blob is refused as a pixel shader. A
  // blob cut to 10 bytes is refused too.
  EXPECT_EQ(kErrInvalidCall, dev->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &ps));
  EXPECT_EQ(kErrInvalidCall, dev->CreateVertexShader(code->GetBufferPointer(), 10, &vs));
  EXPECT_EQ(nullptr, vs);
  dev->Release();
  table->Release();
  code->Release();
}

TEST(ShaderCompile, MissingEntryPointFailsWithAMessage) {
  const char* src = "void other() {}";
  IBlob *code = nullptr, *errors = nullptr;
  EXPECT_EQ(kErrFail, CompileShader(src, std::strlen(src), "PS_Modulate", "ps_2_0", 0, &code, &errors, nullptr));
  ASSERT_NE(nullptr, errors);
  // The error blob is read as a C string and has to name the entry point that was missing.
  EXPECT_NE(nullptr, std::strstr(static_cast<const char*>(errors->GetBufferPointer()), "PS_Modulate"));
  EXPECT_EQ(nullptr, code);
  errors->Release();
  // The entry point exists this time; the uniform block is what makes the compile fail. Passing no
  // error pointer must work on failure too.
  const char* block = "uniform Block { vec4 a; }; void main2() {}";
  EXPECT_EQ(kErrFail, CompileShader(block, std::strlen(block), "main2", "ps_2_0", 0, &code, nullptr, nullptr));
}

// A source compiled again, or one that differs from an earlier one in a
// single character, gets exactly its own constants, entry points and
// errors, whatever was compiled before it.
TEST(ShaderCompile, EachSourceKeepsItsOwnConstantsAndErrorsWhenCompiledAgain) {
  // Neighbouring cases differ by as little as one character at equal length, such as w[3] and
  // w[4], or share their source and differ in the entry point. A result reused on a loose match
  // would show up as a wrong count.
  struct Case {
    const char* source;
    const char* entry;
    uint32_t constants;       // 0: the compile fails
    uint32_t lastRegisters;   // the last constant's register count
  } cases[] = {
      {"uniform vec4 w[3]; void VS() {}", "VS", 1, 3},
      {"uniform vec4 w[4]; void VS() {}", "VS", 1, 4},
      {"uniform vec4 w[4]; uniform mat4 m; void VS() {}", "VS", 2, 4},
      {"uniform vec4 w[4]; void VS() {}", "PS", 0, 0},
      {"uniform vec4 w[4]; void VT() {}", "VS", 0, 0},
      {"uniform vec4 w[0]; void VS() {}", "VS", 0, 0},
      {"uniform vec4 w[3]; void VS() {} void PS() {}", "PS", 1, 3},
  };
  // The second round compiles every source again after all the others have been seen, when a
  // mixed-up stored result would surface.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.source) + " / " + c.entry);
      IBlob *code = nullptr, *errors = nullptr;
      IConstantTable* table = nullptr;
      // The target is vs_3_0 for every case, including those whose entry is PS: the function's
      // name does not decide the stage.
      Result r = CompileShader(c.source, std::strlen(c.source), c.entry, "vs_3_0", 0, &code, &errors, &table);
      if (c.constants == 0) {
        EXPECT_EQ(kErrFail, r);
        ASSERT_NE(nullptr, errors);
        EXPECT_NE(0u, std::strlen(static_cast<const char*>(errors->GetBufferPointer())));
        errors->Release();
        continue;
      }
      ASSERT_EQ(kOk, r);
      ASSERT_EQ(c.constants, table->GetConstantCount());
      ConstantDesc d;
      // Constants are indexed from 0 in declaration order, so count - 1 is the last one. In the
      // third case that is the mat4 with 4 registers.
      table->GetConstantDesc(table->GetConstant(c.constants - 1), &d);
      EXPECT_EQ(c.lastRegisters, d.registerCount);
      // The code blob reads back to the same constants.
      IConstantTable* again = nullptr;
      // This table is built from the code's bytes alone, so the constants must be stored inside
      // the blob.
      ASSERT_EQ(kOk, GetShaderConstantTable(code->GetBufferPointer(), code->GetBufferSize(), &again));
      EXPECT_EQ(c.constants, again->GetConstantCount());
      again->Release();
      table->Release();
      code->Release();
    }
}

// ---------------------------------------------------------------- framework
std::vector<std::string>* g_events;
// The callbacks are plain functions and are registered with a null user pointer, so they reach the
// test's list through g_events. It must point to a live vector before the device is created.
Result OnCreated(IDevice*, const SurfaceDesc* d, void*) {
  g_events->push_back("created " + std::to_string(d->width) + "x" + std::to_string(d->height));
  return kOk;
}
Result OnReset(IDevice*, const SurfaceDesc* d, void*) {
  g_events->push_back("reset " + std::to_string(d->width) + "x" + std::to_string(d->height));
  return kOk;
}
void OnLost(void*) { g_events->push_back("lost"); }
void OnDestroyed(void*) { g_events->push_back("destroyed"); }

TEST(FrameworkEvents, ReachTheCallbacksInOrder) {
  // Declared before fw and so destroyed after it, which keeps g_events valid for events sent while
  // the framework is being torn down.
  std::vector<std::string> events;
  g_events = &events;
  Framework fw;
  fw.SetBackend(FrameworkBackend::Recording);
  fw.SetDeviceCreatedCallback(OnCreated, nullptr);
  fw.SetDeviceResetCallback(OnReset, nullptr);
  fw.SetDeviceLostCallback(OnLost, nullptr);
  fw.SetDeviceDestroyedCallback(OnDestroyed, nullptr);
  DeviceSettings s;
  s.width = 64;
  s.height = 48;
  ASSERT_EQ(kOk, fw.CreateDevice(s));
  // With an unchanged size the check returns false and must send no events.
  EXPECT_FALSE(fw.CheckForWindowSizeChange());
  fw.SetClientSize(80, 60);
  EXPECT_TRUE(fw.CheckForWindowSizeChange());
  // Zero for both sizes keeps the current 80x60, yet still runs a full lost and reset pair.
  EXPECT_EQ(kOk, fw.ResetDevice(0, 0));
  fw.Shutdown();
  EXPECT_EQ(nullptr, fw.GetDevice());
  // CreateDevice sends both created and reset. The size change and the explicit reset each add
  // lost and reset 80x60, and Shutdown sends lost before destroyed.
  EXPECT_THAT(events, ElementsAre("created 64x48", "reset 64x48", "lost", "reset 80x60", "lost", "reset 80x60",
                                  "lost", "destroyed"));
}

}  // namespace
