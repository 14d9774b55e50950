// The section drawing routine on the recording device: which material
// begins, passes and draws a list of items produces, the view transform of
// reflection items, cull inversion of mirrored passes and the items whose
// objects draw themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/IGenericMaterial.h"
#include "engine/scene/Objects3dManager.h"
#include "gamelib/renderlib/CSorter.h"
#include "gamelib/renderlib/CWRSPlugInSort.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "orv/Memory.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"
#include "pl/gfx/work_counters.h"

namespace RenderLib {
namespace {

// A model that notes its own draws (and its first material's cull mode).
class NotingModel : public ORV::CModel3d {
 public:
  void Render(const ORV::CRenderDeviceStateContext&, const ORV::CCamera*, uint32_t) const override {
    const ORV::CGrowableArray<ORV::CMesh*>* meshes = GetMeshArray();
    const int cull = meshes && meshes->size() ? (*meshes)[0]->GetMaterial()->GetCullMode(0) : -1;
    recorder->Note("Object" + std::to_string(cull));
  }
  pl::gfx::IRecorder* recorder = nullptr;
};

// An effect material that notes its begin, pass and update calls.
class NotingMaterial : public ORV::NGEffectMaterial {
 public:
  int BeginMaterial(const ORV::CRenderDeviceStateContext& c) override {
    recorder->Note("M");
    return ORV::NGEffectMaterial::BeginMaterial(c);
  }
  ORV::eMaterialResult EndMaterial(const ORV::CRenderDeviceStateContext& c) override {
    recorder->Note("m");
    return ORV::NGEffectMaterial::EndMaterial(c);
  }
  bool BeginPass(const unsigned& pass, const ORV::CRenderDeviceStateContext& c) override {
    recorder->Note("P" + std::to_string(pass));
    return ORV::NGEffectMaterial::BeginPass(pass, c);
  }
  bool EndPass() override {
    recorder->Note("p");
    return ORV::NGEffectMaterial::EndPass();
  }
  void UpdateParameters(const ORV::CRenderDeviceStateContext& c) override {
    recorder->Note("U");
    ORV::NGEffectMaterial::UpdateParameters(c);
  }
  void UpdateMatrixParameters(const ORV::CRenderDeviceStateContext& c) override {
    recorder->Note("X");
    if (c.GetRenderDevice()) views.push_back(c.GetRenderDevice()->GetTransform(ORV::TRANSFORM_VIEW));
    ORV::NGEffectMaterial::UpdateMatrixParameters(c);
  }
  std::vector<ORV::GMatrix> views;  // the view of every matrix upload
  void UpdateInstanceParameters(const ORV::CRenderDeviceStateContext& c) override {
    recorder->Note("I");
    ORV::NGEffectMaterial::UpdateInstanceParameters(c);
  }
  pl::gfx::IRecorder* recorder = nullptr;
};

class DrawingTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    a_ = Noting("Generic.fx", "Material");
    a2_ = Noting("Generic.fx", "Material");
    b_ = Noting("GenericLighting.fx", "Material");
    camera_ = Camera();
    section_ = ORV::GMemNew<DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  }
  void TearDown() override {
    if (section_) section_->Release();
    SectionObjectsTest::TearDown();
  }
  RenderItem Item(ORV::CMesh* mesh) {
    RenderItem item;
    item.mesh = mesh;
    item.world = &ORV::GMatrix::IDENTITY;
    item.visible = 1;
    return item;
  }
  ORV::NGEffectMaterial* Noting(const char* file, const char* technique) {
    auto* m = Own(ORV::GMemNew<NotingMaterial>(ORV::gmem, __FILE__, __LINE__, __func__));
    m->recorder = rec_;
    EXPECT_TRUE(m->LoadEffect(ORV::TString<char>(file), ORV::SInitEffectParams(), 0)) << file;
    m->SelectTechniqueByName(technique);
    return m;
  }
  // One of the engine's fixed-layout effect materials (class id) with its
  // effect file, technique and diffuse colour.
  ORV::CMaterial* Fixed(unsigned classId, const char* file, const char* technique, uint32_t diffuse) {
    ORV::CMaterial* m = Own(ORV::CMaterialManager::Create(classId));
    auto* generic = dynamic_cast<ORV::IGenericMaterial*>(m);
    EXPECT_TRUE(generic && generic->LoadEffect(ORV::TString<char>(file))) << file;
    if (generic) generic->SelectTechniqueByName(ORV::TString<char>(technique));
    m->SetDiffuse(ORV::GColor(diffuse), 0);
    return m;
  }
  RenderItem ObjectItem(std::vector<ORV::CMesh*> meshes) {
    auto* model = Own(ORV::GMemNew<NotingModel>(ORV::gmem, __FILE__, __LINE__, __func__));
    model->recorder = rec_;
    for (ORV::CMesh* mesh : meshes) model->AddMesh(mesh, false);
    RenderItem item;
    item.object = model;
    item.drawnByObject = 1;
    item.visible = 1;
    return item;
  }
  // What drawing the items in order does, in words: M and m a material
  // begun and ended (beginning sends its parameters: UIX), P<n> and p a pass begun and ended, U, X and I its
  // parameters, matrices or instance values sent, D a draw, O<n> an object
  // drawing itself with its material's cull mode n. The device's cull
  // state at the end is kept in cull_.
  std::string Draw(std::vector<RenderItem>& items, bool lowRes = false) {
    RenderList list;
    for (RenderItem& item : items) list.push_back(&item);
    section_->GetStateContext().OpenContext(device_);
    rec_->Clear();
    if (lowRes)
      section_->DrawRenderListLowRes(list, device_, camera_);
    else
      section_->DrawRenderList(list, device_, camera_);
    cull_ = device_->GetCurrentRenderStateValue(ORV::RS_CULLMODE);
    section_->GetStateContext().CloseContext();
    std::string out;
    for (const std::string& line : rec_->Calls()) {
      if (line.rfind("DrawIndexedPrimitive(", 0) == 0) out += "D";
      else if (line.rfind("Object", 0) == 0) out += "O" + line.substr(6);
      else if (line.size() <= 2) out += line;
    }
    return out;
  }

