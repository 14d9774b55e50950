/*
 * Builds a world's render sections and scenes from an XML pipeline description and runs the scenes
 * in list order each frame. SetEngine comes first, as it supplies the thread and targets;
 * InitFromXML then makes the effect objects and sections, and CreateScene needs the configuration
 * that it read. Changes to the section and scene collections are queued as commands on the render
 * library's thread, and each command holds references to what it touches. Flag bit 0 lets a scene
 * update and bit 1 lets it render. Synchronize, queued as a persistent command, refreshes the
 * environment and camera state.
 */
#include "gamelib/renderlib/Base3dWorld.h"

#include <cstring>
#include <utility>

#include "engine/render/NGEffectMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "gamelib/renderlib/AfterEffectRenderSection.h"
#include "gamelib/renderlib/CEnvMapScene.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Registry.h"
#include "orv/Report.h"

namespace RenderLib {

namespace {

// Shared by every world and read only when a world starts its scheduler, so it must be set before
// that world is constructed. While null, the scheduler's own count is used.
Base3dWorld::ProcessorCountFunc g_worldProcessorCount = nullptr;

// The first-person camera class the free camera drives the world camera with.
constexpr uint32_t kFirstPersonCameraClassId = 0x1E5BCF74u;

// Returns negative, zero or positive like strcmp, folding only A to Z. The !x test stops at the
// common end of equal strings; a shorter string sorts before a longer one that starts with it.
int WorldCompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = (*a >= 'A' && *a <= 'Z') ? *a + 32 : static_cast<unsigned char>(*a);
    const int y = (*b >= 'A' && *b <= 'Z') ? *b + 32 : static_cast<unsigned char>(*b);
    if (x != y || !x) return x - y;
  }
}

