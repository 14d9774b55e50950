// A default section's frame on the recording device: 1,000 one-mesh models
// of 40 effect materials drawn through the Sort plug-in with the material
// sorter (goal: at most 1.3 times the baseline) and through the Presort
// plug-in (goal: at most 1.1 times), against a baseline that draws the
// same meshes in the same order with a full material begin, pass, draw,
// pass end and material end each. And one scene render of 8 bindings
// with per-object visibility over the same 1,000 objects against a plain
// loop of the 1,000 frustum tests and the 8 sections' renders (goal: at
// most 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/CSorter.h"
#include "gamelib/renderlib/CWRSPlugInPresort.h"
#include "gamelib/renderlib/CWRSPlugInSort.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace {

// With 40 materials this gives 25 meshes for each material, so sorting by material has runs to
// gather.
constexpr unsigned kMeshes = 1000;
constexpr unsigned kMaterials = 40;

// The device, the materials and the models, made once per benchmark.
class SectionBench : public ORV::RecordingBenchDevice {
 public:
  SectionBench() : RecordingBenchDevice(64, 48) {
    ORV::RegisterMaterialClasses();
    ORV::RegisterSceneClasses();
    // The path is relative to the current directory, which is why each benchmark declares its
    // ScratchDataFolder before the fixture.
    std::filesystem::create_directories("Media/Shaders");
    // overwrite_existing lets the fixture be built again over a file left by an earlier one;
    // without it copy_file would fail.
    std::filesystem::copy_file(std::string(RENDERLIB_SOURCE_DIR) + "/data/Media/Shaders/GENERIC.FXOBJ",
                               "Media/Shaders/GENERIC.FXOBJ", std::filesystem::copy_options::overwrite_existing);
    for (unsigned i = 0; i < kMaterials; ++i) {
      auto* m = dynamic_cast<ORV::NGEffectMaterial*>(ORV::CMaterialManager::Create(ORV::ClassId::NGEffectMaterial));
      m->LoadEffect(ORV::TString<char>("Generic.fx"), ORV::SInitEffectParams(), 0);
      // Odd materials take "Material" and even ones "VertexColor", 20 of each, so the meshes use
      // two techniques.
      m->SelectTechniqueByName(i % 2 ? "Material" : "VertexColor");
      materials_.push_back(m);
    }
    for (unsigned i = 0; i < kMeshes; ++i) {
      ORV::CMesh* mesh = ORV::CMeshManager::Create();
      mesh->SetType(ORV::MESHPRIMITIVE_TRIANGLELIST);
      // Three vertices, enough for the single triangle that the baseline draws from each mesh.
      ORV::IVertexBuffer* v = ORV::CVertexBufferManager::Create(ORV::CDX9VertexBufferXYZ::kClassId, 3, nullptr, ORV::MEMPOOL_MANAGED);
      mesh->AddVertexBuffer(v);
      v->Release();
      mesh->RecomputeBoundingSphere();
      // 7 and 40 have no common factor, so 40 meshes in a row use all 40 materials, and neighbours
      // never share one: meshes 0, 1, 2 and 6 get materials 0, 7, 14 and 2. In creation order the
      // material changes at every mesh.
      mesh->AddMaterial(materials_[(i * 7) % kMaterials]);
      mesh->CreateVertexDeclaration(device);
      auto* model = static_cast<ORV::CModel3d*>(ORV::CModel3d::Create());
      model->AddMesh(mesh, true);
      // A grid of 40 columns and 25 rows; i / 40 is an integer division. Mesh 999 lands at x = 39,
      // z = 10 + 24 = 34.
      model->SetTranslation(ORV::GVector3(float(i % 40), 0.0f, 10.0f + float(i / 40)));
      meshes_.push_back(mesh);
      objects_.Add(model);
      // Only the model's creating reference is dropped here, once the object list has it. The
      // mesh's own is kept for meshes_ and released in the destructor.
      model->Release();
    }
    camera_ = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
    camera_->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
  }
  // Users go before what they use: first the models, then the meshes, then the materials. The
  // empty buffer list at the end replaces whatever the last draw left bound, and must come while
  // the base's device still exists.
  ~SectionBench() {
    objects_.RemoveAll();
    for (ORV::CMesh* m : meshes_) m->Release();
    for (ORV::CMaterial* m : materials_) m->Release();
    camera_->Release();
    device->SetVertexBuffers(ORV::CGrowableArray<ORV::IVertexBuffer*>());
  }