  ORV::NGEffectMaterial *a_ = nullptr, *a2_ = nullptr, *b_ = nullptr;
  ORV::CCamera* camera_ = nullptr;
  DefaultRenderSection* section_ = nullptr;
  uintptr_t cull_ = 0;
};

TEST_F(DrawingTest, ItemSequencesAndTheCallsTheyMake) {
  ORV::NGEffectMaterial* twoPass = Noting("Blurring.fx", "Blur5_2D");
  ASSERT_NE(nullptr, twoPass);
  ORV::CMesh* meshA = Mesh(a_);
  ORV::CMesh* meshA2 = Mesh(a2_);
  ORV::CMesh* meshB = Mesh(b_);
  ORV::CMesh* meshTwo = Mesh(twoPass);
  ORV::CMesh* meshTwo2 = Mesh(twoPass);
  ORV::CMesh* meshPlain = Mesh(Plain());
  ORV::CMesh* meshFixed = Mesh(Fixed(ORV::ClassId::CGenericEffectMaterial, "Generic.fxobj", "Material", 0xFF336699u));
  RenderItem hidden = Item(meshA);
  hidden.visible = 0;
  const struct {
    const char* why;
    std::vector<RenderItem> items;
    const char* calls;
  } cases[] = {
      {"one material twice: only its matrices again", {Item(meshA), Item(meshA)}, "MUIXP0DXDpm"},
      {"two materials of one effect and technique: parameters only", {Item(meshA), Item(meshA2)}, "MUIXP0DUIXDpm"},
      {"another effect: ended and begun", {Item(meshA), Item(meshB)}, "MUIXP0DpmMUIXP0Dpm"},
      {"a plain material is skipped", {Item(meshPlain), Item(meshA)}, "MUIXP0Dpm"},
      {"only invisible items: nothing", {hidden, hidden}, ""},
      {"two passes, then the same technique: begun afresh", {Item(meshTwo), Item(meshTwo2)},
       "MUIXP0DpP1DpmMUIXP0DpP1Dpm"},
      {"objects that draw themselves come last", {ObjectItem({meshA}), Item(meshB)}, "MUIXP0DpmO0"},
      {"a fixed-layout effect material ends the begun one and draws as its own",
       {Item(meshA), Item(meshFixed), Item(meshA2)}, "MUIXP0DpmDMUIXP0Dpm"},
      {"the material that began the effect ends it: a later begin of the effect succeeds",
       {Item(meshA), Item(meshA2), Item(meshFixed)}, "MUIXP0DUIXDpmD"},
  };
  for (auto c : cases) EXPECT_EQ(c.calls, Draw(c.items)) << c.why;
}

