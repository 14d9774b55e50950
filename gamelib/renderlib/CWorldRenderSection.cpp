/*
 * Looks after the objects and settings of one render pass. A change to the object set travels as a
 * command: AddObjects and Clear push one that holds a reference on the section, and its run
 * filters or empties the set and marks it changed. Update sees the mark and queues
 * ExecuteInitObjects, which hands the set to the plug-in, has its records rebuilt and drops the
 * mark. Synchronize does the deferred work, the default-light lookup and the LOD tables.
 * ApplyLowQualityLODs and RestoreLODs work as a pair on those tables, the first saving the levels
 * that the second puts back.
 */
#include "gamelib/renderlib/CWorldRenderSection.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/World.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "orv/ClassIds.h"
#include "orv/GPlane.h"
#include "orv/Hash.h"
#include "orv/PropertyCollection.h"

namespace RenderLib {

namespace {

// A boolean property: absent (or of another type, as game data may hold)
// answers false in *present.
bool SectionBoolProperty(const ORV::CObject3d& object, const char* name, bool* present) {
  const ORV::GVariant* value = nullptr;
  *present = ORV::GetObjPropertyByHash(object, ORV::PropertyCollection::GetHashByName(name), value) && value &&
             value->IsBool();
  return *present && value->GetBool();
}

// An integer property as a LOD level; false when absent or not a number.
bool SectionLevelProperty(const ORV::CObject3d& object, const char* name, int32_t& out) {
  const ORV::GVariant* value = nullptr;
  if (!ORV::GetObjPropertyByHash(object, ORV::PropertyCollection::GetHashByName(name), value) || !value) return false;
  // out is written only on success, so a caller's value survives a false answer. An unsigned value
  // keeps its bits: 4294967295 becomes -1, the same cast ApplyLowQualityLODs uses for
  // LODLEVEL_AUTO before comparing.
  if (value->IsInt32()) return out = value->GetInt32(), true;
  if (value->IsUInt32()) return out = static_cast<int32_t>(value->GetUInt32()), true;
  return false;
}

bool SectionIsLodModel(const ORV::CObject3d* object) {
  // Compares exact class ids, so a class derived from these two is not matched. The casts to
  // CLODModel3d in the table code rest on this test.
  const unsigned id = object->GetClassId();
  return id == ORV::ClassId::CLODModel3d || id == ORV::ClassId::AnimatedLODModel3d;
}

}  // namespace

// ---------------------------------------------------------------- commands

class CWorldRenderSection::AddObjectsCmd : public CThreadCommand {
 public:
  // Takes its references at once, since the command runs later and the caller may have let go of
  // the object or section by then. The list is copied for the same reason.
  AddObjectsCmd(CWorldRenderSection* section, ORV::CObject3d* object, const ORV::CObjects3dManager* list)
      : m_pSection(section), m_pObject(object) {
    m_pSection->AddRef();
    if (m_pObject) m_pObject->AddRef();
    if (list) m_oList = *list;
  }
  ~AddObjectsCmd() override {
    if (m_pObject) m_pObject->Release();
    m_pSection->Release();
  }
  void Execute() override {
    // AddObject does not look for duplicates; this test does. It is made per object right before
    // adding, so an object named twice in one list goes in once.
    if (m_pObject && !m_pSection->m_oObjects.Contains(m_pObject)) m_pSection->AddObject(m_pObject);
    for (unsigned i = 0; i < m_oList.GetSize(); ++i) {
      ORV::CObject3d* object = m_oList.GetAt(i);
      if (object && !m_pSection->m_oObjects.Contains(object)) m_pSection->AddObject(object);
    }
  }

 private:
  CWorldRenderSection* m_pSection;
  ORV::CObject3d* m_pObject;
  ORV::CObjects3dManager m_oList;
};

class CWorldRenderSection::InitObsToRenderCmd : public CThreadCommand {
 public:
  explicit InitObsToRenderCmd(CWorldRenderSection* section) : m_pSection(section) { m_pSection->AddRef(); }
  ~InitObsToRenderCmd() override { m_pSection->Release(); }
  // The set is read when the command runs, not when it is queued, so objects added in between are
  // part of the rebuild.
  void Execute() override { m_pSection->ExecuteInitObjects(); }

