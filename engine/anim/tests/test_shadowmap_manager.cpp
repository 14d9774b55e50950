// The shadow-map manager on the recording device: its targets, defaults,
// the focus of the light projection (which casters it takes, where the
// receivers land in the map), the cases that leave the map empty, and the
// caster collection's sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/ShadowmapManager.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/tests/MeshTestSupport.h"

namespace ORV {
namespace {

// Drives the shadow-map manager on a recording device and judges it by the calls it logs, its
// caster count and the matrix it publishes for receivers. The fixture sets up the device, the
// shadow effect, a camera and a directional light; a test adds casters to a shared list,
// initialises the manager and runs Generate, which passes this slab as the scene's body. One group
// of tests covers the targets and the light's focus, another the scissor rectangles, which show
// that a pass clears just what was drawn before. The last test works on the renderers directly and
// looks at the sections into which they sort meshes.
const SimpleConvexBody kSceneSlab(CAABoundingBox(GVector3(-5000, -10, -5000), GVector3(5000, 20, 5000)));

class ShadowmapManagerTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    MeshDeviceTest::SetUp();
    pl::gfx::SurfaceDesc desc{};
    ASSERT_EQ(0, CRenderDevice::OnCreateDevice(native_, &desc, device_));
    CRenderDevice::OnResetDevice(native_, &desc, device_);
    // The effect must be in the scratch folder before a test calls Initialize, since the manager
    // loads it there. The test of a missing effect deletes this same file first.
    const std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "SHADOWMAP.FXOBJ");
    ASSERT_FALSE(bytes.empty());
    folder_.Write("Media/Shaders/SHADOWMAP.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    camera_ = Own(static_cast<CCamera*>(CCamera::Create()));
    // At (0, 5, -20) looking along +Z, slightly down.
    camera_->LookAt(GVector3(0, 5, -20), GVector3(0, 0, 0), GVector3(0, 1, 0));
    camera_->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    camera_->SetViewport(0, 0, 16, 16);
    light_ = Own(static_cast<CDirectionalLight*>(CDirectionalLight::Create()));
    // The light shines down and towards -X: a point at height 10 throws its shadow 5 units to that
    // side.
    light_->LookAt(GVector3(5, 10, 0), GVector3(0, 0, 0), GVector3(0, 0, 1));
  }
  // The manager and the caster list are emptied while the device is still up, and only then is the
  // device taken through its lost and destroy steps.
  void TearDown() override {
    manager_.Uninitialize();
    objects_.RemoveAll();
    CRenderDevice::OnLostDevice(device_);
    CRenderDevice::OnDestroyDevice(device_);
    MeshDeviceTest::TearDown();
    ResourceCacheTestAccess::Fresh();
  }
  // A unit box-ish caster (one triangle list) at p, listed as a candidate.
  CModel3d* Caster(const GVector3& p) {
    CModel3d* model = Own(static_cast<CModel3d*>(CModel3d::Create()));
    model->AddMesh(TriangleMesh({{-1, -1, -1}, {1, -1, -1}, {0, 1, 1}}), true);
    model->SetTranslation(p);
    objects_.Add(model);
    return model;
  }
  void Generate() {
    // The log is emptied first, so that Calls and Draws describe this one pass.
    rec_->Clear();
    manager_.Generate(device_, camera_, light_, kSceneSlab, objects_);
  }
  size_t Draws() { return Calls("Draw").size(); }

  ScratchDataFolder folder_;
  CShadowmapManager manager_;
  CObjects3dManager objects_;
  CCamera* camera_ = nullptr;
  CDirectionalLight* light_ = nullptr;
};