// The new value is referenced before the old one is released, so assigning a slot the object it
// already holds cannot destroy that object. A null value just empties the slot.
template <class T>
void WorldSwapRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Null means that the registry or a creator for the id is missing, or that creation failed.
// Callers release the object they get once they have handed it on.
template <class Base>
Base* WorldCreate(uint32_t classId) {
  ORV::TRegistry<Base>* registry = ORV::TRegistry<Base>::GetInstance();
  auto create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- commands

class Base3dWorld::AddSceneToWorld : public CThreadCommand {
 public:
  // The scene, world and optional camera are referenced until the command is destroyed. The entry
  // is a plain pointer into the world's configuration, so that configuration must stay allocated
  // until the command has run.
  AddSceneToWorld(CWorldScene* scene, Base3dWorld* world, const WorldXmlScene* entry, ORV::CCamera* camera)
      : m_pScene(scene), m_pWorld(world), m_pEntry(entry), m_pCamera(camera) {
    m_pScene->AddRef();
    m_pWorld->AddRef();
    if (m_pCamera) m_pCamera->AddRef();
  }
  ~AddSceneToWorld() override {
    if (m_pCamera) m_pCamera->Release();
    m_pWorld->Release();
    m_pScene->Release();
  }
  void Execute() override { m_pWorld->ExecuteAddScene(m_pScene, m_pEntry, m_pCamera); }

 private:
  CWorldScene* m_pScene;
  Base3dWorld* m_pWorld;
  const WorldXmlScene* m_pEntry;
  ORV::CCamera* m_pCamera;
};

class Base3dWorld::AddRenderSection : public CThreadCommand {
 public:
  // The flag is copied into a string, with null taken as empty, so the command does not depend on
  // the configuration's text while it waits.
  AddRenderSection(const char* objectFlag, CWorldRenderSection* section, Base3dWorld* world)
      : m_sFlag(objectFlag ? objectFlag : ""), m_pSection(section), m_pWorld(world) {
    m_pSection->AddRef();
    m_pWorld->AddRef();
  }
  ~AddRenderSection() override {
    m_pWorld->Release();
    m_pSection->Release();
  }
  void Execute() override {
    // This reference belongs to the map entry and is dropped by ExecuteClearWorld. The one taken
    // by the constructor goes with the command.
    m_pSection->AddRef();
    m_pWorld->m_oSections.emplace(m_sFlag, m_pSection);
    // An option set between the section's making and now switched only
    // the sections already listed.
    m_pWorld->FollowOption(m_pSection);
  }

 private:
  std::string m_sFlag;
  CWorldRenderSection* m_pSection;
  Base3dWorld* m_pWorld;
};

class Base3dWorld::SetEnabledAllCmd : public CThreadCommand {
 public:
  // The state is held by value, so two queued changes each apply the state they were given.
  SetEnabledAllCmd(Base3dWorld* world, uint32_t state) : m_pWorld(world), m_uState(state) { m_pWorld->AddRef(); }
  ~SetEnabledAllCmd() override { m_pWorld->Release(); }
  void Execute() override { m_pWorld->ExecuteSetEnabledAll(m_uState); }

 private:
  Base3dWorld* m_pWorld;
  uint32_t m_uState;
};

class Base3dWorld::SynchronizeWorldCmd : public CThreadCommand {
 public:
  // Queued as a persistent command, this keeps its reference on the world for as long as the
  // thread holds it, so dropping the outside references alone does not end the world.
  explicit SynchronizeWorldCmd(Base3dWorld* world) : m_pWorld(world) { m_pWorld->AddRef(); }
  ~SynchronizeWorldCmd() override { m_pWorld->Release(); }
  void Execute() override { m_pWorld->Synchronize(); }

 private:
  Base3dWorld* m_pWorld;
};

class Base3dWorld::ClearWorldCmd : public CThreadCommand {
 public:
  // Holding the world keeps it alive through ExecuteClearWorld even if the caller lets go of it
  // after queueing.
  explicit ClearWorldCmd(Base3dWorld* world) : m_pWorld(world) { m_pWorld->AddRef(); }
  ~ClearWorldCmd() override { m_pWorld->Release(); }
  void Execute() override { m_pWorld->ExecuteClearWorld(); }

 private:
  Base3dWorld* m_pWorld;
};

class Base3dWorld::TerminateWorldCmd : public CThreadCommand {
 public:
  // This command runs on the thread that it ends: ExecuteTerminate calls Terminate on that thread,
  // and the reference here keeps the world valid until the call has returned.
  explicit TerminateWorldCmd(Base3dWorld* world) : m_pWorld(world) { m_pWorld->AddRef(); }
  ~TerminateWorldCmd() override { m_pWorld->Release(); }
  void Execute() override { m_pWorld->ExecuteTerminate(); }

 private:
  Base3dWorld* m_pWorld;
};

// ---------------------------------------------------------------- free camera

bool CEnGrabber::Init(ORV::CEngine* engine) {
  // Releasing first lets Init be called again, as happens when SetEngine is repeated, without
  // losing the earlier camera.
  Release();
  m_pEngine = engine;
  m_pFreeCamera = ORV::CObjects3dManager::Create(kFirstPersonCameraClassId);
  // On failure the engine pointer is cleared too, leaving the grabber in its released state, in
  // which Update returns at once.
  if (!m_pFreeCamera) {
    m_pEngine = nullptr;
    return false;
  }
  return true;
}

void CEnGrabber::Release() {
  if (m_pFreeCamera) m_pFreeCamera->Release();
  m_pFreeCamera = nullptr;
  m_pEngine = nullptr;
  SwitchOff();
}

void CEnGrabber::SwitchOff() {
  m_bActive = false;
  m_bActiveThisFrame = false;
  // A negative cool-down means ready, so the toggle is accepted on the first update after a reset.
  m_fLastTime = m_fLastElapsed = m_fCoolDown = -1.0f;
}

void CEnGrabber::Update(ORV::CCamera* camera, float time, float elapsed) {
  // Nothing advances while the grabber is disabled or incomplete; the cool-down also stands still.
  if (!camera || !m_pFreeCamera || !m_bEnabled || !m_pEngine) return;
  m_fLastTime = time;
  m_fLastElapsed = elapsed;
  m_fCoolDown -= elapsed;
  m_bActiveThisFrame = false;
  // A held key would otherwise toggle every frame. After a switch the cool-down starts at 1.0, so
  // with an elapsed of 0.016 per frame the action is read again on the 63rd update, when the value
  // first drops below zero.
  if (m_fCoolDown < 0.0f) {
    ORV::CInputManager& input = m_pEngine->GetInputManager();
    const int map = input.FindActionMap("FPSCameraActions", 0);
    // A missing action map gives a negative index and must not be used for the lookup; the switch
    // then keeps its state.
    ORV::SInputAction* action = map >= 0 ? input.GetActionByHash(map, ORV::Hash64("TOGGLE_ENGRABBER")) : nullptr;
    if (action && action->value != 0) {
      m_bActive = !m_bActive;
      m_fCoolDown = 1.0f;
    }
  }
  // Driving the world camera needs the first-person camera's own
  // operations; the grabber only tracks its switch until that class exists.
  if (m_bActive) m_bActiveThisFrame = true;
}

// ---------------------------------------------------------------- world

Base3dWorld::Base3dWorld() : m_sConfigFile("WorldDefaultConfiguration.xml"), m_sNoFlagSection("RenderSectionNoFlag") {
  // The world starts disabled: Synchronize does nothing beyond its cube flag until a SetEnabledAll
  // command has run.
  m_uEnabled = 0;
  for (bool& option : m_abOptions) option = true;
  StartScheduler();
  CreateLowResMaterial();
  RegisterWorldClasses();
}

Base3dWorld::~Base3dWorld() {
  m_oGrabber.Release();
  // The scheduler is stopped before anything is released, so its tasks do not run against a world
  // being taken apart.
  m_oScheduler.Stop();
  // Nothing is queued for a world that is going: a command would hold it
  // past its end (its thread may be destroying the last command now).
  CRenderLibThread* thread = m_pThread;
  m_pThread = nullptr;
  // Called directly, not queued. With m_pThread null it also skips the command that it would
  // normally push.
  ExecuteClearWorld();
  m_pThread = thread;
  if (m_pLowResMaterial) m_pLowResMaterial->Release();
  m_pLowResMaterial = nullptr;
  WorldSwapRef<ORV::CCamera>(m_pWorldCamera, nullptr);
  // A thread still registered belongs to the thread manager: it must only
  // stop calling a world that is gone (its commands hold references, so a
  // world with a live thread is only destroyed once the thread has gone).
  if (m_pThread) m_pThread->Terminate();
  m_pThread = nullptr;
}

ORV::CWorld* Base3dWorld::Create() { return ORV::GMemNew<Base3dWorld>(ORV::gmem, __FILE__, __LINE__, __func__); }

unsigned Base3dWorld::GetClassId() const { return ClassId::Base3dWorld; }

void Base3dWorld::SetProcessorCountFunc(ProcessorCountFunc function) { g_worldProcessorCount = function; }

void Base3dWorld::StartScheduler() {
  // The count is never below one: 0 or 1 both give a single entry. The list runs downwards, so a
  // count of 4 gives processors 3, 2, 1, 0.
  unsigned n = g_worldProcessorCount ? g_worldProcessorCount() : CTaskScheduler::AllowedProcessorCount();
  if (n < 2) n = 1;
  std::vector<int> processors;
  for (unsigned i = n; i-- > 0;) processors.push_back(static_cast<int>(i));
  m_bSchedulerEnabled = m_oScheduler.Start(n, processors);
}

// The member is set only when the effect file loads. Otherwise it stays null, and sections that
// ask for the low-resolution material are given null.
void Base3dWorld::CreateLowResMaterial() {
  ORV::CMaterial* material = ORV::CMaterialManager::Create(ORV::ClassId::NGEffectMaterial, ORV::MATERIAL_PIPELINE_GENERIC);
  auto* effect = dynamic_cast<ORV::NGEffectMaterial*>(material);
  if (effect && effect->LoadEffect(ORV::TString<char>("LowResMaterial.fx"), ORV::SInitEffectParams(), 0)) {
    effect->SelectTechniqueByName("Generic");
    // The reference from Create is kept by the member here; on the failure path below it is
    // released instead.
    m_pLowResMaterial = material;
    return;
  }
  if (material) material->Release();
}

void Base3dWorld::SetEngine(ORV::CEngine* engine, RenderTargetInterface* targets) {
  m_pEngine = engine;
  if (engine) m_pThreadManager = &engine->GetThreadManager();
  // The thread is made once. A later call with another engine or other targets keeps the existing
  // thread and does not queue a second synchronisation command.
  if (!m_pThread && m_pThreadManager) {
    m_pThread = CreateRenderLibThread(m_pThreadManager);
    if (m_pThread) {
      m_pThreadManager->Add(m_pThread);
      if (!PushNewCommand<SynchronizeWorldCmd>(m_pThread, CRenderLibThread::MODE_PERSISTENT, this))
        ORV::Report("Base3dWorld::SetEngine: the synchronisation command could not be queued\n");
    }
  }
  // The targets are stored even when the engine is null. InitFromXML and CreateScene read them, so
  // this call has to come before both.
  m_pTargets = targets;
  if (engine) m_oGrabber.Init(engine);
}

bool Base3dWorld::InitFromXML(const ORV::TString<char>& pipelineFile, const ORV::TString<char>& environmentFile) {
  // A repeated initialisation drops the earlier camera first. The reference that Create returns
  // then belongs to m_pWorldCamera.
  WorldSwapRef<ORV::CCamera>(m_pWorldCamera, nullptr);
  m_pWorldCamera = static_cast<ORV::CCamera*>(ORV::CObjects3dManager::Create(ORV::ClassId::CCamera));
  if (m_pWorldCamera) {
    const Viewport* viewport = m_pTargets ? m_pTargets->GetViewport() : nullptr;
    if (viewport) m_pWorldCamera->SetViewport(viewport->x, viewport->y, viewport->width, viewport->height);
    SetCurrentCamera(m_pWorldCamera);
  }
  if (Initialize() != ORV::eWorldResult_Success) return false;
  // The effect objects must exist before the sections are made, because RegisterRenderSection
  // binds them. The environment is read before the projection is set, which takes its field of
  // view and planes from it.
  CreateEffectObjects();
  ReadEnvironment(environmentFile.c_str());
  ReleaseConfiguration();
  // The name is stored after ReleaseConfiguration because that call empties it.
  m_sConfigFile = pipelineFile;
  m_pConfig = ReadWorldXmlConfig(pipelineFile.c_str());
  // Failing here leaves the camera and effect objects in place but no configuration, so Update and
  // Render return success without doing anything.
  if (!m_pConfig) return false;
  for (int32_t i = 0; i < m_pConfig->WorldRenderSectionCount; ++i) CreateRenderSection(m_pConfig->WorldRenderSection[i]);
  ORV::SEngineParams params{};
  const bool wide = m_pEngine && m_pEngine->GetEngineParameters(params) && params.wideScreen;
  const float aspect = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
  // A field of view of zero counts as not given and becomes 60. The aspect is about 1.78 on a wide
  // screen and 1.33 otherwise, including when the engine parameters cannot be read.
  const float fov = m_oEnvironment.m_sCamera.fFieldOfView != 0.0f ? m_oEnvironment.m_sCamera.fFieldOfView : 60.0f;
  if (m_pWorldCamera)
    m_pWorldCamera->SetProjPerspective(fov, aspect, m_oEnvironment.m_sCamera.fNearPlane,
                                       m_oEnvironment.m_sCamera.fFarPlane);
  return true;
}

// Makes the section with its plug-in and optional sorter, sets it up fully, then queues its entry
// in the section map. If a class is not registered, what was made so far is released and only this
// section is left out.
void Base3dWorld::CreateRenderSection(const WorldXmlRenderSection& entry) {
  const char* name = ConfigText(entry.WRSectionName);
  CWorldRenderSection* section = WorldCreate<CWorldRenderSection>(entry.ClassId);
  if (!section) {
    ORV::Report("Base3dWorld: section \"%s\" names kind 0x%08X, which is not registered; skipped\n", name,
                entry.ClassId);
    return;
  }
  // A Sorting of zero selects the default sort plug-in, and then no sorter is created even if the
  // entry names one.
  const uint32_t plugInId = entry.Sorting != 0 ? entry.Sorting : ClassId::CWRSPlugInSort;
  CWRSPlugInInterface* plugIn = WorldCreate<CWRSPlugInInterface>(plugInId);
  if (!plugIn) {
    ORV::Report("Base3dWorld: section \"%s\" names sorting 0x%08X, which is not registered; skipped\n", name,
                entry.Sorting);
    section->Release();
    return;
  }
  // A plug-in without a sorter keeps its build order ("None" sorter).
  if (entry.Sorting != 0 && entry.SortingFunctor != 0) {
    CSorter* sorter = WorldCreate<CSorter>(entry.SortingFunctor);
    if (!sorter) {
      ORV::Report("Base3dWorld: section \"%s\" names sorter 0x%08X, which is not registered; skipped\n", name,
                  entry.SortingFunctor);
      plugIn->Release();
      section->Release();
      return;
    }
    plugIn->SetSorter(sorter);
    // The local reference is dropped after the handover, here and for the plug-in below, so
    // SetSorter and SetPlugIn have to hold their own.
    sorter->Release();
  }
  section->SetPlugIn(plugIn);
  plugIn->Release();
  section->SetReflection(entry.Reflection);
  section->Init(m_pEngine ? m_pEngine->GetRenderDevice() : nullptr, m_pThreadManager, this);
  // Registration happens at once, not on the render library's thread, so GetEffectSection can
  // return the section before it is in the map.
  RegisterRenderSection(section);
  section->SetName(name);
  // The section starts switched off and waits for SetEnabledAll or, for an after effect, its own
  // synchronisation to set its flags.
  section->SetFlags(0);
  if (entry.EnableLowResMaterial) section->SetLowResMaterial(m_pLowResMaterial);
  section->SetLowQualityModels(entry.EnableLowQualityModels != 0);
  section->SetDefaultDirLight(ConfigText(entry.DefaultDirLight), entry.EnableAutoSetDirLight != 0);
  std::vector<RenderStateSetting> states;
  for (int32_t i = 0; i < entry.RenderStateCount; ++i) {
    const WorldXmlRenderState& s = entry.RenderState[i];
    uint32_t value = 0;
    // Render states travel as 32-bit words. A float is copied bit by bit, so 1.0f is stored as
    // 0x3F800000 and not as 1; an unknown type leaves 0.
    switch (s.TypeValue) {
      case 1: value = static_cast<uint32_t>(s.IntValue); break;
      case 2: value = s.BoolValue; break;
      case 3: std::memcpy(&value, &s.FloatValue, 4); break;
      case 4: value = static_cast<uint32_t>(s.EnumValue); break;
      default: break;
    }
    const uint32_t state = static_cast<uint32_t>(s.State);
    states.push_back(RenderStateSetting{CWorldRenderSection::StateGroup(state), state, value});
  }
  section->SetRenderStates(std::move(states));
  if (!PushNewCommand<AddRenderSection>(m_pThread, CRenderLibThread::MODE_ONCE, entry.ObjectFlag, section, this))
    ORV::Report("Base3dWorld: section \"%s\" could not be queued\n", name);
  // From here the queued command keeps the section alive; if queueing failed, this drops the
  // creation reference.
  section->Release();
}

// The function's class id is the 32-bit hash of its name, so the name in the configuration has to
// match the registered one exactly. An empty name and an unregistered one both give null, which
// callers accept as no function.
IRenderFunction* Base3dWorld::MakeFunction(const char* name, uintptr_t userWord) {
  if (!name || !*name) return nullptr;
  IRenderFunction* function = WorldCreate<IRenderFunction>(ORV::Hash32(name));
  if (function) function->Setup(this, userWord, name);
  return function;
}

void Base3dWorld::CreateScene(const ORV::TString<char>& type, const ORV::TString<char>& name, ORV::CCamera* camera) {
  if (!m_pConfig) return;
  WorldXmlScene* entry = nullptr;
  // The first entry whose type matches without regard to case is used; later duplicates are
  // ignored.
  for (int32_t i = 0; i < m_pConfig->SceneCount && !entry; ++i)
    if (WorldCompareNoCase(ConfigText(m_pConfig->Scene[i].Type), type.c_str()) == 0) entry = &m_pConfig->Scene[i];
  if (!entry) return;
  // The default class is written back into the configuration, so later scenes of this type find it
  // already filled in.
  if (entry->ClassId == 0) entry->ClassId = DefaultSceneClassId();
  CWorldScene* scene = WorldCreate<CWorldScene>(entry->ClassId);
  if (!scene) {
    ORV::Report("Base3dWorld: scene type \"%s\" names class 0x%08X, which is not registered\n", type.c_str(),
                entry->ClassId);
    return;
  }
  if (!scene->Init(m_pEngine ? m_pEngine->GetRenderDevice() : nullptr, m_pThreadManager, m_pTargets, this)) {
    // Not added: a scene without its thread or camera would never draw.
    ORV::Report("Base3dWorld: scene \"%s\" could not be initialised; not added\n", name.c_str());
    // Init may have failed after starting the scene's thread, so the thread is ended before the
    // reference goes.
    scene->EndThread();
    scene->Release();
    return;
  }
  scene->SetName(name.c_str());
  scene->SetOptions(entry->SkipBeginScene != 0, entry->SkipCameraUpdate != 0,
                    entry->EnableRenderTargetsAutoResolve != 0);
  IRenderFunction* pre = MakeFunction(entry->PreRenderFunction, 0);
  IRenderFunction* post = MakeFunction(entry->PostRenderFunction, 0);
  // The scene is given both functions before the local references are released, so it must hold
  // its own; either may be null.
  scene->SetFunctions(pre, post);
  if (pre) pre->Release();
  if (post) post->Release();
  // The camera is only passed along here. ExecuteAddScene gives it to the scene once the bindings
  // are in place.
  if (!PushNewCommand<AddSceneToWorld>(m_pThread, CRenderLibThread::MODE_ONCE, scene, this, entry, camera))
    ORV::Report("Base3dWorld: scene \"%s\" could not be queued\n", name.c_str());
  scene->Release();
}

// Completes a scene when its command runs: resolves its sections, makes the binding functions,
// then enters it in the map and list. Sections are looked up by name at this point, so the
// commands that add them must have run earlier; InitFromXML queues them before CreateScene can
// find a configuration.
void Base3dWorld::ExecuteAddScene(CWorldScene* scene, const WorldXmlScene* entry, ORV::CCamera* camera) {
  std::vector<CWorldScene::SectionBinding> bindings;
  for (int32_t i = 0; i < entry->RenderSectionNameCount; ++i) {
    const WorldXmlSectionBinding& b = entry->RenderSectionName[i];
    CWorldScene::SectionBinding binding;
    CWorldRenderSection* section = FindRenderSection(ORV::Hash64(ConfigText(b.Name)));
    // An unknown name gives a null section, which the binding keeps; its functions then receive 0
    // as their user word.
    WorldSwapRef(binding.section, section);
    binding.visibilityCheck = b.VisibilityCheckType;
    const uintptr_t word = reinterpret_cast<uintptr_t>(section);
    binding.preFunction = MakeFunction(b.PreRenderFunction, word);
    binding.postFunction = MakeFunction(b.PostRenderFunction, word);
    binding.targets = RenderTargetRequest{b.OutputRenderTarget, b.OutputDepthTarget, b.InputRenderTarget,
                                          b.InputDepthTarget};
    // The vector stores plain copies of the pointers. The references taken above go with the
    // binding into AddWRSections and are not released here.
    bindings.push_back(binding);
  }
  if (entry->AddNoFlagRenderSection) {
    if (CWorldRenderSection* noFlag = GetNoFlagSection()) {
      CWorldScene::SectionBinding binding;
      WorldSwapRef(binding.section, noFlag);
      binding.visibilityCheck = CWorldScene::VISIBILITY_ROOT_OBJECT;
      // The four numbers are output colour, output depth, input colour and input depth, in the
      // same order as above. This binding comes after all the configured ones.
      binding.targets = RenderTargetRequest{1, 1, 0, 0};
      bindings.push_back(binding);
    }
  }
  scene->AddWRSections(bindings);
  scene->SetCamera(camera);
  auto found = m_oSceneMap.find(scene->GetNameHash());
  // The map's reference is taken before an older scene of the same name is released, so adding the
  // same scene again cannot destroy it.
  scene->AddRef();
  if (found != m_oSceneMap.end()) {
    found->second->Release();
    found->second = scene;
  } else {
    m_oSceneMap.emplace(scene->GetNameHash(), scene);
  }
  // The list sets the order of update and render and holds its own reference, separate from the
  // map's. The check keeps a scene from being listed, and so run, twice.
  bool listed = false;
  for (CWorldScene* s : m_oSceneList) listed = listed || s == scene;
  if (!listed) {
    scene->AddRef();
    m_oSceneList.push_back(scene);
  }
}

CWorldScene* Base3dWorld::GetScene(uint64_t nameHash) const {
  // No reference is added; the pointer is good only while the map holds the scene.
  auto found = m_oSceneMap.find(nameHash);
  return found == m_oSceneMap.end() ? nullptr : found->second;
}

CWorldScene* Base3dWorld::GetSceneAt(unsigned index) const {
  return index < m_oSceneList.size() ? m_oSceneList[index] : nullptr;
}

CWorldRenderSection* Base3dWorld::FindRenderSection(uint64_t nameHash) const {
  // The map is ordered by object flag, not by section name, so finding a name takes a full scan.
  // The first match is returned.
  for (const auto& entry : m_oSections)
    if (entry.second->GetNameHash() == nameHash) return entry.second;
  return nullptr;
}

namespace {

// The option that switches an after-effect section of this kind; OPT_COUNT
// for the others (their options are read where they are used).
Base3dWorld::EOption OptionOfSection(uint32_t kind) {
  // These cases must agree with those in RegisterRenderSection and GetEffectSection, which tie the
  // same kinds to their slots and parameter objects.
  switch (kind) {
    case ClassId::WaterDropRenderSection: return Base3dWorld::OPT_WATER_DROPS;
    case ClassId::DofRenderSection: return Base3dWorld::OPT_DOF;
    case ClassId::FogRenderSection: return Base3dWorld::OPT_FOG;
    case ClassId::BloomRenderSection: return Base3dWorld::OPT_BLOOM;
    case ClassId::MotionBlurRenderSection: return Base3dWorld::OPT_MOTION_BLUR;
    default: return Base3dWorld::OPT_COUNT;
  }
}

}  // namespace

void Base3dWorld::SetOption(EOption option, bool on) {
  // The value is stored even when no section matches, so one added later picks it up through
  // FollowOption.
  m_abOptions[option] = on;
  for (const auto& entry : m_oSections)
    if (OptionOfSection(entry.second->GetClassId()) == option) entry.second->SetEffectEnabled(on);
}

void Base3dWorld::FollowOption(CWorldRenderSection* section) {
  const EOption option = OptionOfSection(section->GetClassId());
  // OPT_COUNT is no valid index into m_abOptions, so sections without a switch have to be left out
  // before the lookup.
  if (option != OPT_COUNT) section->SetEffectEnabled(m_abOptions[option]);
}

CWorldRenderSection* Base3dWorld::GetEffectSection(EOption option) const {
  // The slot numbers are fixed by RegisterRenderSection. A result may be null if the configuration
  // has no such section.
  switch (option) {
    case OPT_WATER_DROPS: return m_apEffectSections[0];
    case OPT_DOF: return m_apEffectSections[1];
    case OPT_FOG: return m_apEffectSections[2];
    case OPT_BLOOM: return m_apEffectSections[3];
    case OPT_MOTION_BLUR: return m_apEffectSections[4];
    default: return nullptr;
  }
}

// Files a section under its slot and binds the world's parameter object to it. The slots are plain
// pointers without a reference, and a second section of the same kind takes over the slot while
// staying bound to the same object.
void Base3dWorld::RegisterRenderSection(CWorldRenderSection* section) {
  if (!section) return;
  int slot = -1;
  EOption option = OPT_COUNT;
  CKD_MT_AbstractAfx* object = nullptr;
  switch (section->GetClassId()) {
    case ClassId::WaterDropRenderSection: slot = 0, option = OPT_WATER_DROPS, object = m_pDropObject; break;
    case ClassId::DofRenderSection: slot = 1, option = OPT_DOF, object = m_pDofObject; break;
    case ClassId::FogRenderSection: slot = 2, option = OPT_FOG, object = m_pFogObject; break;
    case ClassId::BloomRenderSection: slot = 3, option = OPT_BLOOM, object = m_pBloomObject; break;
    case ClassId::MotionBlurRenderSection: slot = 4, option = OPT_MOTION_BLUR, object = m_pMotionBlurObject; break;
    // The shadow section has neither an option nor a parameter object, so it is only remembered.
    case ClassId::ShadowRenderSection: m_pShadowMapSection = section; return;
    case ClassId::FlareRenderSection:
      // No option switches the flare: the cameras' settings do.
      m_pFlareSection = section;
      if (auto* afx = dynamic_cast<AfterEffectSectionBase*>(section)) afx->BindParameterObject(m_pFlareObject);
      return;
    default: return;
  }
  m_apEffectSections[slot] = section;
  if (auto* afx = dynamic_cast<AfterEffectSectionBase*>(section)) afx->BindParameterObject(object);
  // Sections that are not yet in the map are missed by SetOption, so an option already off is
  // applied here; FollowOption repeats this when the section is listed.
  if (!m_abOptions[option]) section->SetEffectEnabled(false);
}

void Base3dWorld::CreateEffectObjects() {
  // Clearing the old set first keeps a second InitFromXML from losing the objects of the first.
  DestroyEffectObjects();
  // An object whose effect cannot be made is kept: its sections then draw
  // nothing, and the cameras still have somewhere to write.
  m_pDropObject = ORV::GMemNew<CKD_MT_DropManager>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pDropObject) m_pDropObject->AttachEffect(0.04f);
  m_pDofObject = ORV::GMemNew<CKD_MT_DepthOfField>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pDofObject) m_pDofObject->AttachEffect();
  m_pFogObject = ORV::GMemNew<CKD_MT_Fog>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pFogObject) m_pFogObject->AttachEffect();
  m_pBloomObject = ORV::GMemNew<CKD_MT_Bloom>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pBloomObject) m_pBloomObject->AttachEffect();
  m_pMotionBlurObject = ORV::GMemNew<CKD_MT_MotionBlur>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pMotionBlurObject) m_pMotionBlurObject->AttachEffect();
  m_pFlareObject = ORV::GMemNew<CKD_MT_Flare>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pFlareObject) m_pFlareObject->AttachEffect();
}

