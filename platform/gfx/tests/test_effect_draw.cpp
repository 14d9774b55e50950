// Draws through the project's effect files on the headless OpenGL device
// (llvmpipe in CI) and checks the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/effect.h"
#include "pl/gfx/image.h"
#include "pl/gfx/work_counters.h"
#include "effect_test_support.h"

using namespace pl::gfx;

namespace {

// Side of the square targets in texels. Read copies kSize * kSize texels, so it fits textures of
// this size and no others.
constexpr uint32_t kSize = 16;

// The layout has to match the declaration made in SetUp: position at byte 0, texture coordinates
// at byte 12, 20 bytes a vertex.
struct QuadVertex {
  float x, y, z, u, v;
};

// Each test gets a device of its own. It loads an effect, binds a target, sets parameters, draws,
// and compares texels read back from the target. What a test makes it releases itself, before
// TearDown lets go of the declaration and the device.
class EffectDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParams pp;
    pp.backBufferWidth = kSize;
    pp.backBufferHeight = kSize;
    pp.backBufferFormat = Format::A8R8G8B8;
    std::string reason;
    // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, with
    // quadDecl_ left null.
    if (Failed(CreateHeadlessGLDevice(pp, &device_, &reason))) GTEST_SKIP() << "no headless OpenGL: " << reason;
    const VertexElement quad[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
                                  {0, 12, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                                  kDeclEnd};
    ASSERT_EQ(kOk, device_->CreateVertexDeclaration(quad, &quadDecl_));
    // The mesh materials set the cull mode themselves; these tests draw
    // without culling.
    device_->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(Cull::None));
  }
  void TearDown() override {
    SafeRelease(quadDecl_);
    SafeRelease(device_);
  }

  // A failure is recorded here without ending the test, since gtest's ASSERT macros cannot be used
  // in a function that returns a value. Callers therefore check the result for null before they
  // use it.
  IEffect* Load(const char* name) {
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + name + ".FXOBJ");
    IEffect* effect = nullptr;
    IBlob* errors = nullptr;
    Result r = CreateEffect(device_, bytes.data(), bytes.size(), nullptr, nullptr, 0, nullptr, &effect, &errors);
    EXPECT_EQ(kOk, r) << name << ": " << effect_test::Message(errors);
    return effect;
  }

  // A render-target texture of kSize x kSize, bound as target 0.
  ITexture* Target() {
    ITexture* t = nullptr;
    EXPECT_EQ(kOk, device_->CreateTexture(kSize, kSize, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &t));
    Bind(t);
    return t;
  }
  // GetSurfaceLevel adds a reference for the caller, which is dropped once the surface has been
  // set on the device.
  void Bind(ITexture* t) {
    ISurface* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    device_->SetRenderTarget(0, s);
    s->Release();
  }
  // A managed texture filled from A8R8G8B8 words, rows top first.
  ITexture* Texture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    ITexture* t = nullptr;
    EXPECT_EQ(kOk, device_->CreateTexture(width, height, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
    LockedRect r;
    t->LockRect(0, &r, nullptr, 0);
    // Copied row by row because the pitch of the locked rectangle may be larger than the width * 4
    // bytes of a row.
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch, &texels[y * width], width * 4);
    t->UnlockRect(0);
    return t;
  }
  // Takes the first image of the texture as kSize rows of kSize four-byte texels without gaps, so
  // px[y * kSize + x] is the texel in column x of row y.
  std::vector<uint32_t> Read(ITexture* t) {
    Image image;
    EXPECT_EQ(kOk, ReadTexture(t, &image));
    std::vector<uint32_t> px(kSize * kSize);
    std::memcpy(px.data(), image.At(0, 0).data.data(), px.size() * 4);
    return px;
  }
  // The full-target quad of the render device's quad helper: clip space,
  // texture v running down the target.
  void DrawFullQuad() {
    // At kSize 16 the corners run from -1.03125 to 0.96875 in x and from -0.96875 to 1.03125 in y.
    // That is the clip square moved left and up by 0.03125, a quarter of a pixel, as a pixel is 2
    // / 16 = 0.125 wide.
    const float w = static_cast<float>(kSize), h = static_cast<float>(kSize);
    const float x0 = -1.0f - 0.5f / w, x1 = 1.0f - 0.5f / w, y0 = -1.0f + 0.5f / h, y1 = 1.0f + 0.5f / h;
    const QuadVertex v[4] = {{x0, y0, 0, 0, 1}, {x1, y0, 0, 1, 1}, {x0, y1, 0, 0, 0}, {x1, y1, 0, 1, 0}};
    device_->SetVertexDeclaration(quadDecl_);
    ASSERT_EQ(kOk, device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(QuadVertex)));
  }
  // Draws one pass of the technique and leaves out the others, which lets the blur test look at
  // each direction alone. A failed ASSERT returns from this helper only; the calling test goes on,
  // already marked as failed.
  void DrawTechnique(IEffect* effect, const char* technique, uint32_t pass = 0) {
    ASSERT_EQ(kOk, effect->SetTechnique(effect->GetTechniqueByName(technique))) << technique;
    uint32_t passes = 0;
    ASSERT_EQ(kOk, effect->Begin(&passes, 0));
    ASSERT_EQ(kOk, effect->BeginPass(pass));
    DrawFullQuad();
    effect->EndPass();
    effect->End();
  }

  IDevice* device_ = nullptr;
  IVertexDeclaration* quadDecl_ = nullptr;
};