TEST_F(ShadowmapManagerTest, DefaultsAndTheMatrixBeforeAnyMap) {
  const CShadowmapManager::SConfig& c = manager_.GetConfig();
  EXPECT_EQ(eLight_Directional, c.m_eLightType);
  EXPECT_EQ(150.0f, c.m_fViewFrustumShadowFarDist);
  EXPECT_EQ(0.0f, c.m_fViewFrustumShadowNearDist);
  EXPECT_TRUE(c.m_bLightCamAlignment);
  EXPECT_TRUE(c.m_bUseViewDirAsInterestDir);
  EXPECT_EQ(eSHADOWMAPPINGMODE_LISPSM, c.m_eMode);
  EXPECT_FALSE(c.m_bAdaptiveSceneVolume);
  EXPECT_TRUE(c.m_oLiSPSM.m_bUseClosedForm);
  EXPECT_EQ(1.0f, c.m_oLiSPSM.m_fClosedFormFactor);
  EXPECT_TRUE(c.m_bBiasing);
  EXPECT_FLOAT_EQ(0.03f, c.m_fDepthBias);
  EXPECT_EQ(1.0f, c.m_fSlopeScaledDepthBias);
  EXPECT_EQ(128, c.m_uAlphaThreshold);
  EXPECT_EQ(CULL_NONE, c.m_eCullMode);
  EXPECT_TRUE(c.m_bColorTargetOutput);
  EXPECT_FALSE(manager_.IsInitialized());
  for (const GVector3& p : {GVector3(0, 0, 0), GVector3(100, -3, 7)}) {
    // Until a map has been made, the published matrix sends points to depth -1, in front of the
    // map's range of 0 to 1, so that nothing reads as shadowed. Two points far apart show that the
    // value does not depend on position.
    const GVector3 q = p.GetTransformedPoint(manager_.GetWorldToSMapMatrix());
    EXPECT_EQ(-1.0f, q.z);
  }
  // Generate on an uninitialised manager does nothing.
  Caster(GVector3(0, 1, 0));
  Generate();
  EXPECT_EQ(0u, Draws());
}