void Base3dWorld::DestroyEffectObjects() {
  // Sections still holding a pointer are unbound first.
  for (CWorldRenderSection* section : m_apEffectSections)
    if (auto* afx = dynamic_cast<AfterEffectSectionBase*>(section)) afx->BindParameterObject(nullptr);
  if (auto* afx = dynamic_cast<AfterEffectSectionBase*>(m_pFlareSection)) afx->BindParameterObject(nullptr);
  ORV::GMemDelete(ORV::gmem, m_pDropObject);
  ORV::GMemDelete(ORV::gmem, m_pDofObject);
  ORV::GMemDelete(ORV::gmem, m_pFogObject);
  ORV::GMemDelete(ORV::gmem, m_pBloomObject);
  ORV::GMemDelete(ORV::gmem, m_pMotionBlurObject);
  ORV::GMemDelete(ORV::gmem, m_pFlareObject);
  m_pDropObject = nullptr;
  m_pDofObject = nullptr;
  m_pFogObject = nullptr;
  m_pBloomObject = nullptr;
  m_pMotionBlurObject = nullptr;
  m_pFlareObject = nullptr;
}

void Base3dWorld::SetEnabledAll(const int32_t& state) {
  // The state is copied into the command, so the referenced variable may change after this
  // returns.
  PushNewCommand<SetEnabledAllCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, static_cast<uint32_t>(state));
}

