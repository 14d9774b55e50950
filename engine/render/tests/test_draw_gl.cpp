// Draws on the headless OpenGL device, read back from the back buffer: an
// indexed, instanced mesh, 2D sprites (plain and mirrored), a coloured
// triangle through the default shaders and a full-screen quad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "HeadlessGLTest.h"
#include "RenderTestSupport.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "pl/gfx/shader.h"

namespace ORV {
namespace {

// The pixel positions in the tests are worked out for this size: px[24 * W + 32] is the middle of
// the target. A change here means working them out again.
constexpr unsigned W = 64, H = 48;
// The colour each test starts from. No test draws in black, so a pixel that still holds it was not
// covered.
constexpr uint32_t kBlack = 0xFF000000u;

class GLDrawTest : public HeadlessGLTest {
 protected:
  // A skip raised here keeps the test body from running, but TearDown still runs, so it has to
  // cope with a device that never opened. Culling is off so that the winding of a shape cannot
  // hide it.
  void SetUp() override {
    std::string reason;
    if (!OpenDevice(W, H, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    device_->SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(3, GColor(kBlack), 1.0f, 0));
  }
  // Tests that use the default shaders leave both pointers null, which SafeRelease accepts. The
  // shaders have to go before the device that made them is closed.
  void TearDown() override {
    pl::gfx::SafeRelease(vs_);
    pl::gfx::SafeRelease(ps_);
    CloseDevice();
  }
  // Compiles both sources, whose entry points are VS and PS, and sets the shaders on the native
  // device. Call it at most once per test: a second call would overwrite vs_ and ps_ without
  // releasing the first pair. A failed assertion leaves only this helper, so the test goes on
  // without its shaders.
  void Shaders(const char* vs, const char* ps) {
    pl::gfx::IBlob *code = nullptr, *errors = nullptr;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CompileShader(vs, std::strlen(vs), "VS", "vs_3_0", 0, &code, &errors, nullptr));
    ASSERT_EQ(pl::gfx::kOk, native_->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs_));
    code->Release();
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CompileShader(ps, std::strlen(ps), "PS", "ps_3_0", 0, &code, &errors, nullptr));
    ASSERT_EQ(pl::gfx::kOk, native_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &ps_));
    code->Release();
    native_->SetVertexShader(vs_);
    native_->SetPixelShader(ps_);
  }
  // The back buffer, rows top first.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out(W * H);
    // An EXPECT is used because ASSERT cannot return from a function with a result. After a failed
    // read the vector keeps its zeros, which differ from kBlack, as that has full alpha.
    EXPECT_TRUE(ReadRows(0, 0, W, H, out.data()));
    return out;
  }

  pl::gfx::IVertexShader* vs_ = nullptr;
  pl::gfx::IPixelShader* ps_ = nullptr;
};

// Per instance: a translation (POSITION6) and a colour (COLOR1).
const char kInstancedVS[] = R"(
in vec3 POSITION;
in vec3 POSITION6;
in vec4 COLOR1;
out vec4 vColor;
void VS() {
  gl_Position = vec4(POSITION + POSITION6, 1.0);
  vColor = COLOR1;
}
)";
const char kColourPS[] = R"(
in vec4 vColor;
void PS() { pl_FragColor = vColor; }
)";

