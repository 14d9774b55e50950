// The OpenGL backend, headless on whatever EGL offers (llvmpipe in CI).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/sprite.h"
#include "pl/gfx/work_counters.h"
#include "pl/gfx/shader.h"

using namespace pl::gfx;

namespace {

// Multiplies the position as a row vector, so the matrix is applied in row-vector order. Bind
// loads the identity, which means the tests give their vertices directly in clip space, with w
// fixed at 1. CompileShader finds the function by the name MainVS.
const char* kVs = R"(
in vec3 POSITION;
in vec4 COLOR0;
in vec2 TEXCOORD0;
uniform mat4 matWVP;
out vec4 vColor;
out vec2 vUv;
void MainVS() {
  gl_Position = vec4(POSITION, 1.0) * matWVP;
  vColor = COLOR0;
  vUv = TEXCOORD0;
}
)";
// Tests choose between plain vertex colour and texture times vertex colour through useTexture.
// Bind does not touch that constant: a test that samples sets it to true itself, and the
// plain-colour tests count on it still being false.
const char* kPs = R"(
in vec4 vColor;
in vec2 vUv;
uniform bool useTexture;
uniform sampler2D tex;
void MainPS() {
  pl_FragColor = useTexture ? texture(tex, vUv) * vColor : vColor;
}
)";

// The byte layout has to agree with the elements array in SetUp: position at 0, colour at 12,
// texture coordinates at 16, 24 bytes in total. Draw calls pass sizeof(Vertex) as the stride, so a
// new or moved field needs the offsets there changed too. The colour word is 0xAARRGGBB.
struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

// Gives each test its own 64 x 64 device, a compiled shader pair and a vertex declaration.
// googletest builds a new fixture object per test, so render states, bindings and shader constants
// left behind by one test do not reach the next. A test typically clears, calls Bind, overrides
// the states it is about, draws, and compares pixels from ReadBack.
class GLDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    pp.backBufferFormat = Format::A8R8G8B8;
    std::string reason;
    // A machine without a usable GL skips rather than fails. The skip returns from SetUp and the
    // test body does not run, but TearDown still does, with the pointers below at their initial
    // null.
    if (Failed(CreateHeadlessGLDevice(pp, &device_, &reason))) GTEST_SKIP() << "no headless OpenGL: " << reason;
    IBlob *code = nullptr, *errors = nullptr;
    ASSERT_EQ(kOk, CompileShader(kVs, std::strlen(kVs), "MainVS", "vs_2_0", 0, &code, &errors, &vsTable_));
    ASSERT_EQ(kOk, device_->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs_));
    // The blob is needed only until the shader object exists, and the same variable then receives
    // the pixel shader's code, so it has to be released before the second compile.
    code->Release();
    ASSERT_EQ(kOk, CompileShader(kPs, std::strlen(kPs), "MainPS", "ps_2_0", 0, &code, &errors, &psTable_));
    ASSERT_EQ(kOk, device_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &ps_));
    code->Release();
    // Each entry gives stream, byte offset, type, method, usage and usage index. The offsets
    // mirror Vertex: three floats take bytes 0 to 11, the packed colour 12 to 15, and the two
    // texture coordinates start at 16.
    const VertexElement elements[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
                                      {0, 12, DeclType::Color, DeclMethod::Default, DeclUsage::Color, 0},
                                      {0, 16, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                                      kDeclEnd};
    ASSERT_EQ(kOk, device_->CreateVertexDeclaration(elements, &decl_));
  }
  // Runs after skipped and failed set-ups too. The device goes last because the other objects were
  // made for use with it.
  void TearDown() override {
    SafeRelease(decl_);
    SafeRelease(vs_);
    SafeRelease(ps_);
    SafeRelease(vsTable_);
    SafeRelease(psTable_);
    SafeRelease(device_);
  }
  // Sets the state shared by the drawing tests: shaders, declaration, identity transform, no
  // culling and no depth test. It overwrites CullMode, ZEnable and the pixel shader, so a test
  // that wants other values must set them after this call. Blending, write mask, alpha test,
  // textures and useTexture are left as they are.
  void Bind() {
    device_->SetVertexShader(vs_);
    device_->SetPixelShader(ps_);
    device_->SetVertexDeclaration(decl_);
    vsTable_->SetMatrix(device_, vsTable_->GetConstantByName("matWVP"), IdentityMatrix());
    device_->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(Cull::None));
    device_->SetRenderState(RenderState::ZEnable, 0);
  }
  // Reads the back buffer as A8R8G8B8 words, rows top first.
  std::vector<uint32_t> ReadBack(ISurface* target = nullptr) {
    ISurface* s = target;
    // GetBackBuffer hands out a reference that this function must release below. A surface passed
    // in stays the caller's and is not released here.
    if (!s) device_->GetBackBuffer(0, 0, &s);
    SurfaceDesc d;
    s->GetDesc(&d);
    LockedRect r;
    std::vector<uint32_t> px(static_cast<size_t>(d.width) * d.height);
    EXPECT_EQ(kOk, s->LockRect(&r, nullptr, kLockReadOnly));
    // Copies row by row because the surface's pitch may be larger than width * 4. The result is
    // tightly packed, so pixel (x, y) is px[y * width + x].
    for (uint32_t y = 0; y < d.height; ++y)
      std::memcpy(&px[y * d.width], static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch, d.width * 4);
    s->UnlockRect();
    if (!target) s->Release();
    return px;
  }

  // These start as null so that TearDown has defined values to look at when SetUp stops early.
  IDevice* device_ = nullptr;
  IVertexShader* vs_ = nullptr;
  IPixelShader* ps_ = nullptr;
  IConstantTable* vsTable_ = nullptr;
  IConstantTable* psTable_ = nullptr;
  IVertexDeclaration* decl_ = nullptr;
};