// Section and scene flags are replaced whole, but bindings change only in their two low bits:
// flags 7 with state 2 become (7 & ~3) | 2 = 6. After-effect sections with a parameter object
// recompute their own flags at their next synchronisation.
void Base3dWorld::ExecuteSetEnabledAll(uint32_t state) {
  m_uEnabled = state;
  for (auto& entry : m_oSections) entry.second->SetFlags(state);
  for (auto& entry : m_oSceneMap) {
    CWorldScene* scene = entry.second;
    scene->SetFlags(state);
    for (unsigned i = 0; i < scene->GetBindingCount(); ++i)
      scene->SetBindingFlags(i, (scene->GetBinding(i).flags & ~3u) | (state & 3u));
  }
}

void Base3dWorld::ClearWorld() {
  // The disabling command is queued ahead of the clear, so scenes and sections are switched off
  // before they are removed.
  SetEnabledAll(0);
  if (PushNewCommand<ClearWorldCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this)) m_bClearPending = true;
}

void Base3dWorld::ExecuteClearWorld() {
  m_bClearPending = false;
  // The destructor calls this with m_pThread null, because a new command would take a reference on
  // a world that is already being destroyed.
  if (m_pThread) PushNewCommand<SetEnabledAllCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, 0u);
  m_uEnabled = 0;
  // Scenes are held twice. The list's references go first, and the map's below, after each scene's
  // thread has been ended.
  for (CWorldScene* scene : m_oSceneList) scene->Release();
  m_oSceneList.clear();
  for (auto& entry : m_oSceneMap) {
    entry.second->EndThread();
    entry.second->Release();
  }
  m_oSceneMap.clear();
  for (auto& entry : m_oSections) {
    entry.second->EndThread();
    entry.second->Release();
  }
  m_oSections.clear();
  m_oObjects.RemoveAll();
  m_oAlphaObjects.RemoveAll();
  m_oMeshes.RemoveAll();
  m_oMaterials.RemoveAll();
  m_oTextures.RemoveAll();
  m_oAnimations.RemoveAll();
  m_oAnimators.RemoveAll();
  m_oLights.RemoveAll();
  m_oParticles.RemoveAll();
  ReleaseLights();
  for (ORV::CMaterialManager& group : m_aGroups) group.RemoveAll();
  m_oReflections.clear();
  WorldSwapRef<ORV::CWorld>(m_pSourceWorld, nullptr);
  WorldSwapRef<ORV::CCamera>(m_pTempCamera, nullptr);
  DestroyEffectObjects();
  for (CWorldRenderSection*& section : m_apEffectSections) section = nullptr;
  m_pFlareSection = nullptr;
  m_pShadowMapSection = nullptr;
  m_oGrabber.SwitchOff();
  // With the configuration gone, Update and Render return success at their first test until
  // InitFromXML runs again.
  ReleaseConfiguration();
}