 private:
  CWorldRenderSection* m_pSection;
};

class CWorldRenderSection::ClearWRSCmd : public CThreadCommand {
 public:
  explicit ClearWRSCmd(CWorldRenderSection* section) : m_pSection(section) { m_pSection->AddRef(); }
  ~ClearWRSCmd() override { m_pSection->Release(); }
  void Execute() override {
    // The plug-in is cleared first, while the objects it was given are still in the set.
    if (m_pSection->m_pPlugIn) m_pSection->m_pPlugIn->Clear();
    m_pSection->ClearObjects();
  }

 private:
  CWorldRenderSection* m_pSection;
};

// ---------------------------------------------------------------- section

CWorldRenderSection::CWorldRenderSection() = default;

CWorldRenderSection::~CWorldRenderSection() {
  // The plug-in is detached from m_oObjects before the set is emptied.
  ReleaseResources();
  m_oObjects.RemoveAll();
}

// May be called again: the pointers are replaced, but a command thread that already exists is
// kept. The plug-in is initialised here only if it was set before, as SetPlugIn does not do it.
int32_t CWorldRenderSection::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  m_pDevice = device;
  m_pThreadManager = manager;
  m_pWorld = world;
  if (!m_pThread && manager) {
    m_pThread = CreateRenderLibThread(manager);
    if (m_pThread) manager->Add(m_pThread);
  }
  if (m_pPlugIn) m_pPlugIn->Init();
  return 1;
}

// Each pointer is null afterwards, so a second call, such as the destructor's after EndThread,
// finds nothing left to release. With m_pThread null, Synchronize returns at once.
void CWorldRenderSection::ReleaseResources() {
  SetLowResMaterial(nullptr);
  ReleaseDefaultLight();
  SetPlugIn(nullptr);
  // A thread still registered belongs to the thread manager; it only has to
  // stop calling us.
  if (m_pThread) m_pThread->Terminate();
  m_pThread = nullptr;
}

void CWorldRenderSection::ReleaseDefaultLight() {
  if (m_pDefaultLight) m_pDefaultLight->Release();
  m_pDefaultLight = nullptr;
}

int32_t CWorldRenderSection::Update(ORV::CCamera*, float, float) {
  // The changed mark stays up until the queued command has run, so a further Update before that
  // queues another rebuild.
  if (!IsUpdateEnabled() || !m_bObjectsChanged) return 1;
  QueueInitObjectsToRender();
  if (m_bLowQualityModels) m_bLodTablePending = true;
  return 1;
}

void CWorldRenderSection::Synchronize() {
  if (!m_pThread) return;
  if (m_bLightLookupPending) {
    // The lookup ends when a light is held or no name is set. A named light that the world does
    // not have yet leaves the flag up, so each later call tries again.
    if (m_pDefaultLight || m_sDefaultDirLight.IsEmpty()) {
      m_bLightLookupPending = false;
    } else if (ORV::CObject3d* light = m_pWorld ? m_pWorld->FindDirectionalLight(m_sDefaultDirLight.c_str()) : nullptr) {
      // This reference belongs to the section until ReleaseDefaultLight gives it back.
      light->AddRef();
      m_pDefaultLight = light;
      m_bLightLookupPending = false;
      OnDefaultLightFound();
    }
  }
  if (m_bLodTablePending) {
    BuildLowQualityLODTable();
    m_bLodTablePending = false;
  }
}

void CWorldRenderSection::Clear() { PushNewCommand<ClearWRSCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this); }

bool CWorldRenderSection::AddObjects(ORV::CObject3d* object) {
  return PushNewCommand<AddObjectsCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, object,
                                       static_cast<const ORV::CObjects3dManager*>(nullptr));
}

bool CWorldRenderSection::AddObjects(const ORV::CObjects3dManager& objects) {
  return PushNewCommand<AddObjectsCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this,
                                       static_cast<ORV::CObject3d*>(nullptr), &objects);
}

bool CWorldRenderSection::QueueInitObjectsToRender() {
  return PushNewCommand<InitObsToRenderCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this);
}

void CWorldRenderSection::ExecuteInitObjects() {
  if (m_pPlugIn) {
    m_pPlugIn->Clear();
    m_pPlugIn->SetObjects(&m_oObjects);
    m_pPlugIn->BuildObjectRecords();
  }
  m_bObjectsChanged = false;
}