// The field's bikes: every object wears copies of its own of the same few
// materials (an unlit and a lit one, each in the object's colour). Drawn
// by the section in sorted order, the copies of one material across all
// objects draw one after another, and a change of colour alone changes
// nothing the fragment stage reads: the fragment state changes once per
// kind of material, however many objects there are.
TEST_F(DrawingTest, CopiesOfOneMaterialAcrossObjectsShareTheFragmentState) {
  ORV::CObjects3dManager objects;
  const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};
  for (uint32_t colour : colours)
    objects.Add(Model({Mesh(Fixed(ORV::ClassId::CGenericEffectMaterial, "Generic.fxobj", "Material", colour)),
                       Mesh(Fixed(ORV::ClassId::CGenericLightingEffectMaterial, "GenericLighting.fxobj", "Material",
                                  colour))}));
  CSortMeshesByMaterial sorter;
  CWRSPlugInSort plugIn;
  plugIn.SetObjects(&objects);
  plugIn.SetSorter(&sorter);
  plugIn.BuildObjectRecords();
  for (int frame = 0; frame < 2; ++frame) {  // the first frame looks the techniques up
    const RenderList& list = plugIn.BuildRenderList(nullptr, device_, camera_);
    ASSERT_EQ(2 * std::size(colours), list.size());
    pl::gfx::WorkCounters before, after;
    pl::gfx::GetWorkCounters(native_, &before);
    section_->GetStateContext().OpenContext(device_);
    section_->DrawRenderList(list, device_, camera_);
    section_->GetStateContext().CloseContext();
    pl::gfx::GetWorkCounters(native_, &after);
    EXPECT_EQ(2 * std::size(colours), after.draws - before.draws);
    if (frame == 1) {
      EXPECT_EQ(2u, after.stateChanges - before.stateChanges);
    }
  }
  plugIn.SetSorter(nullptr);
  objects.RemoveAll();
}

TEST_F(DrawingTest, MirroredPassesInvertCulling) {
  const struct {
    ORV::eCullMode material;
    uintptr_t mirrored;
  } cases[] = {{ORV::CULL_CW, ORV::CULL_CCW}, {ORV::CULL_CCW, ORV::CULL_CW}, {ORV::CULL_NONE, ORV::CULL_NONE}};
  for (const auto& c : cases) {
    a_->SetCullMode(c.material, 0);
    std::vector<RenderItem> items = {Item(Mesh(a_))};
    for (int how = 0; how < 2; ++how) {
      section_->SetReflection(how == 0 ? CWorldRenderSection::REFLECTION_PRECOMPUTED : CWorldRenderSection::REFLECTION_NONE);
      section_->SetInvertCulling(how == 1);
      Draw(items);
      EXPECT_EQ(c.mirrored, cull_) << c.material << " " << how;
    }
    section_->SetInvertCulling(false);
  }
  // An object drawing itself in a mirrored pass: its material's mode is
  // inverted while it draws and its own afterwards.
  b_->SetCullMode(ORV::CULL_CCW, 0);
  std::vector<RenderItem> items = {ObjectItem({Mesh(b_)})};
  section_->SetReflection(CWorldRenderSection::REFLECTION_DYNAMIC);
  EXPECT_EQ("O1", Draw(items));
  EXPECT_EQ(ORV::CULL_CCW, b_->GetCullMode(0));
  section_->SetReflection(CWorldRenderSection::REFLECTION_NONE);
  EXPECT_EQ("O2", Draw(items));
}