// The caller drops the cameras straight away, while clearing and ending the thread are queued in
// that order, so the thread still carries out the clear before it stops.
void Base3dWorld::Terminate() {
  SetEnabledAll(0);
  ClearWorld();
  WorldSwapRef<ORV::CCamera>(m_pWorldCamera, nullptr);
  SetCurrentCamera(nullptr);
  if (m_pThread) PushNewCommand<TerminateWorldCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this);
}

void Base3dWorld::ExecuteTerminate() {
  if (m_pLowResMaterial) m_pLowResMaterial->Release();
  m_pLowResMaterial = nullptr;
  // The pointer is cleared after the stop, so the destructor will not call Terminate on the thread
  // a second time.
  if (m_pThread) m_pThread->Terminate();
  m_pThread = nullptr;
}

void Base3dWorld::RunTask(CTaskScheduler::TaskFunc task, void* data) {
  // With a running scheduler the task may still be going when this returns, so its data must stay
  // valid until Update has waited for the scheduler. Without one the task runs here, before the
  // return.
  if (m_bSchedulerEnabled)
    m_oScheduler.AddTask(task, data);
  else if (task)
    task(data);
}

void Base3dWorld::ReadEnvironment(const char* path) {
  m_sEnvPath.clear();
  m_sEnvSuffix.clear();
  if (!path || !*path) return;
  // The path and suffix are stored only after a successful read, so an empty m_sEnvPath means that
  // the last call loaded no environment.
  if (!ReadSceneEnvSettings(path, m_oEnvironment)) return;
  m_sEnvPath = path;
  m_sEnvSuffix = EnvironmentSuffix(path);
}