TEST_F(GLDeviceTest, ClearsAndDrawsAColouredTriangle) {
  ASSERT_EQ(kOk, device_->BeginScene());
  ASSERT_EQ(kOk, device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FFu, 1.0f, 0));
  Bind();
  // Left half of the target, apex at the top: x from -1 to 0 in clip space.
  Vertex tri[3] = {{-1.0f, -1.0f, 0.5f, 0xFFFF0000u, 0, 0},
                   {-1.0f, 1.0f, 0.5f, 0xFFFF0000u, 0, 0},
                   {0.0f, -1.0f, 0.5f, 0xFFFF0000u, 0, 0}};
  ASSERT_EQ(kOk, device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vertex)));
  ASSERT_EQ(kOk, device_->EndScene());
  std::vector<uint32_t> px = ReadBack();
  // The apex is at the top (rows are top first); the right half is clear.
  EXPECT_EQ(0xFFFF0000u, px[8 * 64 + 1]);
  EXPECT_EQ(0xFFFF0000u, px[62 * 64 + 2]);
  EXPECT_EQ(0xFFFF0000u, px[62 * 64 + 30]);
  EXPECT_EQ(0xFF0000FFu, px[1 * 64 + 40]);
  EXPECT_EQ(0xFF0000FFu, px[32 * 64 + 63]);
  EXPECT_EQ(0xFF0000FFu, px[3 * 64 + 30]);  // above the hypotenuse
}

TEST_F(GLDeviceTest, PixelCentresLieOnIntegerCoordinates) {
  // A quad from pixel 16 to 48 (in viewport pixels, centres on integers)
  // covers exactly the pixels 16..47 in both directions.
  device_->BeginScene();
  device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  Bind();
  // Maps a pixel position on the 64-pixel target to clip space: 0 gives -1, 32 gives 0 and 64
  // gives 1. clipY is flipped because clip space points up while pixel rows count down.
  auto clipX = [](float px) { return px / 32.0f - 1.0f; };
  auto clipY = [](float px) { return 1.0f - px / 32.0f; };
  // The edges sit at 15.5 and 47.5, halfway between integer centres, so no centre lies on an edge
  // and no tie-breaking rule is involved. Centres 16 to 47 fall inside, 32 in each direction. If
  // centres were at half-integers, the edges would run straight through them.
  Vertex quad[4] = {{clipX(15.5f), clipY(15.5f), 0, 0xFFFFFFFFu, 0, 0},
                    {clipX(47.5f), clipY(15.5f), 0, 0xFFFFFFFFu, 0, 0},
                    {clipX(15.5f), clipY(47.5f), 0, 0xFFFFFFFFu, 0, 0},
                    {clipX(47.5f), clipY(47.5f), 0, 0xFFFFFFFFu, 0, 0}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex));
  device_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  // 16 and 47 are the first and last covered rows and columns.
  for (int i : {16, 47}) {
    EXPECT_EQ(0xFFFFFFFFu, px[i * 64 + 16]) << i;
    EXPECT_EQ(0xFFFFFFFFu, px[32 * 64 + i]) << i;
  }
  // 15 and 48 are the nearest neighbours outside. A shift of one pixel either way would break one
  // of these checks or one of those above.
  for (int i : {15, 48}) {
    EXPECT_EQ(0xFF000000u, px[i * 64 + 32]) << i;
    EXPECT_EQ(0xFF000000u, px[32 * 64 + i]) << i;
  }
}

