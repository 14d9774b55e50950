// Materials drawing on the headless OpenGL device (64 x 64), read back from
// the back buffer: quads through the generic, lighting (one directional
// light, then none), skinning (a two-matrix palette), sphere-environment,
// particle (130 particles in three passes) and lit particle (the first
// light of the device, from the front and from behind) materials.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MaterialTestSupport.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/GenericLightingEffectMaterial.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/ParticleEffectMaterial.h"
#include "engine/render/SkinningLightingEffectMaterial.h"
#include "engine/render/SphereEnvEffectMaterial.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "pl/time.h"

namespace ORV {
namespace {

// Width and height of the back buffer, which At uses to turn clip space into pixels. With 64, clip
// x from -0.5 to 0.5 covers columns 16 to 47, and the point (0, 0) falls on column 32, row 32.
constexpr unsigned kSide = 64;
// Opaque black as A8R8G8B8. DrawWith clears to it, so it marks a pixel that no geometry covered,
// but it is also what a covered pixel shows when no light or ambient reaches it.
constexpr uint32_t kMaterialBlack = 0xFF000000u;

// Position, normal, colour, texture coordinate, blend weights, blend indices.
const SVertexElement kMeshElements[] = {
    {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
    {24, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 0},   {40, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
    {48, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0}, {64, DECLTYPE_FLOAT4, DECLUSAGE_BLENDINDICES, 0},
    {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};
// Particle corners: xy the corner, w the particle's place in its batch.
const SVertexElement kParticleElements[] = {{0, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0},
                                            {16, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 0},
                                            {32, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
                                            {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};

// Holds one headless device for a test, together with the geometry in use. A mesh builder (Quad,
// ParticleMesh or LitParticleMesh) fills and binds the buffers, DrawWith runs a material over them
// and At reads the result. TearDown unbinds the buffers but does not release them, so a test ends
// with ReleaseGeometry, while the device still exists.
class MaterialGLDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = kSide;
    pp.backBufferHeight = kSide;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    std::string reason;
    // A skip here leaves SetUp before device_ is made. GoogleTest still calls TearDown afterwards,
    // which is why TearDown tests device_ for null.
    if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native_, &reason)))
      GTEST_SKIP() << "no headless OpenGL: " << reason;
    RegisterMaterialArchiveTypes();
    device_ = new CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    // Create comes before reset, and TearDown undoes the two in the opposite order: lost, then
    // destroyed. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(0, CRenderDevice::OnCreateDevice(native_, &desc, device_));
    CRenderDevice::OnResetDevice(native_, &desc, device_);
    // With identity for world, view and projection, vertex positions are already clip-space
    // positions. The coordinates given to Quad and the points passed to At can be compared
    // directly only because of this.
    for (eTransformType t : {TRANSFORM_WORLD, TRANSFORM_VIEW, TRANSFORM_PROJECTION})
      device_->SetTransform(t, GMatrix(IdentityFlag));
    // Copies the built effects into the scratch folder before a test loads them. They are written
    // with upper-case names while the tests ask for names such as "Generic.fxobj", so loading
    // depends on a lookup that ignores case.
    for (const char* stem :
         {"GENERIC", "GENERICLIGHTING", "SKINNINGLIGHTING", "SPHEREENV", "GENERICPARTICLE", "NGPARTICLE"}) {
      std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + stem + ".FXOBJ");
      folder_.Write(std::string("Media/Shaders/") + stem + ".FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
  }
  void TearDown() override {
    if (device_) {
      // Lights are locals of the tests, and an ASSERT that fails midway returns before the test
      // has detached them. Setting the count to 0 here drops such leftovers before the device is
      // shut down.
      device_->SetLightsNum(0);
      device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
      device_->SetIndexBuffer(nullptr);
      CRenderDevice::OnLostDevice(device_);
      CRenderDevice::OnDestroyDevice(device_);
      delete device_;
    }
    // The native device goes last, because the render device was created on it and is shut down
    // through it above.
    pl::gfx::SafeRelease(native_);
    ResourceCacheTestAccess::Fresh();
  }

  // Makes a 1 x 1 texture, so that any texture coordinate samples the same colour, given as
  // 0xAARRGGBB. The caller owns the returned reference and must release it. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  ITexture* Solid(uint32_t colour) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS,
              t->Initialize(1, 1, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
    SLockedRect r{};
    EXPECT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0));
    // One texel of four bytes is the whole surface, so the pitch of the lock plays no part.
    std::memcpy(r.bits, &colour, 4);
    t->UnlockSurface(0, 0);
    return t;
  }