void Base3dWorld::ReleaseConfiguration() {
  FreeWorldXmlConfig(m_pConfig);
  m_pConfig = nullptr;
  m_sConfigFile = "";
}

// A scene that did not run passes on the previous scene's result, and a first scene that did not
// run counts as 0. Results of 1, skipped, 1 combine to 1, 1, 1; a skipped first scene followed by
// one that returns 1 gives 0, 1.
int32_t Base3dWorld::CombineResult(bool first, int32_t previous, bool ran, int32_t result) {
  if (ran) return result;
  return first ? 0 : previous;
}

ORV::eWorldResult Base3dWorld::Update(float& time, float& elapsed) {
  // A world never initialised, or cleared, has nothing to update.
  if (!m_pConfig) return ORV::eWorldResult_Success;
  m_oGrabber.Update(GetCurrentCamera(), time, elapsed);
  int32_t result = 1;
  bool allOk = true;
  for (size_t i = 0; i < m_oSceneList.size(); ++i) {
    CWorldScene* scene = m_oSceneList[i];
    const bool ran = (scene->GetFlags() & 1u) != 0;
    result = CombineResult(i == 0, result, ran, ran ? scene->Update(time, elapsed) : 0);
    // Once a result other than 1 appears, allOk stays false, but the remaining scenes are still
    // updated.
    allOk = allOk && result == 1;
  }
  ORV::CCamera* camera = GetCurrentCamera();
  CKD_MT_AbstractAfx* const effects[] = {m_pDropObject, m_pDofObject, m_pFogObject, m_pBloomObject,
                                         m_pMotionBlurObject};
  // The effects advance by the fixed kEffectStep, not by the elapsed time. The flare object is not
  // in this list.
  for (CKD_MT_AbstractAfx* effect : effects)
    if (effect) effect->Update(camera, kEffectStep);
  // Tasks queued during the update must finish before it returns, so what follows does not read
  // half-written results.
  if (m_bSchedulerEnabled) m_oScheduler.WaitIdle();
  return allOk ? ORV::eWorldResult_Success : ORV::eWorldResult_Failure;
}