TEST_F(GLDeviceTest, CullModesFollowScreenWinding) {
  // Clockwise on screen (y down): top-left, top-right, bottom-left.
  Vertex cw[3] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {1, 1, 0, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 0}};
  // The mode names the winding that is thrown away: the clockwise triangle vanishes under Cull::CW
  // and survives under Cull::CCW.
  struct Case {
    Cull cull;
    bool drawn;
  } cases[] = {{Cull::CW, false}, {Cull::CCW, true}, {Cull::None, true}};
  for (const Case& c : cases) {
    device_->BeginScene();
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    Bind();
    // Has to follow Bind, which sets the mode to Cull::None.
    device_->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(c.cull));
    device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, cw, sizeof(Vertex));
    device_->EndScene();
    // The triangle fills the half of the target where x + y is below 64, so pixel (2, 2) lies well
    // inside it and is white exactly when the triangle was not culled.
    EXPECT_EQ(c.drawn ? 0xFFFFFFFFu : 0xFF000000u, ReadBack()[2 * 64 + 2]) << static_cast<int>(c.cull);
  }
}

TEST_F(GLDeviceTest, RenderToTextureKeepsTopRowFirstWhenSampled) {
  // Render a red top half into a texture, then draw the texture over the
  // whole back buffer: the top half of the back buffer is red.
  ITexture* rt = nullptr;
  ASSERT_EQ(kOk, device_->CreateTexture(32, 32, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &rt));
  ISurface* rts = nullptr;
  rt->GetSurfaceLevel(0, &rts);
  ISurface* bb = nullptr;
  device_->GetBackBuffer(0, 0, &bb);
  device_->BeginScene();
  device_->SetRenderTarget(0, rts);
  device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0);
  Bind();
  // Clip y from 1 down to 0 is the upper half: rows 0 to 15 of the 32-row texture turn red and the
  // rest stay green. A vertical flip would swap the two colours in the checks that follow.
  Vertex top[4] = {{-1, 1, 0, 0xFFFF0000u, 0, 0}, {1, 1, 0, 0xFFFF0000u, 0, 0}, {-1, 0, 0, 0xFFFF0000u, 0, 0},
                   {1, 0, 0, 0xFFFF0000u, 0, 0}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, top, sizeof(Vertex));
  // The texture reads back top row first as well.
  std::vector<uint32_t> tex = ReadBack(rts);
  EXPECT_EQ(0xFFFF0000u, tex[2 * 32 + 5]);
  EXPECT_EQ(0xFF00FF00u, tex[29 * 32 + 5]);

  // The texture must stop being the render target before it is sampled, since reading a texture
  // while drawing into it is undefined in OpenGL. The black clear then ensures that any red or
  // green found later came from the textured draw.
  device_->SetRenderTarget(0, bb);
  device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  device_->SetTexture(0, rt);
  psTable_->SetBool(device_, psTable_->GetConstantByName("useTexture"), true);
  // v is 0 at the top edge and 1 at the bottom, so the first texture row belongs at the top of the
  // screen. The white vertex colour leaves the sampled colour unchanged.
  Vertex full[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {1, 1, 0, 0xFFFFFFFFu, 1, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 1},
                    {1, -1, 0, 0xFFFFFFFFu, 1, 1}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex));
  device_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  // The 32-row texture is stretched over 64 rows: screen row 4 samples near texture row 2, which
  // is red, and row 60 near texture row 30, which is green.
  EXPECT_EQ(0xFFFF0000u, px[4 * 64 + 10]);
  EXPECT_EQ(0xFF00FF00u, px[60 * 64 + 10]);
  device_->SetTexture(0, nullptr);
  rts->Release();
  bb->Release();
  rt->Release();
}