  // Vertex and index buffers bound with a declaration of their layout.
  void Bind(IVertexBuffer* vertices, IIndexBuffer* indices) {
    CGrowableArray<IVertexBuffer*> streams;
    streams.push_back(vertices);
    CVertexDeclaration* decl = nullptr;
    // The declaration is derived from the buffers themselves, so it has to be made after them. A
    // failed ASSERT returns from Bind alone: the calling test carries on, with the failure
    // recorded.
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams, nullptr, indices, decl));
    device_->SetVertexDeclaration(decl);
    device_->SetVertexBuffers(streams);
    device_->SetIndexBuffer(indices);
    // Gives up the reference that CreateVertexDeclaration handed out; decl is not touched after
    // the device has been given it.
    decl->Release();
  }

  // A quad from x0 to x1 (clip space), y -0.5 to 0.5, facing the viewer,
  // skinned wholly by palette matrix 1.
  void Quad(float x0, float x1) {
    // The pointers below are overwritten, so the buffers of an earlier call have to be unbound and
    // released first.
    ReleaseGeometry();
    vertices_ = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 4, kMeshElements, MEMPOOL_MANAGED);
    ASSERT_NE(nullptr, vertices_);
    auto* v = static_cast<float*>(vertices_->Lock(BUFFERLOCK_WRITE));
    ASSERT_NE(nullptr, v);
    // Bottom left, bottom right, top left, top right. The index list 0, 1, 2 and 2, 1, 3 makes two
    // triangles that share the diagonal from corner 1 to corner 2.
    const float corners[4][2] = {{x0, -0.5f}, {x1, -0.5f}, {x0, 0.5f}, {x1, 0.5f}};
    for (int i = 0; i < 4; ++i) {
      // The 20 floats follow kMeshElements: position at float 0, normal (0, 0, -1) at 3, white at
      // 6, texture coordinate at 10, weights at 12, indices at 16. Multiplied by 4 these are the
      // byte offsets 0, 12, 24, 40, 48 and 64, so the table and this array must change together.
      const float vertex[20] = {corners[i][0], corners[i][1], 0.5f, 0, 0, -1, 1, 1, 1, 1, 0.5f, 0.5f, 1, 0, 0, 0,
                                1, 0, 0, 0};
      std::memcpy(v + i * 20, vertex, sizeof vertex);
    }
    vertices_->Unlock();
    Indices({0, 1, 2, 2, 1, 3});
    Bind(vertices_, indices_);
  }

  // 64 particle quads, corner w = the particle's place in the batch.
  void ParticleMesh() {
    ReleaseGeometry();
    // 64 quads of 4 corners make the 256 vertices.
    vertices_ = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 256, kParticleElements, MEMPOOL_MANAGED);
    ASSERT_NE(nullptr, vertices_);
    auto* v = static_cast<float*>(vertices_->Lock(BUFFERLOCK_WRITE));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<unsigned> indices;
    for (unsigned q = 0; q < 64; ++q) {
      for (int i = 0; i < 4; ++i) {
        // Ten floats, as in kParticleElements: four of position, four of colour, two of texture
        // coordinate. Quad 5 fills vertices 20 to 23, each with 5 in w, which picks entry 5 of the
        // palettes sent for the pass.
        const float vertex[10] = {corners[i][0], corners[i][1], 0, float(q), 1, 1, 1, 1, 0.5f, 0.5f};
        std::memcpy(v + (q * 4 + i) * 10, vertex, sizeof vertex);
      }
      // Shifts the two triangles to the quad's own corners: quad 1 gives 4, 5, 6, 6, 5, 7. In all
      // there are 384 indices, or 128 triangles, and the highest index is 255.
      for (unsigned k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(q * 4 + k);
    }
    vertices_->Unlock();
    Indices(indices);
    Bind(vertices_, indices_);
  }

  // One lit-particle quad (corner normals 0: the quad faces the viewer).
  void LitParticleMesh() {
    // This layout has a normal between position and colour, which moves the colour to byte 28 and
    // the texture coordinate to byte 44. A vertex is 13 floats, and the copy loop below steps by
    // that number.
    static const SVertexElement elements[] = {{0, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0},
                                              {16, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                              {28, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 0},
                                              {44, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
                                              kVertexElementEnd};
    ReleaseGeometry();
    vertices_ = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 4, elements, MEMPOOL_MANAGED);
    ASSERT_NE(nullptr, vertices_);
    auto* v = static_cast<float*>(vertices_->Lock(BUFFERLOCK_WRITE));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      const float vertex[13] = {corners[i][0], corners[i][1], 0, 0, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f};
      std::memcpy(v + i * 13, vertex, sizeof vertex);
    }
    vertices_->Unlock();
    Indices({0, 1, 2, 2, 1, 3});
    Bind(vertices_, indices_);
  }

  // Fills a new 16-bit index buffer, so an index must stay below 65536. It overwrites indices_
  // without releasing it; the mesh builders have called ReleaseGeometry by then.
  void Indices(const std::vector<unsigned>& list) {
    indices_ = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, static_cast<unsigned>(list.size()), MEMPOOL_MANAGED);
    ASSERT_NE(nullptr, indices_->Lock(BUFFERLOCK_WRITE));
    for (unsigned i = 0; i < list.size(); ++i) indices_->SetIndex(i, list[i]);
    indices_->Unlock();
  }

  // Unbinds before releasing, so that the device is not left pointing at buffers that are gone. It
  // also runs with both pointers null, as in the first mesh of a test.
  void ReleaseGeometry() {
    device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
    device_->SetIndexBuffer(nullptr);
    ReleaseAndClear(vertices_);
    ReleaseAndClear(indices_);
  }

  // Clears, then draws the bound geometry through the material's protocol.
  int DrawWith(CMaterial& material, unsigned primitives) {
    EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(3, GColor(kMaterialBlack), 1.0f, 0));
    device_->BeginScene("");
    int passes = 0;
    {
      // The inner block ends the life of the state context before EndScene is called.
      CRenderDeviceStateContext context(device_);
      // The material decides how many passes there are, for example 3 for 130 particles. With 0
      // the loop is skipped, yet EndMaterial still closes what BeginMaterial opened.
      passes = material.BeginMaterial(context);
      for (int i = 0; i < passes; ++i) {
        const unsigned pass = static_cast<unsigned>(i);
        EXPECT_TRUE(material.BeginPass(pass, context));
        // The same geometry is drawn in each pass; what differs is what BeginPass sent. The count
        // is in triangles: 2 for a single quad, 128 for the particle mesh.
        EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0,
                                                                      vertices_->GetNumElements(), 0, primitives));
        material.EndPass();
      }
      material.EndMaterial(context);
    }
    device_->EndScene();
    return passes;
  }

  // The pixel at clip-space (x, y).
  uint32_t At(float x, float y) {
    // Row 0 is the top of the image, so y is flipped. At(-0.8, 0) reads column 6, row 32. x must
    // stay below 1 and y above -1, since x = 1 would give column 64, one past the last.
    const unsigned px = static_cast<unsigned>((x + 1) / 2 * kSide), py = static_cast<unsigned>((1 - y) / 2 * kSide);
    pl::gfx::ISurface* bb = nullptr;
    native_->GetBackBuffer(0, 0, &bb);
    pl::gfx::LockedRect r;
    uint32_t value = 0;
    // If the lock fails, the value stays 0. No expected pixel has an alpha of 0, so the comparison
    // in the test then fails too.
    if (pl::gfx::Succeeded(bb->LockRect(&r, nullptr, pl::gfx::kLockReadOnly))) {
      // Steps down by the pitch of the lock, as a row may be longer than its 64 x 4 bytes.
      std::memcpy(&value, static_cast<uint8_t*>(r.bits) + static_cast<size_t>(py) * r.pitch + px * 4, 4);
      bb->UnlockRect();
    }
    bb->Release();
    return value;
  }

  ScratchDataFolder folder_;
  pl::gfx::IDevice* native_ = nullptr;
  CRenderDevice* device_ = nullptr;
  // The geometry now bound, owned by the fixture. DrawWith also reads the vertex count from it.
  IVertexBuffer* vertices_ = nullptr;
  IIndexBuffer* indices_ = nullptr;
};