namespace {
// The colour name of the environment cube in a binding's target request.
constexpr int32_t kEnvironmentCubeColour = 4;
}  // namespace

bool Base3dWorld::IsEnvironmentCubeRead() const {
  // This copy, made in Synchronize, answers first; only when it is false are the bindings
  // searched. Scenes count even while switched off, since their flags are not tested.
  if (m_bCubeMaterials) return true;
  for (CWorldScene* scene : m_oSceneList)
    for (unsigned i = 0; i < scene->GetBindingCount(); ++i)
      if (scene->GetBinding(i).targets.inputColour == kEnvironmentCubeColour) return true;
  return false;
}

ORV::eWorldResult Base3dWorld::Render(ORV::CRenderDevice* device, float& time, float& elapsed) {
  if (!m_pConfig) return ORV::eWorldResult_Success;
  int32_t result = 1;
  bool allOk = true;
  const bool cubeRead = IsEnvironmentCubeRead();
  for (size_t i = 0; i < m_oSceneList.size(); ++i) {
    CWorldScene* scene = m_oSceneList[i];
    // The environment-map scene is told before its own render whether anything reads the cube. The
    // answer is worked out once, ahead of the loop, so it does not depend on scene order.
    if (auto* envMap = dynamic_cast<CEnvMapScene*>(scene)) envMap->SetCubeRead(cubeRead);
    const bool ran = (scene->GetFlags() & 2u) != 0;
    // Results combine as in Update, but rendering is governed by bit 1, so a scene can be updated
    // without being drawn.
    result = CombineResult(i == 0, result, ran, ran ? scene->Render(device, time, elapsed) : 0);
    allOk = allOk && result == 1;
  }
  return allOk ? ORV::eWorldResult_Success : ORV::eWorldResult_Failure;
}