// A second colour target beside the picture (a scene's depth copy) is
// written only by shaders that write their second output: a pass drawing
// the picture alone, blended or not, masked or not, leaves it as it was.
// A clear reaches both targets whatever drew last.
TEST_F(GLDeviceTest, AnOutputTheShaderNeverWritesLeavesItsTargetAsItWas) {
  // Unlike kPs, this shader also writes the second output, a constant opaque blue that reads back
  // as 0xFF0000FF and cannot be confused with the green clear or the red vertices.
  const char* kBothPs = R"(
in vec4 vColor;
in vec2 vUv;
void MainPS() {
  pl_FragColor = vColor;
  pl_FragData1 = vec4(0.0, 0.0, 1.0, 1.0);
}
)";
  IBlob *code = nullptr, *errors = nullptr;
  IConstantTable* bothTable = nullptr;
  IPixelShader* both = nullptr;
  ASSERT_EQ(kOk, CompileShader(kBothPs, std::strlen(kBothPs), "MainPS", "ps_2_0", 0, &code, &errors, &bothTable));
  ASSERT_EQ(kOk, device_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &both));
  code->Release();
  ITexture* textures[2] = {};
  ISurface* targets[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(kOk, device_->CreateTexture(32, 32, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &textures[i]));
    textures[i]->GetSurfaceLevel(0, &targets[i]);
  }
  // Both targets start green (0xFF00FF00) and the quad is opaque red. With blending, source * 1 +
  // destination * source alpha (1.0) gives red plus green, 0xFFFFFF00; without it the picture is
  // plain red. With a mask of 0 the picture stays green. The second target is expected to change
  // only in the last case.
  const struct {
    const char* pass;
    bool writesSecond, blend;
    uint32_t mask;
    uint32_t picture, second;
  } cases[] = {
      // added over the picture as the particles' composite adds its buffer
      {"the picture alone, blended", false, true, 0xF, 0xFFFFFF00u, 0xFF00FF00u},
      {"the picture alone, unblended", false, false, 0xF, 0xFFFF0000u, 0xFF00FF00u},
      // as an occlusion pass draws
      {"the picture alone, its colour masked", false, false, 0x0, 0xFF00FF00u, 0xFF00FF00u},
      {"both outputs", true, false, 0xF, 0xFFFF0000u, 0xFF0000FFu},
  };
  ISurface* bb = nullptr;
  device_->GetBackBuffer(0, 0, &bb);
  device_->BeginScene();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pass);
    device_->SetRenderTarget(0, targets[0]);
    device_->SetRenderTarget(1, targets[1]);
    Bind();
    // Runs with both targets attached and the single-output shader from Bind selected, yet it must
    // turn both green, or the expected values for the second target would not hold.
    ASSERT_EQ(kOk, device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0));
    // Comes after Bind, which selects the single-output shader again for each case.
    if (c.writesSecond) device_->SetPixelShader(both);
    device_->SetRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
    device_->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::One));
    device_->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::SrcAlpha));
    device_->SetRenderState(RenderState::ColorWriteEnable, c.mask);
    Vertex full[4] = {{-1, 1, 0, 0xFFFF0000u, 0, 0}, {1, 1, 0, 0xFFFF0000u, 0, 0}, {-1, -1, 0, 0xFFFF0000u, 0, 0},
                      {1, -1, 0, 0xFFFF0000u, 0, 0}};
    ASSERT_EQ(kOk, device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex)));
    // Bind does not reset these two states, and the next case clears before it sets its own.
    // Restoring them keeps a mask of 0 or active blending from carrying over.
    device_->SetRenderState(RenderState::ColorWriteEnable, 0xF);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    const std::vector<uint32_t> picture = ReadBack(targets[0]), second = ReadBack(targets[1]);
    // Checks the whole 32 x 32 area but reports one count per target, so a failure prints a single
    // line rather than up to 1024.
    int pictureWrong = 0, secondWrong = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
      pictureWrong += picture[i] != c.picture;
      secondWrong += second[i] != c.second;
    }
    EXPECT_EQ(0, pictureWrong) << std::hex << picture[0];
    EXPECT_EQ(0, secondWrong) << std::hex << second[0] << " " << second[33];
  }
  // Detaches the 32 x 32 second target first, so that it is not paired with the 64 x 64 back
  // buffer.
  device_->SetRenderTarget(1, nullptr);
  device_->SetRenderTarget(0, bb);
  device_->EndScene();
  bb->Release();
  for (int i = 0; i < 2; ++i) {
    targets[i]->Release();
    textures[i]->Release();
  }
  both->Release();
  bothTable->Release();
}