// Must run where the set may change, which is why the commands call it. True means that the object
// is in the set and the changed mark is up; a refused object leaves both untouched.
bool CWorldRenderSection::AddObject(ORV::CObject3d* object) {
  if (!object) return false;
  bool onlyPresent = false, castPresent = false;
  const bool only = SectionBoolProperty(*object, "ReflexOnly", &onlyPresent);
  const bool cast = SectionBoolProperty(*object, "ReflexCast", &castPresent);
  if (m_iReflection == REFLECTION_NONE) {
    if (onlyPresent && only) return false;
  } else {
    // In a mirrored section a present ReflexOnly decides alone, and ReflexCast counts only without
    // it. ReflexOnly false with ReflexCast true is therefore refused here, while an unmirrored
    // section takes the same object.
    const bool admitted = onlyPresent ? only : (castPresent && cast);
    if (!admitted) return false;
  }
  // Only objects in the two static categories are checked against the source world; others pass.
  // Without a world or a source world, static objects are refused.
  if (AdmitsStaticOnlyFromSource()) {
    const char* const statics[] = {"Static", "AlphaStatic"};
    if (HasAnyObjectCategory(object, statics, 2)) {
      ORV::CWorld* source = m_pWorld ? m_pWorld->GetSourceWorld() : nullptr;
      if (!source || !source->GetObjects3dManager().Contains(object)) return false;
    }
  }
  m_oObjects.Add(object);
  m_bObjectsChanged = true;
  if (m_iReflection == REFLECTION_PRECOMPUTED) {
    ORV::GMatrix mirror;
    // The mirror is worked out once, on admission, and does not follow a later move of the object.
    // An object without a box gets no entry but stays in the set.
    if (ComputePlaneReflectionMatrix(object, mirror)) {
      // The table is kept sorted by object address, which FindPrecomputedReflection needs for its
      // binary search. An object already listed has its matrix overwritten, so no address occurs
      // twice.
      auto at = std::lower_bound(m_oPrecomputed.begin(), m_oPrecomputed.end(), object,
                                 [](const auto& entry, const ORV::CObject3d* o) { return entry.first < o; });
      if (at != m_oPrecomputed.end() && at->first == object)
        at->second = mirror;
      else
        m_oPrecomputed.insert(at, {object, mirror});
    }
  }
  return true;
}

// The LOD and reflection tables hold plain object pointers, so they must be emptied together with
// the set. The light is dropped too, and its lookup starts again if a name is set.
void CWorldRenderSection::ClearObjects() {
  m_oObjects.RemoveAll();
  m_bObjectsChanged = true;
  m_oPrecomputed.clear();
  m_oLodTable.clear();
  m_oInstancingLodTable.clear();
  ReleaseDefaultLight();
  SetLightLookupPending();
}

// The result points into the table and is good only until the next AddObject or ClearObjects.
const ORV::GMatrix* CWorldRenderSection::FindPrecomputedReflection(const ORV::CObject3d* object) const {
  auto at = std::lower_bound(m_oPrecomputed.begin(), m_oPrecomputed.end(), object,
                             [](const auto& entry, const ORV::CObject3d* o) { return entry.first < o; });
  return at != m_oPrecomputed.end() && at->first == object ? &at->second : nullptr;
}