// Creates a material, loads its effect and then selects the technique. It returns null if the
// class id does not give a T; a failed load is reported, but the material is still returned. The
// caller releases it.
template <class T>
T* LoadedMaterial(uint32_t classId, const char* file, const char* technique) {
  auto* m = dynamic_cast<T*>(CMaterialManager::Create(classId));
  EXPECT_TRUE(m && m->LoadEffect(TString<char>(file))) << file;
  if (m) m->SelectTechniqueByName(TString<char>(technique));
  return m;
}

TEST_F(MaterialGLDraw, GenericQuadTakesItsTextureAndColours) {
  Quad(-0.5f, 0.5f);
  ITexture* texture = Solid(0xFF00FFFFu);  // cyan
  auto* m = LoadedMaterial<CGenericEffectMaterial>(ClassId::CGenericEffectMaterial, "Generic.fxobj", "TexturedMaterial");
  m->SetTexture(texture, 0);
  m->SetAmbient(GColor(0, 0, 0, 255), 0);
  m->SetDiffuse(GColor(0, 255, 0, 255), 0);
  EXPECT_EQ(1, DrawWith(*m, 2));
  EXPECT_EQ(0xFF00FF00u, At(0, 0));  // cyan texture x green
  // Points to the left of and above the quad keep the clear colour: -0.8 is column 6, while the
  // quad begins at column 16.
  EXPECT_EQ(kMaterialBlack, At(-0.8f, 0));
  EXPECT_EQ(kMaterialBlack, At(0, 0.8f));
  // Material, texture and geometry are released before TearDown destroys the device they were made
  // on.
  m->Release();
  texture->Release();
  ReleaseGeometry();
}