TEST_F(GLDeviceTest, TextureUploadsAndDepthTest) {
  // A 2x2 texture with four colours, sampled with point filtering.
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, device_->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  LockedRect r;
  ASSERT_EQ(kOk, t->LockRect(0, &r, nullptr, 0));
  uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  // One row is two texels of 4 bytes, 8 bytes in all. The second row starts at r.pitch, which need
  // not be 8.
  std::memcpy(r.bits, texels, 8);
  std::memcpy(static_cast<uint8_t*>(r.bits) + r.pitch, texels + 2, 8);
  t->UnlockRect(0);
  device_->BeginScene();
  device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
  Bind();
  // Bind switches the depth test off, so it is enabled afterwards. The clear above set depth to
  // 1.0, and the textured quad at 0.5 passes against that.
  device_->SetRenderState(RenderState::ZEnable, 1);
  device_->SetTexture(0, t);
  psTable_->SetBool(device_, psTable_->GetConstantByName("useTexture"), true);
  Vertex full[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0},
                    {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1}, {1, -1, 0.5f, 0xFFFFFFFFu, 1, 1}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex));
  // A white quad behind (depth 0.75) is hidden; one in front (0.25) shows.
  psTable_->SetBool(device_, psTable_->GetConstantByName("useTexture"), false);
  // Covers the half of the screen where x + y is below 64. The first three pixels checked below
  // lie in it, for example row 5, column 58 with a sum of 63, so they would be grey if the depth
  // test let this triangle through.
  Vertex behind[3] = {{-1, 1, 0.75f, 0xFF808080u, 0, 0}, {1, 1, 0.75f, 0xFF808080u, 0, 0}, {-1, -1, 0.75f, 0xFF808080u, 0, 0}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, behind, sizeof(Vertex));
  // Covers only the bottom-right corner, where x + y exceeds 96. Pixel (62, 62) is inside, and
  // would show the white texel if the nearer triangle were rejected.
  Vertex front[3] = {{1, -1, 0.25f, 0xFF808080u, 0, 0}, {1, 0, 0.25f, 0xFF808080u, 0, 0}, {0, -1, 0.25f, 0xFF808080u, 0, 0}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, front, sizeof(Vertex));
  device_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ(0xFFFF0000u, px[5 * 64 + 5]);    // top-left texel
  EXPECT_EQ(0xFF00FF00u, px[5 * 64 + 58]);   // top-right
  EXPECT_EQ(0xFF0000FFu, px[58 * 64 + 5]);   // bottom-left
  EXPECT_EQ(0xFF808080u, px[62 * 64 + 62]);  // the nearer grey triangle
  device_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GLDeviceTest, TheAlphaTestFollowsItsStatesFromDrawToDraw) {
  // One shader pair drawn with the test on and off in turn (each way has
  // a program of its own): a pixel is kept only where its alpha passes.
  const struct {
    bool on;
    CmpFunc func;
    uint32_t alpha;
    bool drawn;
  } cases[] = {{true, CmpFunc::GreaterEqual, 0x40, false}, {false, CmpFunc::GreaterEqual, 0x40, true},
               {true, CmpFunc::GreaterEqual, 0xC0, true},  {true, CmpFunc::Always, 0x40, true},
               {true, CmpFunc::Never, 0xC0, false},        {true, CmpFunc::Less, 0x40, true}};
  ASSERT_EQ(kOk, device_->BeginScene());
  // Once is enough, because the loop changes only the alpha test states, which Bind does not set.
  Bind();
  int n = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(kOk, device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0));
    device_->SetRenderState(RenderState::AlphaTestEnable, c.on ? 1 : 0);
    device_->SetRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(c.func));
    device_->SetRenderState(RenderState::AlphaRef, 0x80);
    // Shifting binds tighter than the bitwise or, so alpha 0x40 gives 0x4000FF00: green with that
    // alpha.
    const uint32_t colour = c.alpha << 24 | 0x00FF00u;
    Vertex full[4] = {{-1, 1, 0.5f, colour, 0, 0}, {1, 1, 0.5f, colour, 0, 0}, {-1, -1, 0.5f, colour, 0, 0},
                      {1, -1, 0.5f, colour, 0, 0}};
    ASSERT_EQ(kOk, device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex)));
    const std::vector<uint32_t> px = ReadBack();
    // The alpha byte is masked off because a drawn pixel can hold the quad's alpha rather than the
    // clear's 0xFF. Only green or black matters here.
    EXPECT_EQ(px[32 * 64 + 32] & 0x00FFFFFFu, c.drawn ? 0x00FF00u : 0u) << "case " << n;
    ++n;
  }
  device_->SetRenderState(RenderState::AlphaTestEnable, 0);
  ASSERT_EQ(kOk, device_->EndScene());
}