// In these words alpha is at shift 24, red at 16, green at 8 and blue at 0.
uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Each channel may be off by 1, because a value such as 0.5 x 255 = 127.5 can be stored as 0x7F or
// 0x80.
void ExpectNear(uint32_t expected, uint32_t actual, const char* what) {
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR(static_cast<int>(Channel(expected, shift)), static_cast<int>(Channel(actual, shift)), 1)
        << what << std::hex << ": expected 0x" << expected << ", got 0x" << actual;
}

TEST_F(EffectDraw, GenericMaterialAndTextureColours) {
  IEffect* fx = Load("GENERIC");
  ASSERT_NE(nullptr, fx);
  ITexture* target = Target();
  fx->SetMatrix(fx->GetParameterByName(0, "mWorldViewProj"), IdentityMatrix());
  // Gives 0xFFFF8000 on the target. The first and the last texel are both compared, so a quad that
  // missed a corner would show.
  const float diffuse[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialDiffuse"), diffuse);
  DrawTechnique(fx, "Material");
  std::vector<uint32_t> px = Read(target);
  ExpectNear(0xFFFF8000u, px[0], "material colour");
  ExpectNear(0xFFFF8000u, px[kSize * kSize - 1], "material colour");

  // A texture of one colour, modulated by ambient + diffuse.
  ITexture* tex = Texture(4, 4, std::vector<uint32_t>(16, 0xFF80FF40u));
  fx->SetTexture(fx->GetParameterByName(0, "DiffuseTexture"), tex);
  // Ambient is added to the diffuse colour still set from the first draw: green is 0.25 + 0.5 =
  // 0.75, and 0.75 x 255 = 191.25 gives the 0xBF expected below.
  const float ambient[4] = {0.0f, 0.25f, 0.0f, 0.0f};
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialAmbient"), ambient);
  DrawTechnique(fx, "TexturedMaterial");
  px = Read(target);
  // red 0x80 x 1, green 0xFF x 0.75, blue 0x40 x 0
  ExpectNear(0xFF80BF00u, px[5 * kSize + 7], "textured");
  tex->Release();
  target->Release();
  fx->Release();
}

// The mesh materials' colours are values of the vertex stage: two draws
// in different colours inside one pass leave the fragment stage's state as
// it was (a software rasteriser copies all of it at every change), and each
// draw still shows its own colour.
TEST_F(EffectDraw, MaterialColourChangesLeaveTheFragmentStateAlone) {
  const struct {
    const char* effect;
    const char* colour;  // unlit by any light (the quad has no normals), the lit effect shows its ambient
  } cases[] = {{"GENERIC", "v4MaterialDiffuse"}, {"GENERICLIGHTING", "v4MaterialAmbient"}};
  for (const auto& c : cases) {
    IEffect* fx = Load(c.effect);
    ASSERT_NE(nullptr, fx);
    ITexture* target = Target();
    fx->SetMatrix(fx->GetParameterByName(0, "mWorldViewProj"), IdentityMatrix());
    fx->SetMatrix(fx->GetParameterByName(0, "mWorld"), IdentityMatrix());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f}, blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    fx->SetVector(fx->GetParameterByName(0, c.colour), red);
    ASSERT_EQ(kOk, fx->SetTechnique(fx->GetTechniqueByName("Material")));
    uint32_t passes = 0;
    ASSERT_EQ(kOk, fx->Begin(&passes, 0));
    ASSERT_EQ(kOk, fx->BeginPass(0));
    DrawFullQuad();
    // The first read comes before the counters are sampled and the second after, so that the work
    // of reading back is not counted between the two samples.
    const uint32_t first = Read(target)[kSize + 1];
    WorkCounters before, after;
    GetWorkCounters(device_, &before);
    fx->SetVector(fx->GetParameterByName(0, c.colour), blue);
    // Inside a pass a new parameter value waits for CommitChanges; without this call the second
    // quad would still be drawn in red.
    fx->CommitChanges();
    DrawFullQuad();
    GetWorkCounters(device_, &after);
    fx->EndPass();
    fx->End();
    // Compared as a difference because the earlier set-up and the first draw have already moved
    // the counter.
    EXPECT_EQ(0u, after.stateChanges - before.stateChanges) << c.effect;
    ExpectNear(0xFFFF0000u, first, c.effect);
    ExpectNear(0xFF0000FFu, Read(target)[kSize + 1], c.effect);
    target->Release();
    fx->Release();
  }
}