TEST_F(DrawingTest, ReflectionItemsDrawThroughTheirMirrorAndTheViewComesBack) {
  ORV::GMatrix view(ORV::IdentityFlag);
  view.SetTranslation(ORV::GVector3(0, 0, 7));
  device_->SetTransform(ORV::TRANSFORM_VIEW, view);
  ORV::GMatrix mirror(ORV::IdentityFlag);
  mirror.m[1][1] = -1.0f;
  struct Seen : IDynamicReflection {
    const ORV::GMatrix& ReadMatrix() const override { return matrix; }
    ORV::GMatrix matrix;
  } dynamic;
  dynamic.matrix = mirror;
  dynamic.matrix.m[3][1] = 2.0f;
  std::vector<RenderItem> items = {Item(Mesh(a_)), Item(Mesh(a_)), Item(Mesh(a_))};
  items[0].precomputedReflection = &mirror;
  items[1].dynamicReflection = &dynamic;
  items[1].precomputedReflection = &mirror;  // the dynamic one wins
  auto* noting = static_cast<NotingMaterial*>(a_);
  noting->views.clear();
  EXPECT_EQ("MUIXP0DXDXDpm", Draw(items));
  ASSERT_EQ(3u, noting->views.size());
  EXPECT_EQ(mirror * view, noting->views[0]);
  EXPECT_EQ(dynamic.matrix * view, noting->views[1]);
  EXPECT_EQ(view, noting->views[2]);
  EXPECT_EQ(view, device_->GetTransform(ORV::TRANSFORM_VIEW));
}

TEST_F(DrawingTest, TheLowResolutionMaterialStandsInForEveryMesh) {
  CopyEffect("LOWRESMATERIAL", "Media/Shaders/LOWRESMATERIAL.FXOBJ");
  ORV::NGEffectMaterial* low = Noting("LowResMaterial.fx", "Generic");
  ASSERT_NE(nullptr, low->GetEffect());
  section_->SetLowResMaterial(low);
  a_->SetDiffuse(ORV::GColor(0xFF112233u), 0);
  b_->SetDiffuse(ORV::GColor(0xFF445566u), 0);
  ORV::CMesh* meshA = Mesh(a_);
  ORV::CMesh* meshB = Mesh(b_);
  RenderItem skinned = Item(meshA);
  skinned.skinned = 1;
  const struct {
    const char* why;
    std::vector<RenderItem> items;
    const char* calls;
    const char* technique;
  } cases[] = {
      {"one material twice: begun once", {Item(meshA), Item(meshA)}, "MUIXP0DXDpm", "Generic"},
      {"another material: copied and sent, not begun", {Item(meshA), Item(meshB)}, "MUIXP0DUIXDpm", "Generic"},
      {"a skinned item: ended and begun with Skinned", {Item(meshA), skinned}, "MUIXP0DpmMUIXP0Dpm", "Skinned"},
  };
  for (auto c : cases) {
    low->SelectTechniqueByName("Generic");
    EXPECT_EQ(c.calls, Draw(c.items, true)) << c.why;
    EXPECT_STREQ(c.technique, low->GetSelectedTechnique().c_str()) << c.why;
  }
  // The low-resolution material carries the last drawn mesh's colours.
  EXPECT_EQ(a_->GetDiffuse(0).Get(), low->GetDiffuse(0).Get());
  section_->SetLowResMaterial(nullptr);
}

TEST_F(DrawingTest, RenderStatesGoThroughTheirGroupAndUnknownOnesAreSkipped) {
  section_->SetRenderStates({{1, ORV::RS_ZWRITEENABLE, 0}, {3, ORV::RS_SRCBLEND, ORV::BLEND_ONE},
                             {4, ORV::RS_FILLMODE, ORV::FILL_WIREFRAME}, {0, 70, 5}, {4, 65, 7}});
  ORV::CRenderDeviceStateContext& states = section_->GetStateContext();
  states.OpenContext(device_);
  section_->ApplyRenderStates();
  EXPECT_EQ(0u, device_->GetCurrentRenderStateValue(ORV::RS_ZWRITEENABLE));
  EXPECT_EQ(uintptr_t(ORV::BLEND_ONE), device_->GetCurrentRenderStateValue(ORV::RS_SRCBLEND));
  EXPECT_EQ(uintptr_t(ORV::FILL_WIREFRAME), device_->GetCurrentRenderStateValue(ORV::RS_FILLMODE));
  states.CloseContext();
}

}  // namespace
}  // namespace RenderLib