  std::vector<ORV::CMaterial*> materials_;
  std::vector<ORV::CMesh*> meshes_;
  ORV::CObjects3dManager objects_;
  ORV::CCamera* camera_ = nullptr;
};

// The baseline pays for a full material begin and end on each of the 1,000 meshes and shares
// nothing between neighbours. The state context is opened once, outside the timing, as in
// SectionFrame.
void BM_FullMaterialPerMesh(benchmark::State& state) {
  ORV::ScratchDataFolder folder;
  SectionBench b;
  ORV::CRenderDeviceStateContext context(b.device);
  for (auto _ : state) {
    for (ORV::CMesh* mesh : b.meshes_) {
      ORV::CMaterial* m = mesh->GetMaterial();
      b.device->SetVertexBuffers(mesh->GetVertexBuffers());
      b.device->SetVertexDeclaration(mesh->GetVertexDeclaration());
      m->BeginMaterial(context);
      m->BeginPass(0, context);
      b.device->DrawIndexedPrimitive(mesh->GetPrimitiveType(), 0, 0, 3, 0, 1);
      m->EndPass();
      m->EndMaterial(context);
    }
  }
  context.CloseContext();
}
BENCHMARK(BM_FullMaterialPerMesh)->Unit(benchmark::kMillisecond);

// Times list building and drawing for either plug-in; everything before the loop is set-up. It
// drives the plug-in and DrawRenderList directly instead of going through the section's Render, so
// visibility tests and scene work stay out of the figure.
template <class PlugIn>
void SectionFrame(benchmark::State& state) {
  ORV::ScratchDataFolder folder;
  SectionBench b;
  auto* section = ORV::GMemNew<RenderLib::DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  auto* plugIn = ORV::GMemNew<PlugIn>(ORV::gmem, __FILE__, __LINE__, __func__);
  auto* sorter = ORV::GMemNew<RenderLib::CSortMeshesByMaterial>(ORV::gmem, __FILE__, __LINE__, __func__);
  // Ownership passes down a chain: the plug-in takes the sorter and the section takes the plug-in,
  // and each local reference is dropped straight after. plugIn is still used below, which holds
  // only as long as the section lives.
  plugIn->SetSorter(sorter);
  sorter->Release();
  section->SetPlugIn(plugIn);
  plugIn->Release();
  for (unsigned i = 0; i < b.objects_.GetSize(); ++i) section->AddObject(b.objects_.GetAt(i));
  // Points the plug-in at the section's own object list. The records are built after the loop
  // above has added all the objects, so that they cover the full 1,000.
  plugIn->SetObjects(&section->GetObjects());
  plugIn->BuildObjectRecords();
  section->SetFlags(3);
  section->GetStateContext().OpenContext(b.device);
  for (auto _ : state) {
    // The list is held by reference and not copied, so it is drawn before the next iteration
    // builds again.
    const RenderLib::RenderList& list = plugIn->BuildRenderList(nullptr, b.device, b.camera_);
    section->DrawRenderList(list, b.device, b.camera_);
  }
  // The context is closed before the section gives up its resources and its last local reference,
  // because the context belongs to the section.
  section->GetStateContext().CloseContext();
  section->ReleaseResources();
  section->Release();
}

void BM_SectionSortFrame(benchmark::State& state) { SectionFrame<RenderLib::CWRSPlugInSort>(state); }
void BM_SectionPresortFrame(benchmark::State& state) { SectionFrame<RenderLib::CWRSPlugInPresort>(state); }
BENCHMARK(BM_SectionSortFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionPresortFrame)->Unit(benchmark::kMillisecond);

// Divides the 1,000 objects evenly, 125 to a section. A count that doesn't divide them would leave
// sections of unequal length.
constexpr unsigned kBindings = 8;