TEST_F(MaterialGLDraw, LightingQuadIsLitOnlyByItsDirectionalLight) {
  Quad(-0.5f, 0.5f);
  auto* m = LoadedMaterial<CGenericLightingEffectMaterial>(ClassId::CGenericLightingEffectMaterial,
                                                           "GenericLighting.fxobj", "Material");
  // Without ambient, any brightness has to come from the light. The white diffuse then lets the
  // light's red through unchanged.
  m->SetAmbient(GColor(0, 0, 0, 255), 0);
  m->SetDiffuse(GColor(255, 255, 255, 255), 0);
  // Shining along +z onto the quad's normal (0, 0, -1).
  MaterialTestLight light(ClassId::CDirectionalLight, GColor(255, 0, 0, 255), 1.0f, LightMatrix({0, 0, 1}, {0, 0, 0}));
  device_->SetLightsNum(1);
  device_->SetLight(0, &light);
  EXPECT_EQ(1, DrawWith(*m, 2));
  EXPECT_EQ(0xFFFF0000u, At(0, 0));
  // Detaches the light, a local of this test, and sets up the second half: the same material must
  // take up the changed light count at its next draw.
  device_->SetLightsNum(0);
  EXPECT_EQ(1, DrawWith(*m, 2));
  EXPECT_EQ(kMaterialBlack, At(0, 0));  // no light, no ambient
  m->Release();
  ReleaseGeometry();
}

TEST_F(MaterialGLDraw, SkinnedQuadFollowsItsPaletteMatrix) {
  Quad(-0.25f, 0.25f);
  auto* m = LoadedMaterial<CSkinningLightingEffectMaterial>(ClassId::CSkinningLightingEffectMaterial,
                                                            "SkinningLighting.fxobj", "Material");
  m->SetAmbient(GColor(0, 0, 255, 255), 0);
  CGrowableArray<GMatrix> palette;
  palette.push_back(GMatrix(IdentityFlag));
  // The vertices name matrix 1 with full weight, so the quad moves from -0.25..0.25 to 0.25..0.75.
  // Had matrix 0 been used, the quad would have stayed in the middle, where black is expected.
  GMatrix right(IdentityFlag);
  right.SetTranslation(GVector3(0.5f, 0, 0));
  palette.push_back(right);
  device_->SetSkinMatrixPalette(&palette);
  EXPECT_EQ(1, DrawWith(*m, 2));
  // The device was given a pointer to a local array, so it is taken back before the array goes.
  device_->SetSkinMatrixPalette(nullptr);
  EXPECT_EQ(0xFF0000FFu, At(0.5f, 0));  // moved right by matrix 1
  EXPECT_EQ(kMaterialBlack, At(0, 0));
  m->Release();
  ReleaseGeometry();
}