// With bAlphaAsSpecular the texture's alpha masks the specular colour
// added to the picture, and alpha is the diffuse alpha.
TEST_F(EffectDraw, GenericAlphaAsSpecularMask) {
  IEffect* fx = Load("GENERIC");
  ASSERT_NE(nullptr, fx);
  ITexture* target = Target();
  fx->SetMatrix(fx->GetParameterByName(0, "mWorldViewProj"), IdentityMatrix());
  const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f}, specular[4] = {0.25f, 0.0f, 0.0f, 0.0f};
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialDiffuse"), diffuse);
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialSpecular"), specular);
  fx->SetBool(fx->GetParameterByName(0, "bAlphaAsSpecular"), true);
  // Texel alpha 0x80 is 128. Red comes to 127.5 + 63.75 x 128 / 255 = 159.5, which passes as 0x9F
  // within the tolerance of 1; green is 64 / 2 = 0x20 and blue 32 / 2 = 0x10.
  ITexture* tex = Texture(4, 4, std::vector<uint32_t>(16, 0x80FF4020u));
  fx->SetTexture(fx->GetParameterByName(0, "DiffuseTexture"), tex);
  DrawTechnique(fx, "TexturedMaterial");
  // red 0.5 x 1 + 0.25 x 128/255, green 0.5 x 0x40, blue 0.5 x 0x20; alpha 1
  ExpectNear(0xFF9F2010u, Read(target)[5 * kSize + 7], "specular mask");
  tex->Release();
  target->Release();
  fx->Release();
}

// The game loads a race on a loading thread: an effect made there (its
// shaders outside the device thread's GL context) draws like one made here.
TEST_F(EffectDraw, EffectMadeOnAnotherThreadDraws) {
  IEffect* fx = nullptr;
  std::thread loader([&] { fx = Load("GENERIC"); });
  // The join orders the two threads: fx is written before it is read here, and the device is not
  // used by both at the same time.
  loader.join();
  ASSERT_NE(nullptr, fx);
  ITexture* target = Target();
  fx->SetMatrix(fx->GetParameterByName(0, "mWorldViewProj"), IdentityMatrix());
  const float diffuse[4] = {0.0f, 0.5f, 1.0f, 1.0f};
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialDiffuse"), diffuse);
  DrawTechnique(fx, "Material");
  ExpectNear(0xFF0080FFu, Read(target)[kSize + 1], "material colour");
  target->Release();
  fx->Release();
}