TEST_F(GLDeviceTest, OcclusionQueryCountsPassedSamples) {
  IQuery* q = nullptr;
  ASSERT_EQ(kOk, device_->CreateQuery(QueryType::Occlusion, &q));
  device_->BeginScene();
  device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
  Bind();
  // Begin and end enclose just the one draw. With the depth test off from Bind, each covered pixel
  // passes, which gives 32 * 64 = 2048.
  q->Issue(kIssueBegin);
  // 32 x 64 pixels: the left half.
  Vertex half[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {0, 1, 0, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 0},
                    {0, -1, 0, 0xFFFFFFFFu, 0, 0}};
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, half, sizeof(Vertex));
  q->Issue(kIssueEnd);
  device_->EndScene();
  // A busy machine's software rasteriser may take a while: wait for the
  // answer, not for a number of polls.
  uint32_t pixels = 0;
  Result r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // kFalse means the result is not ready yet, and the flush flag asks for pending work to be
  // submitted so that it can become ready. If the 20 seconds run out, r is still kFalse and the
  // check below fails instead of the test hanging. The 4 is the size of pixels in bytes.
  while ((r = q->GetData(&pixels, 4, kGetDataFlush)) == kFalse && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(kOk, r);
  EXPECT_EQ(32u * 64u, pixels);
  q->Release();
}

TEST_F(GLDeviceTest, SpriteDrawsACompressedTextureAtItsPixelRectangle) {
  // A 16 x 16 DXT1 file of solid green, drawn in screen space at (8, 8).
  Image img;
  InitImage(&img, ResourceType::Texture, Format::A8R8G8B8, 16, 16, 1, 1);
  // The bytes are in memory order blue, green, red, alpha, which reads as the word 0xFF00FF00 on a
  // little-endian machine. memcpy takes an explicit length, so the zero bytes in the literal do
  // not end the copy.
  for (size_t i = 0; i < img.At(0, 0).data.size(); i += 4) std::memcpy(&img.At(0, 0).data[i], "\x00\xFF\x00\xFF", 4);
  Image packed;
  // Pure green survives DXT1 without loss, since full green is exact in its 5:6:5 end colours.
  // That is why the pixels can be compared for equality later.
  ASSERT_EQ(kOk, ConvertImage(img, Format::DXT1, &packed));
  std::vector<uint8_t> file;
  ASSERT_EQ(kOk, WriteDds(packed, &file));
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, CreateTextureFromFileInMemory(device_, file.data(), file.size(), &t));
  ISprite* sprite = nullptr;
  ASSERT_EQ(kOk, CreateSprite(device_, &sprite));
  device_->BeginScene();
  device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  // Bind is not called in this test, so the sprite has to supply what its draw needs between Begin
  // and End.
  sprite->Begin(kSpriteAlphaBlend);
  float pos[3] = {8, 8, 0};
  sprite->Draw(t, nullptr, nullptr, pos, 0xFFFFFFFFu);
  sprite->End();
  device_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  // Sixteen pixels from 8 cover 8 to 23. The first two checks are opposite corners of that square;
  // the other three are one pixel above, below and to the right of it.
  EXPECT_EQ(0xFF00FF00u, px[8 * 64 + 8]);
  EXPECT_EQ(0xFF00FF00u, px[23 * 64 + 23]);
  EXPECT_EQ(0xFF000000u, px[7 * 64 + 8]);
  EXPECT_EQ(0xFF000000u, px[24 * 64 + 23]);
  EXPECT_EQ(0xFF000000u, px[8 * 64 + 24]);
  sprite->Release();
  t->Release();
}