TEST_F(GLDrawTest, IndexedInstancedMeshFromTheInstanceOffset) {
  Shaders(kInstancedVS, kColourPS);
  IVertexBuffer* quad = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 4, nullptr, MEMPOOL_MANAGED);
  ASSERT_NE(nullptr, quad->Lock(BUFFERLOCK_WRITE));
  // The quad is 0.3 by 0.4 in clip space, which on a 64 x 48 target is 9.6 pixels each way. The
  // vertices can only be set between Lock and Unlock.
  quad->SetXYZ(0, -0.15f, -0.2f, 0.5f);
  quad->SetXYZ(1, 0.15f, -0.2f, 0.5f);
  quad->SetXYZ(2, -0.15f, 0.2f, 0.5f);
  quad->SetXYZ(3, 0.15f, 0.2f, 0.5f);
  quad->Unlock();
  IIndexBuffer* ib = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 6, MEMPOOL_MANAGED);
  ASSERT_NE(nullptr, ib->Lock(BUFFERLOCK_WRITE));
  // The two triangles share the edge from vertex 1 to vertex 2 and wind the same way.
  const unsigned indices[6] = {0, 1, 2, 2, 1, 3};
  for (unsigned i = 0; i < 6; ++i) ib->SetIndex(i, indices[i]);
  ib->Unlock();

  InstanceBufferMaker maker;
  const float xs[3] = {-0.6f, 0.0f, 0.6f};
  const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  // The translation sits in the last row of the matrix, so xs[i] is its thirteenth element. The
  // flags below pick only the translation and the colour for the buffer, the two per-instance
  // inputs the vertex shader reads.
  for (int i = 0; i < 3; ++i)
    maker.AddInstance(GMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, xs[i], 0, 0, 1), GColor(colours[i]),
                      GVector2(0, 0));
  IVertexBuffer* instances = maker.CreateInstanceBuffer(CDX9VertexBuffer::kClassId,
                                                        InstanceBufferMaker::INSTANCE_TRANSLATION |
                                                            InstanceBufferMaker::INSTANCE_COLOR);
  ASSERT_NE(nullptr, instances);

  CGrowableArray<IVertexBuffer*> streams;
  streams.push_back(quad);
  CVertexDeclaration* decl = nullptr;
  // The instance buffer is part of the layout, so the declaration covers the per-vertex and the
  // per-instance inputs together.
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams, instances, ib, decl));
  device_->SetVertexDeclaration(decl);
  device_->SetVertexBuffers(streams);
  device_->SetIndexBuffer(ib);
  device_->SetInstanceBuffer(instances, 1, 2, 1);  // the second and third instance
  device_->BeginScene("");
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 4, 0, 2));
  device_->EndScene();

  const std::vector<uint32_t> px = Pixels();
  // Centres: x = (clip + 1) / 2 * W, the middle row.
  EXPECT_EQ(kBlack, px[24 * W + 13]);        // instance 0 is not drawn
  // The third instance's centre is (0.6 + 1) / 2 * 64 = 51.2, so it covers about columns 46 to 56
  // and rows 19 to 29. Column 48 of row 21 is inside near its corner, and column 41 is in the gap
  // after the middle quad, which ends near 37.
  EXPECT_EQ(0xFF00FF00u, px[24 * W + 32]);   // instance 1 at the centre
  EXPECT_EQ(0xFF0000FFu, px[24 * W + 51]);   // instance 2 on the right
  EXPECT_EQ(0xFF0000FFu, px[21 * W + 48]);
  EXPECT_EQ(kBlack, px[24 * W + 41]);        // between the quads
  EXPECT_EQ(kBlack, px[10 * W + 32]);        // above them

  // Unbinds all three kinds of buffer before the test releases them, so the device is not left set
  // to buffers the test has given up.
  device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
  device_->SetIndexBuffer(nullptr);
  device_->SetInstanceBuffer(nullptr, 0, 1, 1);
  decl->Release();
  instances->Release();
  ib->Release();
  quad->Release();
}

TEST_F(GLDrawTest, SpritesInPixelsPlainAndMirrored) {
  auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS,
            t->Initialize(2, 1, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  auto* native = static_cast<pl::gfx::ITexture*>(t->GetNativeTexture());
  pl::gfx::LockedRect r;
  ASSERT_EQ(pl::gfx::kOk, native->LockRect(0, &r, nullptr, 0));
  const uint32_t texels[2] = {0xFFFF0000u, 0xFF0000FFu};  // red, blue
  // The texture has a single row, so the copy needs no regard for the row pitch.
  std::memcpy(r.bits, texels, sizeof texels);
  native->UnlockRect(0);

  device_->BeginScene("");
  ASSERT_EQ(RENDERDEVICE_SUCCESS,
            device_->Begin2d(TEXFILTER_POINT, TEXFILTER_POINT, TEXFILTER_NONE, TEXADDRESS_CLAMP, TEXADDRESS_CLAMP));
  // The corners are left, top, right and bottom in pixels, with right and bottom left out: red
  // covers columns 8 to 15 and blue 16 to 23, on rows 8 to 15. Point filtering keeps the two
  // texels from blending. The second sprite keeps its corners in the same order and mirrors by
  // running the texture coordinates from 1,1 to 0,0.
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawSprite2d(t, 8, 8, 24, 16, GColor(0xFFFFFFFFu)));
  // Mirrored in both axes (the single row looks the same either way up).
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawSprite2d(t, 40, 32, 56, 40, 1, 1, 0, 0, GColor(0xFFFFFFFFu)));
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->End2d());
  device_->EndScene();

  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(0xFFFF0000u, px[12 * W + 10]);  // plain: red on the left
  EXPECT_EQ(0xFF0000FFu, px[12 * W + 21]);
  EXPECT_EQ(kBlack, px[12 * W + 26]);
  EXPECT_EQ(kBlack, px[18 * W + 12]);
  // Mirrored: the same rectangle as a plain sprite, x 40 to 56 and y 32 to
  // 40, holding 8 blue pixels, then 8 red ones.
  auto row = [&](unsigned y) {
    // Any colour other than pure red or pure blue becomes a dot, so a blended pixel at an edge
    // would show up as a mismatch.
    std::string text;
    for (unsigned x = 0; x < W; ++x)
      text += px[y * W + x] == 0xFFFF0000u ? 'R' : px[y * W + x] == 0xFF0000FFu ? 'B' : '.';
    return text;
  };
  const std::string inside = std::string(40, '.') + "BBBBBBBBRRRRRRRR" + std::string(8, '.');
  // Rows 32 and 39 are the sprite's first and last, while 31 and 40 lie just outside it, so a
  // shift by one row in either direction fails.
  for (unsigned y : {32u, 36u, 39u}) EXPECT_EQ(inside, row(y)) << y;
  for (unsigned y : {28u, 31u, 40u}) EXPECT_EQ(std::string(W, '.'), row(y)) << y;
  t->Release();
}