// Eight sections of 125 objects each, their records built.
struct SceneSections {
  SceneSections(SectionBench& b, ORV::CThreadManager& manager) {
    b.camera_->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    b.camera_->SetViewport(0, 0, 64, 48);
    for (unsigned s = 0; s < kBindings; ++s) {
      auto* section = ORV::GMemNew<RenderLib::DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
      auto* plugIn = ORV::GMemNew<RenderLib::CWRSPlugInPresort>(ORV::gmem, __FILE__, __LINE__, __func__);
      auto* sorter = ORV::GMemNew<RenderLib::CSortMeshesByMaterial>(ORV::gmem, __FILE__, __LINE__, __func__);
      plugIn->SetSorter(sorter);
      sorter->Release();
      section->SetPlugIn(plugIn);
      plugIn->Release();
      section->Init(b.device, &manager, nullptr);
      // Deals the objects out in turn: section 3 gets 3, 11, 19 and so on to 995. Object i is
      // therefore entry i / 8 of section i % 8, which the flag indexing in the plain benchmark
      // relies on.
      for (unsigned i = s; i < b.objects_.GetSize(); i += kBindings) section->AddObject(b.objects_.GetAt(i));
      section->SetFlags(3);
      section->QueueInitObjectsToRender();
      // Keeps the creating reference, which Release drops later.
      sections.push_back(section);
    }
    // The sections only queue their set-up in the loop; this one synchronisation runs it for all
    // eight, so that it is done before any timing.
    manager.SynchronizeMT();
  }
  // Has to be called by hand, as there is no destructor to do it, and while the manager passed in
  // is still alive. The closing synchronisation lets the manager finish anything queued before it
  // goes out of scope.
  void Release(ORV::CThreadManager& manager) {
    for (RenderLib::CWorldRenderSection* s : sections) {
      s->ReleaseResources();
      s->Release();
    }
    manager.SynchronizeMT();
  }
  std::vector<RenderLib::CWorldRenderSection*> sections;
};

// Does by hand what the scene does for eight bindings: one frustum test per object, then each
// section's render with its own flags. Rebuilding the frustum is part of the timed work.
void BM_PlainTestsAndSectionRenders(benchmark::State& state) {
  ORV::ScratchDataFolder folder;
  SectionBench b;
  ORV::CThreadManager manager;
  SceneSections s(b, manager);
  // Each section's flags, as the scene hands them over.
  std::vector<std::vector<uint32_t>> flags(kBindings);
  // Sized once, 125 entries each, so the timed loop writes in place and allocates nothing here.
  // Object 19 goes to flags[19 % 8][19 / 8], that is flags[3][2], and is the third object of
  // section 3.
  for (unsigned k = 0; k < kBindings; ++k) flags[k].resize(s.sections[k]->GetObjects().GetSize());
  for (auto _ : state) {
    ORV::CFrustum frustum;
    b.camera_->BuildWorldFrustum(frustum);
    for (unsigned i = 0; i < b.objects_.GetSize(); ++i)
      flags[i % kBindings][i / kBindings] = b.objects_.GetAt(i)->IsVisibleNormalized(frustum) ? 1u : 0u;
    for (unsigned k = 0; k < kBindings; ++k) {
      RenderLib::CWorldRenderSection* section = s.sections[k];
      section->GetStateContext().OpenContext(b.device);
      section->Render(b.device, b.camera_, &flags[k], 0.0f, 0.0f);
      section->GetStateContext().CloseContext();
    }
  }
  s.Release(manager);
}
BENCHMARK(BM_PlainTestsAndSectionRenders)->Unit(benchmark::kMillisecond);

// The same objects and sections as the plain benchmark, but tested and drawn through one scene
// render, so the difference is the scene's own cost.
void BM_SceneRenderEachObject(benchmark::State& state) {
  ORV::ScratchDataFolder folder;
  SectionBench b;
  ORV::CThreadManager manager;
  SceneSections s(b, manager);
  auto* scene = ORV::GMemNew<RenderLib::CDefaultWorldScene>(ORV::gmem, __FILE__, __LINE__, __func__);
  scene->Init(b.device, &manager, nullptr, nullptr);
  scene->SetFlags(3);
  scene->SetOptions(true, true, false);
  std::vector<RenderLib::CWorldScene::SectionBinding> bindings(kBindings);
  for (unsigned i = 0; i < kBindings; ++i) {
    bindings[i].section = s.sections[i];
    // An extra reference for the binding; s keeps its own, which s.Release drops at the end.
    s.sections[i]->AddRef();
    bindings[i].visibilityCheck = RenderLib::CWorldScene::VISIBILITY_EACH_OBJECT;
  }
  scene->AddWRSections(bindings);
  scene->SetCamera(b.camera_);
  manager.SynchronizeMT();
  float time = 0.0f, elapsed = 0.0f;
  scene->Render(b.device, time, elapsed);  // queues the visibility set-up
  // Finishes the visibility set-up queued by the first render, so the timed loop starts with it in
  // place.
  manager.SynchronizeMT();
  for (auto _ : state) scene->Render(b.device, time, elapsed);
  // The scene is ended and synchronised before it is released, and the sections follow only after
  // the scene that was bound to them is gone.
  scene->EndThread();
  manager.SynchronizeMT();
  scene->Release();
  s.Release(manager);
}
BENCHMARK(BM_SceneRenderEachObject)->Unit(benchmark::kMillisecond);

}  // namespace