bool ComputePlaneReflectionMatrix(const ORV::CObject3d* object, ORV::GMatrix& out) {
  const ORV::CObject3d* boxed = nullptr;
  // The walk goes on to the root and overwrites boxed at each box, so the box highest in the
  // parent chain is used, even when the object has its own.
  for (const ORV::CObject3d* o = object; o; o = o->GetParent())
    if (o->GetLocalBoundingBox()) boxed = o;
  if (!boxed) return false;
  const ORV::CAABoundingBox& box = *boxed->GetLocalBoundingBox();
  const ORV::GVector3 inf = box.GetInfVertex(), sup = box.GetSupVertex();
  // Corners 0, 4 and 3 of the box: (inf), (inf.x, inf.y, sup.z), (sup.x, sup.y, inf.z).
  ORV::GVector3 c0 = inf;
  ORV::GVector3 c4(inf.x, inf.y, sup.z);
  ORV::GVector3 c3(sup.x, sup.y, inf.z);
  // With no depth in z, corner 4 would fall on corner 0 and the three points would give no plane.
  // A floor from (0,0,0) to (4,0,2) needs no shift: (0,0,0), (0,0,2) and (4,0,0) all lie in y = 0.
  if (box.GetXDimension() == 0.0f)
    c3.x += 0.01f;
  else if (box.GetZDimension() == 0.0f)
    c4.z += 0.01f;
  const ORV::GMatrix& world = boxed->GetWorldMatrix();
  // The box is local to the object that owns it, so that object's world matrix is used and not the
  // one of the object passed in.
  c0.TransformPoint(world);
  c4.TransformPoint(world);
  c3.TransformPoint(world);
  ORV::GPlane plane(c0, c4, c3);
  plane.Normalize();
  out.BuildReflectionMatrix(plane);
  return true;
}

// ---------------------------------------------------------------- set-up

void CWorldRenderSection::SetName(const char* name) {
  m_sName = name ? name : "";
  m_uNameHash = ORV::Hash64(m_sName.c_str());
}

// The new reference is taken before the old one is released, so setting the same plug-in again
// cannot destroy it. A new plug-in gets its objects only at the next ExecuteInitObjects.
void CWorldRenderSection::SetPlugIn(CWRSPlugInInterface* plugIn) {
  if (plugIn) plugIn->AddRef();
  if (m_pPlugIn) {
    m_pPlugIn->SetSection(nullptr);
    m_pPlugIn->SetObjects(nullptr);
    m_pPlugIn->Release();
  }
  m_pPlugIn = plugIn;
  if (m_pPlugIn) m_pPlugIn->SetSection(this);
}

void CWorldRenderSection::SetLowResMaterial(ORV::CMaterial* material) {
  if (material) material->AddRef();
  if (m_pLowResMaterial) m_pLowResMaterial->Release();
  m_pLowResMaterial = material;
}

// A null name counts as empty. autoSet has no effect without a name, and the light itself is
// looked up later, in Synchronize.
void CWorldRenderSection::SetDefaultDirLight(const char* name, bool autoSet) {
  const bool named = name && *name;
  m_sDefaultDirLight = named ? name : "";
  m_bAutoSetDirLight = named && autoSet;
  m_bLightLookupPending = named;
}

// Looks at the section's own list, not at the device; the group of an entry is not considered.
bool CWorldRenderSection::HasRenderState(uint32_t state, uint32_t value) const {
  for (const RenderStateSetting& s : m_oStates)
    if (s.state == state && s.value == value) return true;
  return false;
}

uint32_t CWorldRenderSection::StateGroup(uint32_t state) {
  // The bounds are tested in rising order, so each line needs only its upper end: 25 fails the
  // first and gives 2, 65 fails all and gives 0.
  if (state <= 24) return 1;
  if (state <= 32) return 2;
  if (state <= 42) return 3;
  if (state <= 64) return 4;
  return 0;
}