// Checks one lit colour made of three parts: the ambient term, the diffuse term of an enabled
// light, and nothing from a light that is given but disabled.
TEST_F(EffectDraw, GenericLightingLightsWithTheEnabledLights) {
  IEffect* fx = Load("GENERICLIGHTING");
  ASSERT_NE(nullptr, fx);
  ITexture* target = Target();
  fx->SetMatrix(fx->GetParameterByName(0, "mWorld"), IdentityMatrix());
  fx->SetMatrix(fx->GetParameterByName(0, "mWorldViewProj"), IdentityMatrix());
  // Red ends as 0.25 + 0.5 = 0.75, or 0xBF, while green has the light's 0.5 alone, or 0x80. The
  // difference between the two shows that ambient was added.
  const float ambient[4] = {0.25f, 0.0f, 0.0f, 1.0f};
  const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialAmbient"), ambient);
  fx->SetVector(fx->GetParameterByName(0, "v4MaterialDiffuse"), diffuse);
  // Light 1 shines straight at the quad (whose normal faces the viewer);
  // light 0 would add blue but is switched off.
  const float dirs[8] = {0, 0, 1, 0, 0, 0, 1, 0};
  const float colours[8] = {0, 0, 1, 1, 1, 1, 0, 1};
  // Four flags for the two lights that are set: entries 2 and 3 are off, so their directions and
  // colours do not matter.
  const int32_t enable[4] = {0, 1, 0, 0};
  fx->SetVectorArray(fx->GetParameterByName(0, "v3LightDirection"), dirs, 2);
  fx->SetVectorArray(fx->GetParameterByName(0, "v4LightColor"), colours, 2);
  fx->SetIntArray(fx->GetParameterByName(0, "bLightEnable"), enable, 4);

  // Needs a layout and a declaration of its own because the shared quad has no normals: the normal
  // starts at byte 12 and a vertex takes 24 bytes.
  struct LitVertex {
    float x, y, z, nx, ny, nz;
  };
  // The normal points to -z and light 1 travels to +z. They are exactly opposed, so the light
  // counts in full: -(-1 x 1) = 1.
  const LitVertex v[4] = {{-1, -1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}, {-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}};
  const VertexElement elements[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Float3, DeclMethod::Default, DeclUsage::Normal, 0},
                                    kDeclEnd};
  IVertexDeclaration* decl = nullptr;
  ASSERT_EQ(kOk, device_->CreateVertexDeclaration(elements, &decl));
  fx->SetTechnique(fx->GetTechniqueByName("Material"));
  uint32_t passes = 0;
  // The pass is begun by hand since DrawTechnique would draw the shared quad, which carries no
  // normals.
  ASSERT_EQ(kOk, fx->Begin(&passes, 0));
  ASSERT_EQ(kOk, fx->BeginPass(0));
  device_->SetVertexDeclaration(decl);
  device_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(LitVertex));
  fx->EndPass();
  fx->End();
  std::vector<uint32_t> px = Read(target);
  // (0.25 + 0.5 x 1, 0 + 0.5 x 1, 0 + 0.5 x 0) with light 1's yellow.
  ExpectNear(0xFFBF8000u, px[8 * kSize + 8], "lit");
  decl->Release();
  target->Release();
  fx->Release();
}