TEST_F(GLDrawTest, ColouredTriangleThroughTheDefaultShaders) {
  const GVector2 p[3] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
  const GColor c[3] = {GColor(0xFFFFFF00u), GColor(0xFFFFFF00u), GColor(0xFFFFFF00u)};
  device_->BeginScene("");
  EXPECT_EQ(RENDERDEVICE_SUCCESS,
            device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLELIST, p, nullptr, c, 3, 1, GColor(0xFF808080u),
                                            TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXADDRESS_WRAP,
                                            TEXADDRESS_WRAP));
  device_->EndScene();
  const std::vector<uint32_t> px = Pixels();
  const uint32_t centre = px[24 * W + 32];  // yellow x 128/255
  EXPECT_EQ(0xFFu, centre >> 24);
  // Full red and green times 0x80 / 255 give 128, or 0x80, with one step allowed for rounding.
  // Blue is zero in the vertex colour and stays exactly zero.
  EXPECT_NEAR(0x80, (centre >> 16) & 0xFF, 1);
  EXPECT_NEAR(0x80, (centre >> 8) & 0xFF, 1);
  EXPECT_EQ(0u, centre & 0xFF);
  // Column 5 is at about -0.83 in clip space, left of the triangle's edge at -0.5, and row 5 is at
  // about 0.77, above its tip at 0.5.
  EXPECT_EQ(kBlack, px[24 * W + 5]);
  EXPECT_EQ(kBlack, px[5 * W + 32]);
}

const char kPassVS[] = R"(
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 vUV;
void VS() {
  gl_Position = vec4(POSITION, 1.0);
  vUV = TEXCOORD0;
}
)";
// Writes u to red and v to green. Blue is always full, and as the background has none, it marks
// each pixel the quad covered.
const char kUvPS[] = R"(
in vec2 vUV;
void PS() { pl_FragColor = vec4(vUV.x, vUV.y, 1.0, 1.0); }
)";

TEST_F(GLDrawTest, FullScreenQuadCoversTheTarget) {
  // The full-screen quad leaves the shaders to its caller, so they must be set before it is drawn.
  Shaders(kPassVS, kUvPS);
  device_->BeginScene("");
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawFullscreenQuad2d(-1, 0));
  device_->EndScene();
  const std::vector<uint32_t> px = Pixels();
  // The nine points include the four corners, so a quad that falls one row or column short leaves
  // a pixel with no blue.
  for (unsigned y : {0u, H / 2, H - 1})
    for (unsigned x : {0u, W / 2, W - 1}) EXPECT_EQ(0xFFu, px[y * W + x] & 0xFF) << x << "," << y;
  // u grows to the right, v downward (v = 1 on the bottom row).
  EXPECT_LT((px[H / 2 * W + 1] >> 16) & 0xFF, 16u);
  // Column 62 has its centre at u = 62.5 / 64, which gives about 249, and column 1 gives about 6.
  // The limits of 16 and 240 leave room for rounding but not for a flipped axis.
  EXPECT_GT((px[H / 2 * W + W - 2] >> 16) & 0xFF, 240u);
  EXPECT_LT((px[1 * W + W / 2] >> 8) & 0xFF, 16u);
  EXPECT_GT((px[(H - 2) * W + W / 2] >> 8) & 0xFF, 240u);
}

}  // namespace
}  // namespace ORV