TEST_F(ShadowmapManagerTest, TargetsByDepthBitsAndColourOutput) {
  struct Case {
    unsigned bits;
    eTEXTUREFORMAT format;
  };
  // 16 and 32 bits pick their own formats; 24 and a count without a format of its own, here 8,
  // both end at D24X8.
  for (const Case c : {Case{16, TEXFMT_D16}, Case{32, TEXFMT_D32}, Case{24, TEXFMT_D24X8}, Case{8, TEXFMT_D24X8}}) {
    ITexture2d* colour = nullptr;
    IDepthStencil* depth = nullptr;
    ASSERT_TRUE(CShadowmapManager::CreateShadowmaps(device_, true, 64, 32, c.bits, colour, depth)) << c.bits;
    EXPECT_EQ(c.format, depth->GetFormat());
    EXPECT_EQ(TEXFMT_R32F, colour->GetFormat());
    EXPECT_NE(0u, colour->GetFlags() & TEXFLAG_RENDERTARGET);
    EXPECT_EQ(32u, colour->GetHeight(0));
    colour->Release();
    depth->Release();
  }
  // The pointer starts as a junk value that must not be followed, to show that CreateShadowmaps
  // writes null when no colour target is wanted and does not merely leave the argument alone.
  ITexture2d* colour = reinterpret_cast<ITexture2d*>(1);
  IDepthStencil* depth = nullptr;
  ASSERT_TRUE(CShadowmapManager::CreateShadowmaps(device_, false, 8, 8, 24, colour, depth));
  EXPECT_EQ(nullptr, colour);
  depth->Release();

  // The race pipeline's figures; the map is the colour target.
  ASSERT_TRUE(manager_.Initialize(device_, 2048, 1024, 24, 512));
  EXPECT_TRUE(manager_.IsInitialized());
  EXPECT_EQ(manager_.GetColorTarget(), manager_.GetShadowmap());
  EXPECT_EQ(2048u, manager_.GetLightCamera()->GetViewport().width);
  EXPECT_EQ(1024u, manager_.GetLightCamera()->GetViewport().height);
  EXPECT_NE(nullptr, manager_.DebugGetConvexBodyObj3d());
  EXPECT_TRUE(manager_.GetRenderer().IsInitialized());
  // The five sections have the ids 0, 1, 2, 4 and 5; there is no section 3, so an id is not an
  // index.
  EXPECT_EQ(5u, manager_.GetRenderer().GetSectionCount());

  // Depth only: the map is the depth target and the pass clears depth and
  // stencil only.
  manager_.Uninitialize();
  // The switch is set before Initialize, because that is where the targets are made.
  manager_.EnableColorTargetOutput(false);
  ASSERT_TRUE(manager_.Initialize(device_, 64, 64, 24, 0));
  EXPECT_EQ(nullptr, manager_.GetColorTarget());
  EXPECT_EQ(manager_.GetDepthStencilTarget(), manager_.GetShadowmap());

  // A colour target that is not R32F fails the target form.
  IDepthStencil* ownDepth = nullptr;
  ITexture2d* wrong = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, wrong->Initialize(64, 64, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                                 TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
  ITexture2d* unused = nullptr;
  ASSERT_TRUE(CShadowmapManager::CreateShadowmaps(device_, false, 64, 64, 24, unused, ownDepth));
  // Colour output is turned back on so that the format of the colour target matters again.
  manager_.EnableColorTargetOutput(true);
  EXPECT_FALSE(manager_.Initialize(ownDepth, wrong, 0));
  // The manager was running with depth only before this call. A failed Initialize leaves it
  // uninitialised and does not fall back to the earlier targets.
  EXPECT_FALSE(manager_.IsInitialized());
  EXPECT_FALSE(manager_.Initialize(nullptr, nullptr, 0));
  wrong->Release();
  ownDepth->Release();
}

TEST_F(ShadowmapManagerTest, MissingEffectStillInitialisesAndDrawsWithMaterials) {
  std::filesystem::remove(std::filesystem::current_path() / "Media/Shaders/SHADOWMAP.FXOBJ");
  ASSERT_TRUE(manager_.Initialize(device_, 64, 64, 24, 16));
  // The manager comes up although its renderer has no effect, so callers who need the effect must
  // ask the renderer and not only the manager.
  EXPECT_FALSE(manager_.GetRenderer().IsInitialized());
  CModel3d* caster = Caster(GVector3(0, 1, 0));
  std::vector<std::string> log;
  // The material writes to the log when it is used, which shows that the caster was drawn through
  // it in place of the shadow effect.
  caster->GetMeshArray()->at(0)->AddMaterial(NewMaterial(&log));
  Generate();
  EXPECT_EQ(1u, manager_.GetLastCasterCount());
  EXPECT_FALSE(log.empty()) << "the caster drew with its own material";
}

TEST_F(ShadowmapManagerTest, FocusTakesCastersInTheLightFrustumAndMapsReceiversIntoTheMap) {
  ASSERT_TRUE(manager_.Initialize(device_, 256, 256, 24, 64));
  struct Case {
    const char* what;
    float far;
    GVector3 position;
    bool cast;
  };
  // The second caster stands outside the view but still matters: going down the light's direction
  // from (8, 18, 20) by 1.8 times (5, 10, 0) lands on the ground at (-1, 0, 20), in plain view.
  // The third is some 420 units from the camera, past a shadow distance of 150 but within 1000.
  const Case cases[] = {
      {"in front of the viewer", 150.0f, GVector3(0, 1, 10), true},
      {"high above the view, towards the light", 150.0f, GVector3(8, 18, 20), true},
      {"beyond the shadow distance", 150.0f, GVector3(0, 1, 400), false},
      {"the same within a longer distance", 1000.0f, GVector3(0, 1, 400), true},
      {"far to the side", 150.0f, GVector3(900, 1, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects_.RemoveAll();
    manager_.SetViewFrustumShadowFarDist(c.far);
    // With this caster present the pass always has something to focus on, so a rejected second
    // caster shows as a count of 1 and not as an empty map.
    Caster(GVector3(0, 1, 5));  // one caster always seen
    Caster(c.position);
    Generate();
    EXPECT_EQ(c.cast ? 2u : 1u, manager_.GetLastCasterCount());
    EXPECT_EQ(c.cast ? 2u : 1u, Draws());
    // Receivers on the ground in view and within the distance land inside
    // the map, depth in [0, 1].
    const GMatrix& toMap = manager_.GetWorldToSMapMatrix();
    // The points are checked in every case, since the focus is fitted anew when the casters or the
    // distance change. The small margin allows for rounding at the map's edge.
    for (const GVector3& ground : {GVector3(0, 0, 5), GVector3(-5, 0, 20), GVector3(10, 0, 60)}) {
      const GVector3 q = ground.GetTransformedPoint(toMap);
      EXPECT_LE(std::fabs(q.x), 1.001f) << ground.x << "," << ground.z;
      EXPECT_LE(std::fabs(q.y), 1.001f) << ground.x << "," << ground.z;
      EXPECT_GE(q.z, -0.001f);
      EXPECT_LE(q.z, 1.001f);
    }
  }
}

TEST_F(ShadowmapManagerTest, PublishedMatrixIsTheUnbiasedOneAndModesStayFinite) {
  ASSERT_TRUE(manager_.Initialize(device_, 128, 128, 24, 8));
  Caster(GVector3(0, 1, 5));
  struct Case {
    const char* what;
    eSHADOWMAPPINGMODE mode;
    bool closedForm, alignment, interest;
  };
  const Case cases[] = {
      {"warped, closed form", eSHADOWMAPPINGMODE_LISPSM, true, true, true},
      {"warped, general form", eSHADOWMAPPINGMODE_LISPSM, false, true, true},
      {"uniform", eSHADOWMAPPINGMODE_UNIFORM, true, true, true},
      {"warped, own look rotation", eSHADOWMAPPINGMODE_LISPSM, true, true, false},
      {"warped, unaligned light camera", eSHADOWMAPPINGMODE_LISPSM, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One manager serves all cases, so each case sets all of its switches; one left out would keep
    // its value from the case before.
    manager_.SetShadowmappingMode(c.mode);
    SLiSPSMParams lispsm;
    lispsm.m_bUseClosedForm = c.closedForm;
    manager_.SetLiSPSMParams(lispsm);
    manager_.EnableLightCamAlignment(c.alignment);
    manager_.EnableUseViewDirAsInterestDir(c.interest);
    Generate();
    // View comes first and projection second, the order for points multiplied as row vectors.
    const GMatrix expected = manager_.GetLightCamera()->GetViewMatrix() * manager_.GetLastProjection();
    const GMatrix& published = manager_.GetWorldToSMapMatrix();
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::isfinite(published(r, k)));
        // The tolerance grows with the element: one of 1000 may be off by about 0.1, one near 0 by
        // 0.0001.
        EXPECT_NEAR(expected(r, k), published(r, k), 1e-4f * (1.0f + std::fabs(expected(r, k))));
      }
    EXPECT_EQ(1u, Draws());
  }
}

TEST_F(ShadowmapManagerTest, NothingToFocusLeavesAClearedMapAndAHarmlessMatrix) {
  ASSERT_TRUE(manager_.Initialize(device_, 64, 64, 24, 8));
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no candidates", [] {}},
      {"only hidden casters",
       [this] { Caster(GVector3(0, 1, 5))->SetFlags(CObject3d::FLAG_HIDDEN, ~0u); }},
      {"a point light",
       [this] {
         // The caster is in view, so the empty map is due to the light's type alone.
         Caster(GVector3(0, 1, 5));
         manager_.SetLightType(eLight_Point);
       }},
      {"view straight along the light",
       [this] {
         Caster(GVector3(0, 1, 5));
         // Camera and light both look along (0, -20, 0.0001), so the two directions span no plane
         // from which the warp could take its axis. Neither is put back afterwards, so this case
         // has to stay last.
         camera_->LookAt(GVector3(0, 10, 0), GVector3(0, -10, 0.0001f), GVector3(0, 0, 1));
         light_->LookAt(GVector3(0, 20, 0), GVector3(0, 0, 0.0001f), GVector3(0, 0, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects_.RemoveAll();
    ASSERT_TRUE(manager_.Initialize(device_, 64, 64, 24, 8));  // a fresh map: the first pass clears it whole
    // Undoes the point light of an earlier case. It must come before arrange, which may choose the
    // type again.
    manager_.SetLightType(eLight_Directional);
    c.arrange();
    Generate();
    const GMatrix& m = manager_.GetWorldToSMapMatrix();
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(m(r, k)));
    EXPECT_EQ(1u, Calls("Clear").size()) << "the map is cleared";
    // Looking along the light is awkward but not empty: the caster is still drawn and the matrix
    // only has to be finite. The branch goes by the case's text, so the two strings must be
    // changed together.
    if (std::string(c.what) == "view straight along the light") {
      EXPECT_EQ(1u, Draws());
    } else {
      EXPECT_EQ(0u, Draws());
      EXPECT_EQ(-1.0f, GVector3(3, 0, 3).GetTransformedPoint(m).z) << "receivers find no shadow";
    }
  }
}

// The scissor rectangle in force at each recorded call whose name starts
// so, in order.
struct Rect {
  int l, t, r, b;
  // Shared edges count as inside, so a rectangle lies inside itself.
  bool Inside(const Rect& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
  bool operator==(const Rect& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};
// Walks the log in order and keeps the latest scissor rectangle, adding a copy to the result for
// each call that matches. Calls made before any rectangle was set get -1 in all four fields. The
// name is matched as a prefix: "Draw" takes in every call that begins so, while "Clear(" with its
// bracket takes only that one.
std::vector<Rect> ScissorsAt(const std::vector<std::string>& calls, const std::string& name) {
  std::vector<Rect> out;
  Rect scissor{-1, -1, -1, -1};
  for (const std::string& call : calls) {
    // The prefix is 15 characters long, which is where the scan for the four numbers starts.
    if (call.rfind("SetScissorRect(", 0) == 0)
      std::sscanf(call.c_str() + 15, "%d,%d,%d,%d", &scissor.l, &scissor.t, &scissor.r, &scissor.b);
    else if (call.rfind(name, 0) == 0)
      out.push_back(scissor);
  }
  return out;
}
// Whether every rectangle of what lies inside one of where.
bool Covers(const std::vector<Rect>& where, const std::vector<Rect>& what) {
  // Each rectangle has to fit within a single one of the others; two that cover it only together
  // do not count. An empty list is covered by anything, which is why the passes below first make
  // sure that two draws were logged.
  for (const Rect& a : what) {
    bool in = false;
    for (const Rect& b : where) in = in || a.Inside(b);
    if (!in) return false;
  }
  return true;
}

TEST_F(ShadowmapManagerTest, APassClearsOnlyWhereTheLastPassOnItsTargetsDrew) {
  ASSERT_TRUE(manager_.Initialize(device_, 64, 64, 24, 8));
  CModel3d* left = Caster(GVector3(-6, 1, 5));
  Caster(GVector3(6, 1, 5));
  Generate();
  const Rect whole{0, 0, 64, 64};
  EXPECT_EQ(ScissorsAt(Calls(""), "Clear("), std::vector<Rect>{whole}) << "a new map is cleared whole";
  std::vector<Rect> drawn = ScissorsAt(Calls(""), "Draw");
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0] == drawn[1]) << "each caster within its own rectangle";
  for (const Rect& r : drawn) EXPECT_FALSE(r == whole);

  // Each later pass clears what the one before drew, not the whole map.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // Moving the caster separates its old place from its new one. At this point drawn still holds
    // the rectangles of the previous pass, so the clears must cover where the caster was.
    if (pass == 1) left->SetTranslation(GVector3(-2, 1, 9));
    Generate();
    const std::vector<Rect> cleared = ScissorsAt(Calls(""), "Clear(");
    EXPECT_TRUE(Covers(cleared, drawn));
    EXPECT_FALSE(Covers(cleared, {whole}));
    // Taken only after the check, so that the next round compares its clears with this pass.
    drawn = ScissorsAt(Calls(""), "Draw");
    ASSERT_EQ(drawn.size(), 2u);
  }

  // Another manager on the same targets: each clears what the other drew.
  CShadowmapManager other;
  // Taking over targets starts without any knowledge of their contents, even though the first
  // manager has just drawn into them.
  ASSERT_TRUE(other.Initialize(manager_.GetDepthStencilTarget(), manager_.GetColorTarget(), 8));
  CObjects3dManager its;
  its.Add(left);
  rec_->Clear();
  other.Generate(device_, camera_, light_, kSceneSlab, its);
  EXPECT_EQ(ScissorsAt(Calls(""), "Clear("), std::vector<Rect>{whole}) << "nothing known once targets are taken anew";
  drawn = ScissorsAt(Calls(""), "Draw");
  Generate();
  // The first manager did not make these draws and clears them all the same, so what was drawn is
  // remembered with the targets and not in each manager.
  EXPECT_TRUE(Covers(ScissorsAt(Calls(""), "Clear("), drawn));
  its.RemoveAll();
  other.Uninitialize();

  // Let go by a manager: nothing is known of them, so the map is cleared whole.
  Generate();
  EXPECT_EQ(ScissorsAt(Calls(""), "Clear("), std::vector<Rect>{whole});

  // Written by anything else since (a clear of the render-target manager,
  // say): cleared whole again.
  Generate();
  // Makes sure that partial clears are back in force; otherwise the whole clear at the end would
  // not prove that the outside write caused it.
  ASSERT_FALSE(ScissorsAt(Calls(""), "Clear(") == std::vector<Rect>{whole});
  {
    // Binds the manager's own targets and clears them without going through it, which makes its
    // record of the last pass out of date.
    CRenderDeviceTargetContext targets(device_);
    ITexture* colour[1] = {manager_.GetColorTarget()};
    targets.SetRenderTarget(colour, 1, manager_.GetDepthStencilTarget(), 0);
    device_->ClearRenderTarget(1, GColor(0u), 1.0f, 0);
    targets.CloseContext();
  }
  Generate();
  EXPECT_EQ(ScissorsAt(Calls(""), "Clear("), std::vector<Rect>{whole});
}

// A renderer that keeps only the plain section, to show the fallback.
class PlainOnlyRenderer final : public CShadowmapRenderer {
 public:
  // Registers section 0 and no other, so any mesh that would belong elsewhere has to fall back to
  // it. Returning true lets Initialize succeed.
  bool InitializeEffectHandles() override {
    AddRenderSection(0, 0);
    return true;
  }
  // Both uploads can stay empty because this renderer only collects casters and is not asked to
  // draw.
  void UploadShadowEffectCommonParameters(CRenderDeviceStateContext&) override {}
  void UploadShadowEffectCasterParameters(CRenderDeviceStateContext&, const SShadowCaster&) override {}
};

TEST_F(ShadowmapManagerTest, CollectionSortsMeshesIntoSections) {
  CDefaultShadowmapRenderer renderer;
  // The effect is requested by its .fx name, while SetUp stored the compiled SHADOWMAP.FXOBJ.
  ASSERT_TRUE(renderer.Initialize(TString<char>("Shadowmap.fx")));
  std::vector<std::string> log;
  IVertexBuffer* instances = Plain(CDX9VertexBufferXYZ::kClassId, 4);

  struct Case {
    const char* what;
    bool hidden, colourKeyed, instanced;
    uint32_t section;  // 0xFF: none
  };
  // Colour keying without a texture has nothing to test against, so that mesh goes to the plain
  // section 0. Instancing leads to section 4, and a hidden model to none.
  const Case cases[] = {
      {"plain", false, false, false, 0},
      {"hidden", true, false, false, 0xFF},
      {"colour-keyed without a texture", false, true, false, 0},
      {"instanced", false, false, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects_.RemoveAll();
    // Every case gets a new model, because flags and instance buffers stay on a model once they
    // are set.
    CModel3d* model = Caster(GVector3(0, 0, 0));
    CMesh* mesh = model->GetMeshArray()->at(0);
    mesh->AddMaterial(NewMaterial(&log));
    if (c.instanced) mesh->SetInstanceBuffer(instances, 0, 4);
    if (c.hidden) model->SetFlags(CObject3d::FLAG_HIDDEN, ~0u);
    if (c.colourKeyed) model->SetFlags(CObject3d::FLAG_COLORKEY_SHADOW, ~0u);
    // The result is true for the hidden model as well, so it does not tell whether anything was
    // collected.
    EXPECT_TRUE(renderer.CollectShadowCasters(model, device_, GVector3(0, 0, 0)));
    // All five sections are looked at, so a mesh filed twice or in the wrong place is noticed too.
    for (uint32_t id : {0u, 1u, 2u, 4u, 5u}) {
      const CShadowmapRenderer::SRenderSection* section = renderer.FindSection(id);
      ASSERT_NE(nullptr, section);
      EXPECT_EQ(id == c.section ? 1u : 0u, section->casters.size()) << "section " << id;
      if (id == c.section) {
        EXPECT_EQ(mesh, section->casters[0].mesh);
        // The caster's flags carry the same number as the section that holds it.
        EXPECT_EQ(id, section->casters[0].flags);
        if (!c.instanced) {
          EXPECT_NE(nullptr, mesh->GetVertexDeclaration()) << "made for the draw";
        }
      }
    }
    // Drawing empties the sections again.
    CGrowableArray<const CObject3d*> none;
    CRenderDeviceStateContext context(device_);
    // The object list is empty, so the renderer works only on what was collected above. Emptying
    // the sections is what lets the next case count from zero.
    renderer.Render(context, none, camera_, 0);
    for (uint32_t id : {0u, 1u, 2u, 4u, 5u}) EXPECT_TRUE(renderer.FindSection(id)->casters.empty());
  }

  // A combination without a section falls back to the plain one, flags 0.
  PlainOnlyRenderer plain;
  ASSERT_TRUE(plain.Initialize(TString<char>("Shadowmap.fx")));
  objects_.RemoveAll();
  CModel3d* model = Caster(GVector3(0, 0, 0));
  // The default renderer would put this mesh into section 4, which this one lacks.
  model->GetMeshArray()->at(0)->SetInstanceBuffer(instances, 0, 4);
  plain.CollectShadowCasters(model, device_, GVector3(0, 0, 0));
  ASSERT_EQ(1u, plain.FindSection(0)->casters.size());
  // The flags are reset along with the move: a 4 left here would describe the mesh as instanced
  // inside the plain section.
  EXPECT_EQ(0u, plain.FindSection(0)->casters[0].flags);
}

}  // namespace
}  // namespace ORV