TEST_F(MaterialGLDraw, SphereEnvironmentAddsItsEnvironmentTexture) {
  Quad(-0.5f, 0.5f);
  ITexture* white = Solid(0xFFFFFFFFu);
  ITexture* green = Solid(0xFF00FF00u);
  auto* m = LoadedMaterial<CSphereEnvEffectMaterial>(ClassId::CSphereEnvEffectMaterial, "SphereEnv.fxobj",
                                                     "TexturedMaterial_Normals");
  m->SetTexture(white, 0);
  m->SetTexture(green, 1);
  // Set 0 is white under a black ambient and set 1 is green under a white one, so a pure green
  // pixel can come only from the texture in slot 1.
  m->SetAmbient(GColor(0, 0, 0, 255), 0);
  m->SetAmbient(GColor(255, 255, 255, 255), 1);
  EXPECT_EQ(1, DrawWith(*m, 2));
  EXPECT_EQ(0xFF00FF00u, At(0, 0));
  m->Release();
  white->Release();
  green->Release();
  ReleaseGeometry();
}

TEST_F(MaterialGLDraw, ParticlesOfThreeBatchesEachDrawInTheirPass) {
  ParticleMesh();
  ITexture* white = Solid(0xFFFFFFFFu);
  auto* m = dynamic_cast<CParticleEffectMaterial*>(CMaterialManager::Create(ClassId::CParticleEffectMaterial));
  ASSERT_TRUE(m->LoadEffect(TString<char>("GenericParticle.fxobj"), eCreateEffectMode_Shared));
  m->SelectTechniqueByName(TString<char>("Default"));
  m->SetTexture(white, 0);
  // 130 particles, all of size 0 but one in each batch.
  std::vector<GVector4> position(130, GVector4(0, 0, 0.5f, 1)), scale(130, GVector4(0, 0, 0, 0)),
      colour(130, GVector4(1, 1, 1, 1));
  // One visible particle for each batch of 64: 5 is in the first, 70 is place 6 of the second and
  // 129 is place 1 of the third. Their positions and colours differ, so a batch that is missing or
  // wrongly offset shows up at its own pixel.
  const struct {
    unsigned index;
    float x;
    GVector4 colour;
  } shown[] = {{5, -0.6f, {1, 0, 0, 1}}, {70, 0.0f, {0, 1, 0, 1}}, {129, 0.6f, {0, 0, 1, 1}}};
  for (const auto& s : shown) {
    position[s.index] = GVector4(s.x, 0, 0.5f, 1);
    scale[s.index] = GVector4(0.1f, 0.1f, 0, 0);
    colour[s.index] = s.colour;
  }
  m->SetPositionPalette(position.data());
  m->SetScalePalette(scale.data());
  m->SetColorPalette(colour.data());
  // The palettes are passed as bare pointers, so this count is what bounds the reading. It must
  // not exceed the length of the three arrays.
  m->SetNumberOfPalette(130);
  // Each pass draws the full mesh of 128 triangles, though the last batch has two particles. The
  // remaining 62 quads must get a scale of 0, which collapses them to nothing.
  EXPECT_EQ(3, DrawWith(*m, 128));
  EXPECT_EQ(0xFFFF0000u, At(-0.6f, 0));
  EXPECT_EQ(0xFF00FF00u, At(0.0f, 0));
  EXPECT_EQ(0xFF0000FFu, At(0.6f, 0));
  EXPECT_EQ(kMaterialBlack, At(-0.3f, 0));
  m->Release();
  white->Release();
  ReleaseGeometry();
}