// A single white texel on black turns the blurred picture into a picture of the kernel itself:
// each texel shows the weight with which it read the white one.
TEST_F(EffectDraw, BlurSpreadsOneTexelByTheKernel) {
  IEffect* fx = Load("BLURRING");
  ASSERT_NE(nullptr, fx);
  std::vector<uint32_t> texels(kSize * kSize, 0xFF000000u);
  // Row 7, column 8: far enough from the edges that neither kernel reaches past the texture.
  texels[7 * kSize + 8] = 0xFFFFFFFFu;
  ITexture* source = Texture(kSize, kSize, texels);
  ITexture* work = Target();
  fx->SetTexture(fx->GetParameterByName(0, "TextureToBlur2D"), source);
  // One texel is 1 / 16 of the texture, the step from one tap to the next.
  const float inverse[4] = {1.0f / kSize, 1.0f / kSize, 0, 0};
  fx->SetVector(fx->GetParameterByName(0, "InverseTextureToBlurSize"), inverse);
  DrawTechnique(fx, "Blur5_2D", 0);  // along x
  std::vector<uint32_t> px = Read(work);
  // The weights add up to 16. Tap i is expected in column 6 + i, so the 6 in the middle falls on
  // column 8 and gives 255 x 6 / 16 = 95.6, rounded to 96; the outer taps give 16.
  const int w5[5] = {1, 4, 6, 4, 1};
  for (int i = 0; i < 5; ++i) {
    uint32_t g = static_cast<uint32_t>(std::lround(255.0 * w5[i] / 16.0));
    ExpectNear(0xFF000000u | g << 16 | g << 8 | g, px[7 * kSize + 6 + i], "five taps along x");
  }
  // Column 5 is three texels from the white one, and the kernel reaches two.
  ExpectNear(0xFF000000u, px[7 * kSize + 5], "outside the kernel");
  ExpectNear(0xFF000000u, px[6 * kSize + 8], "other rows stay");

  // The nine-tap kernel along y spreads the texel over nine rows.
  DrawTechnique(fx, "Blur9_2D", 1);
  // The input is still source and not the result of the first draw, so the spread along y is seen
  // alone.
  px = Read(work);
  // The weights add up to 256 and fall on rows 3 to 11 around row 7. The middle gives 255 x 70 /
  // 256 = 69.7, rounded to 70, and the two ends 1.
  const int w9[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
  for (int i = 0; i < 9; ++i) {
    uint32_t g = static_cast<uint32_t>(std::lround(255.0 * w9[i] / 256.0));
    ExpectNear(0xFF000000u | g << 16 | g << 8 | g, px[(3 + i) * kSize + 8], "nine taps along y");
  }
  source->Release();
  work->Release();
  fx->Release();
}

// Draws two particles in one call. Each vertex carries a slot number, and the palettes give the
// scale, colour and position for that slot.
TEST_F(EffectDraw, ParticlesTakeTheirPaletteEntriesBySlot) {
  IEffect* fx = Load("GENERICPARTICLE");
  ASSERT_NE(nullptr, fx);
  ITexture* target = Target();
  // The particles cover a part of the target, and the black checks below read texels that no
  // particle draws.
  device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
  ITexture* white = Texture(1, 1, {0xFFFFFFFFu});
  fx->SetTexture(fx->GetParameterByName(0, "DiffuseTexture"), white);
  fx->SetMatrix(fx->GetParameterByName(0, "g_mView"), IdentityMatrix());
  fx->SetMatrix(fx->GetParameterByName(0, "g_mProj"), IdentityMatrix());
  // Each palette has 64 slots of four floats, so slot s starts at index s * 4: slot 0 at 0 and
  // slot 1 at 4.
  std::vector<float> scale(64 * 4, 0.0f), colour(64 * 4, 0.0f), position(64 * 4, 0.0f);
  // Slot 0: red at the left, slot 1: green at the right, each 0.25 wide.
  scale[0] = scale[1] = scale[4] = scale[5] = 0.25f;
  // Indices 0 and 3 are red and alpha of slot 0; 5 and 7 on the next line are green and alpha of
  // slot 1.
  colour[0] = colour[3] = 1.0f;
  colour[5] = colour[7] = 1.0f;
  position[0] = -0.5f;
  position[4] = 0.5f;
  fx->SetVectorArray(fx->GetParameterByName(0, "ParticleWorldScalePalette"), scale.data(), 64);
  fx->SetVectorArray(fx->GetParameterByName(0, "ParticleColorPalette"), colour.data(), 64);
  fx->SetVectorArray(fx->GetParameterByName(0, "ParticleWorldPositionPalette"), position.data(), 64);

  // The slot travels as the fourth component of the position, which is why the declaration reads a
  // Float4 at byte 0. Normal, colour and texture coordinates follow at bytes 16, 28 and 32.
  struct ParticleVertex {
    float x, y, z, slot, nx, ny, nz;
    uint32_t colour;
    float u, v;
  };
  std::vector<ParticleVertex> v;
  // Six corners make two triangles a slot, so two slots give 12 vertices, the four triangles drawn
  // below.
  for (float slot : {0.0f, 1.0f}) {
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) v.push_back({c[0], c[1], 0, slot, 0, 0, -1, 0xFFFFFFFFu, 0.5f, 0.5f});
  }
  const VertexElement elements[] = {{0, 0, DeclType::Float4, DeclMethod::Default, DeclUsage::Position, 0},
                                    {0, 16, DeclType::Float3, DeclMethod::Default, DeclUsage::Normal, 0},
                                    {0, 28, DeclType::Color, DeclMethod::Default, DeclUsage::Color, 0},
                                    {0, 32, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                                    kDeclEnd};
  IVertexDeclaration* decl = nullptr;
  ASSERT_EQ(kOk, device_->CreateVertexDeclaration(elements, &decl));
  uint32_t passes = 0;
  // No technique is set, so Begin takes the effect's current one, which is the first until another
  // is chosen.
  ASSERT_EQ(kOk, fx->Begin(&passes, 0));
  ASSERT_EQ(kOk, fx->BeginPass(0));
  device_->SetVertexDeclaration(decl);
  device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 4, v.data(), sizeof(ParticleVertex));
  fx->EndPass();
  fx->End();
  // A clip x falls in column (x + 1) x 8: -0.5 gives 4 and 0.5 gives 12. Column 8 is x = 0,
  // between the two particles.
  std::vector<uint32_t> px = Read(target);
  // x = -0.5 is column 4, x = 0.5 column 12; the rows around the middle.
  ExpectNear(0xFFFF0000u, px[8 * kSize + 4], "particle 0");
  ExpectNear(0xFF00FF00u, px[8 * kSize + 12], "particle 1");
  ExpectNear(0xFF000000u, px[8 * kSize + 8], "between them");
  ExpectNear(0xFF000000u, px[2 * kSize + 4], "above particle 0");
  decl->Release();
  white->Release();
  target->Release();
  fx->Release();
}

}  // namespace