TEST_F(GLDeviceTest, WorkCountersTellDrawsViewportWideQuadsAndFragments) {
  // A full-screen quad into a 32 x 32 target, then on the 64 x 64 back
  // buffer a half-screen quad (its viewport still spans the target), a quad
  // in a corner viewport and a full-screen quad: four draws, eight
  // triangles, three viewport-wide quads. Fragments are counted only while
  // counting is on; the driver may count helper invocations on triangle
  // edges, so the count is at least the pixels covered.
  ITexture* rt = nullptr;
  ASSERT_EQ(kOk, device_->CreateTexture(32, 32, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &rt));
  ISurface* rts = nullptr;
  rt->GetSurfaceLevel(0, &rts);
  ISurface* bb = nullptr;
  device_->GetBackBuffer(0, 0, &bb);
  WorkCounters before;
  // The checks compare differences against this snapshot, so work counted before it does not
  // matter.
  GetWorkCounters(device_, &before);
  // The return value tells whether fragments can be counted here. When it is false, the fragment
  // checks are skipped and the other counters are still verified.
  const bool counting = SetFragmentCounting(device_, true);
  device_->BeginScene();
  Bind();
  Vertex full[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {1, 1, 0, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 0},
                    {1, -1, 0, 0xFFFFFFFFu, 0, 0}};
  Vertex half[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {0, 1, 0, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 0},
                    {0, -1, 0, 0xFFFFFFFFu, 0, 0}};
  device_->SetRenderTarget(0, rts);
  device_->SetRenderTarget(0, rts);  // the same target again is no switch
  device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex));
  device_->SetRenderTarget(0, bb);
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, half, sizeof(Vertex));
  // The quad's clip coordinates are the same as before, but this viewport shrinks it to 16 x 16
  // pixels.
  Viewport corner{0, 0, 16, 16, 0.0f, 1.0f};
  device_->SetViewport(&corner);  // a quad in a corner viewport is not viewport-wide
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex));
  Viewport whole{0, 0, 64, 64, 0.0f, 1.0f};
  device_->SetViewport(&whole);
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex));
  device_->EndScene();
  WorkCounters after;
  GetWorkCounters(device_, &after);
  EXPECT_EQ(4u, after.draws - before.draws);
  EXPECT_EQ(8u, after.primitives - before.primitives);
  // Two switches: to the texture, then back to the back buffer. The repeated call in between adds
  // none.
  EXPECT_EQ(2u, after.targetSwitches - before.targetSwitches);
  EXPECT_EQ(1u, after.clears - before.clears);
  EXPECT_EQ(3u, after.wideQuads - before.wideQuads);
  // Counts the viewport's area, not the pixels covered: 1024 for the texture and 4096 for each of
  // two back buffer quads, 9216 in total. The half-screen quad adds its full 4096 although it
  // fills only 2048.
  EXPECT_EQ(32u * 32u + 2u * 64u * 64u, after.wideQuadPixels - before.wideQuadPixels);
  if (counting) {
    // Pixels really covered by the four draws: 1024 + 2048 + 256 + 4096 = 7424. The upper bound of
    // twice that leaves room for helper invocations but still catches gross overcounting.
    const uint64_t covered = 32u * 32u + 32u * 64u + 16u * 16u + 64u * 64u;
    EXPECT_GE(after.fragments - before.fragments, covered);
    EXPECT_LE(after.fragments - before.fragments, 2 * covered);
    // Off: further draws add no fragments.
    ASSERT_TRUE(SetFragmentCounting(device_, false));
    device_->BeginScene();
    device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, full, sizeof(Vertex));
    device_->EndScene();
    WorkCounters off;
    // With counting off, the extra quad must leave the fragment total alone while the draw counter
    // still goes up by one.
    GetWorkCounters(device_, &off);
    EXPECT_EQ(after.fragments, off.fragments);
    EXPECT_EQ(after.draws + 1, off.draws);
  }
  rts->Release();
  bb->Release();
  rt->Release();
}

}  // namespace