// The lit particle material takes the device's first light only: its
// direction towards the light and position always, its colour and switch
// only for a directional light; no ambient; translucency from texture 0
// when texture 2 is missing; the wall clock as its time.
TEST_F(MaterialGLDraw, LitParticlesTakeTheFirstLight) {
  LitParticleMesh();
  ITexture* white = Solid(0xFFFFFFFFu);
  ITexture* black = Solid(0xFF000000u);
  auto* m = dynamic_cast<CNGParticleEffectMaterial*>(CMaterialManager::Create(ClassId::CNGParticleEffectMaterial));
  ASSERT_NE(nullptr, m);
  ASSERT_TRUE(m->LoadEffect(TString<char>("NGParticle.fxobj"), eCreateEffectMode_Shared));
  m->SelectTechniqueByName(TString<char>("Default"));
  m->SetTexture(white, 0);
  const GVector4 position(0, 0, 0.5f, 1), scale(0.3f, 0.3f, 0, 0), colour(1, 1, 1, 1);
  m->SetPositionPalette(&position);
  m->SetScalePalette(&scale);
  m->SetColorPalette(&colour);
  m->SetNumberOfPalette(1);
  device_->SetGlobalAmbient(GColor(128, 128, 128, 255));  // not the particles' ambient
  const GColor orange(255, 128, 0, 255);
  // Reads the first vector of an effect parameter. The -99 filling ensures that a failed read is
  // not mistaken for a value of 0.
  auto vectors = [&](const char* name) {
    std::vector<float> v(4, -99.0f);
    pl::gfx::IEffect* fx = m->GetEffect()->GetEffect();
    EXPECT_TRUE(pl::gfx::Succeeded(fx->GetVectorArray(fx->GetParameterByName(0, name), v.data(), 1))) << name;
    return v;
  };
  struct Case {
    const char* name;
    uint32_t lightClass;  // 0: no light
    float shines;         // z of the direction the light shines along
    bool translucencyBlack;
    uint32_t pixel;
  };
  // The two cases lit from behind differ only in the translucency texture: the white of texture 0
  // lets the orange through, black stops it. Orange (255, 128, 0) reads back as FF8000, since 128
  // is 0x80.
  const Case cases[] = {
      {"no light: no ambient either", 0, 1, false, kMaterialBlack},
      {"directional from the front", ClassId::CDirectionalLight, 1, false, 0xFFFF8000u},
      {"directional from behind, through texture 0", ClassId::CDirectionalLight, -1, false, 0xFFFF8000u},
      {"directional from behind, opaque translucency", ClassId::CDirectionalLight, -1, true, kMaterialBlack},
      {"point light: switched off", ClassId::CPointLight, 1, false, kMaterialBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One material serves all the cases, so the slot is set anew each time; null empties it again.
    m->SetTexture(c.translucencyBlack ? black : nullptr, CNGParticleEffectMaterial::TRANSLUCENCY_TEXTURE);
    GMatrix world = LightMatrix({0, 0, c.shines}, {1, 2, 3});
    MaterialTestLight light(c.lightClass, orange, 1.0f, world);
    device_->SetLightsNum(c.lightClass ? 1 : 0);
    if (c.lightClass) device_->SetLight(0, &light);
    // Clock readings before and after the draw bracket the time the material takes in between.
    const double before = double(pl::PerfCounter()) / double(pl::PerfFrequency());
    EXPECT_EQ(1, DrawWith(*m, 2));
    const double after = double(pl::PerfCounter()) / double(pl::PerfFrequency());
    EXPECT_EQ(c.pixel, At(0, 0));
    EXPECT_EQ(kMaterialBlack, At(0.8f, 0.8f));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), vectors("g_v4AmbientColor"));
    const std::vector<float> to = vectors("g_aV3LightDirection"), at = vectors("g_aV3LightPosition");
    if (c.lightClass) {
      // The effect gets the direction towards the light, so a light shining along +z arrives as
      // (0, 0, -1). This holds for the point light too, even though it is switched off. A zero
      // that became -0 still compares equal.
      EXPECT_EQ((std::vector<float>{0, 0, -c.shines}), std::vector<float>(to.begin(), to.begin() + 3));
      EXPECT_EQ((std::vector<float>{1, 2, 3}), std::vector<float>(at.begin(), at.begin() + 3));
    } else {
      // Without a light, fixed defaults are sent. The y checked here is 0.5 / sqrt(0.25 + 1) =
      // 0.4472136.
      EXPECT_NEAR(0.4472136f, to[1], 1e-6f);  // (0, 0.5, 1) normalised
      EXPECT_EQ((std::vector<float>{0, 10, 0}), std::vector<float>(at.begin(), at.begin() + 3));
    }
    float time = -1;
    pl::gfx::IEffect* fx = m->GetEffect()->GetEffect();
    ASSERT_TRUE(pl::gfx::Succeeded(fx->GetFloatArray(fx->GetParameterByName(0, "g_fTime"), &time, 1)));
    // The second of slack on either side leaves room for rounding, as the effect holds the time as
    // a float.
    EXPECT_GE(time, float(before) - 1.0f);
    EXPECT_LE(time, float(after) + 1.0f);
    // The light is destroyed at the end of this round, so the device has to let go of it first.
    device_->SetLightsNum(0);
  }
  m->Release();
  white->Release();
  black->Release();
  ReleaseGeometry();
}

}  // namespace
}  // namespace ORV