void CWorldRenderSection::ApplyRenderStates() {
  for (const RenderStateSetting& s : m_oStates) {
    void* value = reinterpret_cast<void*>(static_cast<uintptr_t>(s.value));
    // The group is checked against the number: a hand-made entry with a
    // group that does not fit its state is skipped like group 0.
    if (s.group == 0 || s.group != StateGroup(s.state)) continue;
    // The cast to the group's enum type picks the matching SetRenderState overload. An entry with
    // group 1 and state 30 never gets here, as StateGroup(30) is 2.
    switch (s.group) {
      case 1: m_oStateContext.SetRenderState(static_cast<ORV::eRenderStatePixelTest>(s.state), value, 0); break;
      case 2: m_oStateContext.SetRenderState(static_cast<ORV::eRenderStateFog>(s.state), value, 0); break;
      case 3: m_oStateContext.SetRenderState(static_cast<ORV::eRenderStateBlend>(s.state), value, 0); break;
      case 4: m_oStateContext.SetRenderState(static_cast<ORV::eRenderStateMisc>(s.state), value, 0); break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------- low-quality LODs

void CWorldRenderSection::BuildLowQualityLODTable() {
  // Built from scratch each time. The saved levels entered here are only starting values, as
  // ApplyLowQualityLODs reads them anew.
  m_oLodTable.clear();
  m_oInstancingLodTable.clear();
  const WorldXmlConfig* config = m_pWorld ? m_pWorld->GetConfiguration() : nullptr;
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    ORV::CObject3d* object = m_oObjects.GetAt(i);
    int32_t wanted = 0;
    if (SectionIsLodModel(object)) {
      if (!SectionLevelProperty(*object, "LowQualityLOD", wanted)) wanted = kDefaultLowQualityLOD;
      const auto* model = static_cast<const ORV::CLODModel3d*>(object);
      m_oLodTable.push_back({object, static_cast<int32_t>(model->GetActiveLOD()), wanted});
    }
  }
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    ORV::CObject3d* object = m_oObjects.GetAt(i);
    // Instancing models are taken only when they belong to one of the configured static
    // categories, so none are without a configuration. A negative count is raised to 0, because
    // the cast to unsigned would make it huge.
    if (object->GetClassId() != ORV::ClassId::CInstancingLODModel3d || !config ||
        !HasAnyObjectCategory(object, config->StaticORVCategories,
                              static_cast<unsigned>(std::max(0, config->StaticORVCategoriesCount))))
      continue;
    int32_t wanted = 0;
    if (!SectionLevelProperty(*object, "LowQualityLOD", wanted)) wanted = kDefaultInstancingLowQualityLOD;
    const auto& c = static_cast<ORV::CInstancingLODModel3d*>(object)->GetConfig();
    m_oInstancingLodTable.push_back({object, static_cast<int32_t>(c.m_uFixedLevel), c.m_bFixedLevel ? uint8_t(1) : uint8_t(0), wanted});
  }
  m_oLodTable.shrink_to_fit();
  m_oInstancingLodTable.shrink_to_fit();
}

void CWorldRenderSection::ApplyLowQualityLODs(const ORV::CCamera* camera) {
  const int32_t kAuto = static_cast<int32_t>(ORV::CLODModel3d::LODLEVEL_AUTO);
  for (LodEntry& e : m_oLodTable) {
    auto* model = static_cast<ORV::CLODModel3d*>(e.model);
    e.saved = static_cast<int32_t>(model->GetActiveLOD());
    int32_t wanted = e.wanted;
    // An automatic wanted level is resolved for this camera, or to 0 without one.
    if (wanted == kAuto) wanted = camera ? static_cast<int32_t>(model->GetLODLevel(camera)) : 0;
    // A level is only ever raised: with wanted 3, an active level of 1 becomes 3 and 4 stays 4. An
    // automatic level is always replaced.
    if (e.saved == kAuto || e.saved < wanted) model->SetActiveLOD(static_cast<unsigned>(wanted));
  }
  for (InstancingLodEntry& e : m_oInstancingLodTable) {
    auto& config = static_cast<ORV::CInstancingLODModel3d*>(e.model)->GetConfig();
    e.saved = static_cast<int32_t>(config.m_uFixedLevel);
    e.savedInUse = config.m_bFixedLevel ? 1 : 0;
    config.m_bFixedLevel = true;
    int32_t wanted = e.wanted;
    if (wanted == kAuto) wanted = 0;
    // A fixed level counts only if it was in use before; otherwise the wanted one replaces it
    // whatever its number.
    if (!e.savedInUse || e.saved == kAuto || e.saved < wanted) config.m_uFixedLevel = static_cast<uint32_t>(wanted);
  }
}

// Needs a preceding ApplyLowQualityLODs on the same tables, or it would put back levels from an
// earlier time.
void CWorldRenderSection::RestoreLODs() {
  for (LodEntry& e : m_oLodTable) static_cast<ORV::CLODModel3d*>(e.model)->SetActiveLOD(static_cast<unsigned>(e.saved));
  for (InstancingLodEntry& e : m_oInstancingLodTable) {
    auto& config = static_cast<ORV::CInstancingLODModel3d*>(e.model)->GetConfig();
    config.m_uFixedLevel = static_cast<uint32_t>(e.saved);
    config.m_bFixedLevel = e.savedInUse != 0;
  }
}

}  // namespace RenderLib