void Base3dWorld::Synchronize() {
  // The group is the update side's; the render side reads its copy.
  m_bCubeMaterials = m_aGroups[GROUP_DYNAMIC_RESOURCE].GetSize() > 0;
  if (m_uEnabled == 0) return;
  bool becameVisible = false;
  // Detects the render bit coming on: with m_uLastEnabled at 0 and m_uEnabled at 3, the state is
  // recorded and the environment is applied below even if no resource has changed.
  if (!(m_uLastEnabled & 2u) && (m_uEnabled & 2u)) {
    m_uLastEnabled = m_uEnabled;
    becameVisible = true;
  }
  if (m_bResourcesChanged) {
    // The flag is cleared before the environment is applied, so a change flagged while that runs
    // is kept for the next synchronisation.
    m_bResourcesChanged = false;
    ApplyEnvironment();
  } else if (becameVisible) {
    ApplyEnvironment();
  }
  // The camera takes over the values of the temporary one only at this point, and not at all while
  // the world is disabled.
  if (GetCurrentCamera() && m_pTempCamera) GetCurrentCamera()->Copy(*m_pTempCamera, nullptr);
}

bool Base3dWorld::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  // Keys that differ only in the case of A to Z compare equal, so "Track" and "TRACK" count as the
  // same flag.
  return WorldCompareNoCase(a.c_str(), b.c_str()) < 0;
}

}  // namespace RenderLib
