// The engine facade: callbacks, start-up, events, shutdown order, and the
// single- and multi-thread frames, driven by a scripted window framework.
#include <gtest/gtest.h>

#include "audio_settings_file.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FakeFramework.h"
#include "engine/anim/PlanarShadowManager.h"
#include "engine/anim/ShadowmapManager.h"
#include "engine/render/VertexBuffer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/EngineShadows.h"
#include "engine/scene/Objects3dManager.h"
#include "orv/ClassIds.h"
#include "orv/FileSystemPC.h"
#include "engine/scene/WorldManager.h"
#include "orv/Memory.h"
#include "orv/TypeRegistry.h"
#include "pl/thread.h"

namespace ORV {
// Reaches the engine's members the tests must set up or look at.
struct EngineTestAccess {
  // Lets a test begin next to the 32-bit limit, so the wrap of the frame counter shows after one
  // rendered frame.
  static void SetFrameId(CEngine& e, uint32_t id) { e.m_uFrameId = id; }
  // Sets both the engine's own file system and the one in use. The own pointer is what makes
  // Terminate destroy it; a file system handed over through SetFileSystem is left to its owner.
  static void SetOwnFileSystem(CEngine& e, IFileSystem* fs) { e.m_pOwnFileSystem = e.m_pFileSystem = fs; }
  // A plain assignment of the pointer. Terminate then calls Terminate on the device and destroys
  // it, so the object passed in must be on the heap and the test must not delete it as well.
  static void SetAudioDevice(CEngine& e, IAudioDevice* d) { e.m_pAudioDevice = d; }
};
}  // namespace ORV

namespace {

using namespace ORV;
using rt_test::EventLog;
using rt_test::FakeFramework;
using Strings = std::vector<std::string>;

// The engine callbacks are bare function pointers and most of those here ignore their context, so
// the log is reached through this global. The fixture sets it for the length of one test.
EventLog* g_log = nullptr;  // where the plain callbacks below write

SEngineParams DefaultParams() {
  SEngineParams p;
  // Zeroing leaves title and window null, which makes Initialize create a window of its own with
  // the default title. A test that sets window takes the adopting path instead.
  std::memset(&p, 0, sizeof p);
  p.width = 320;
  p.height = 240;
  return p;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : framework(&log) {
    // The callback table is static and shared by every engine in the process, so it is emptied
    // before and after each test. Otherwise one test's functions and contexts would still be
    // registered in the next.
    CEngine::ResetCallbacks();
    g_log = &log;
    engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
    engine->SetFramework(&framework);
  }
  // The engine has to go first, while the framework, the log and g_log are still there: its
  // shutdown calls into the framework and into jobs and devices that write to the log.
  ~EngineTest() override {
    GMemDelete(gmem, engine);
    CEngine::ResetCallbacks();
    g_log = nullptr;
  }
  // Initialize and InitRenderDevice with the default parameters.
  void StartUp() {
    // The parameters are a member because Initialize writes the window, the instance and, for an
    // adopted window, the size back into them. A failed ASSERT leaves only this function, not the
    // test that called it.
    params = DefaultParams();
    ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
    ASSERT_EQ(engine->InitRenderDevice(&params), eEngineResult_Success);
  }

  AudioSettingsFile audioSettings;
  // Declared before framework, whose constructor takes its address. Members are destroyed in
  // reverse order, so the log also outlives the framework.
  EventLog log;
  FakeFramework framework;
  CEngine* engine = nullptr;
  SEngineParams params;
};

// ---------------------------------------------------------------- callbacks and start-up

void LogUpdate(double, float, void*) { g_log->Add("update"); }
void LogRender(void*, double, float, void*) { g_log->Add("render"); }

// Both ends of the range are tried from outside: 12 is the first id past the last valid one and -1
// the first below zero. The loop then looks through the slots to see that only the accepted call
// left something behind.
TEST_F(EngineTest, SetCallbackAcceptsIdsZeroToElevenOnly) {
  int context = 0;
  EXPECT_EQ(engine->SetCallback(eEngineCallback_MainLoop, reinterpret_cast<void*>(&LogUpdate), &context),
            eEngineResult_Success);
  EXPECT_EQ(engine->SetCallback(static_cast<eEngineCallback>(12), reinterpret_cast<void*>(&LogRender), nullptr),
            eEngineResult_Failure);
  EXPECT_EQ(engine->SetCallback(static_cast<eEngineCallback>(-1), reinterpret_cast<void*>(&LogRender), nullptr),
            eEngineResult_Failure);
  for (int id = 0; id < eEngineCallback_Count; ++id) {
    void* f = nullptr;
    void* c = nullptr;
    ASSERT_TRUE(CEngine::GetCallback(static_cast<eEngineCallback>(id), &f, &c));
    if (id == eEngineCallback_MainLoop) {
      EXPECT_EQ(f, reinterpret_cast<void*>(&LogUpdate));
      EXPECT_EQ(c, &context);
    } else {
      EXPECT_EQ(f, nullptr) << id;
    }
  }
}

TEST_F(EngineTest, InitializeMakesTheWindowWithTheTitleCutTo259Units) {
  params = DefaultParams();
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  // A null title selects this default name.
  EXPECT_EQ(framework.title, u"ORVD3DWnd");
  EXPECT_TRUE(engine->IsInitialized());
  EXPECT_EQ(params.window, framework.GetWindow());
  EXPECT_EQ(params.instance, framework.GetInstance());
  EXPECT_EQ(engine->GetMemoryManager(), IAllocator::Instance());

  // 300 units are well past the limit of 259, so 41 of them have to go.
  const std::string longTitle(300, 'T');
  // Fresh parameters are needed here. The first call stored its window in params.window, and a
  // window that is not null would be adopted instead of a new one being created with this title.
  params = DefaultParams();
  params.title = longTitle.c_str();
  params.fixedSizeWindow = true;
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  EXPECT_EQ(framework.title, std::u16string(259, u'T'));
  EXPECT_TRUE(framework.fixedSize);

  // A character outside the basic plane is never cut in half.
  const std::string edge = std::string(258, 'a') + "\xF0\x9F\x8F\x8D";  // 258 + two units
  params = DefaultParams();
  params.title = edge.c_str();
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  // The title has 258 + 2 = 260 units. A plain cut at 259 would keep the first half of the
  // surrogate pair, so the cut moves back to 258 and drops the whole character.
  EXPECT_EQ(framework.title, std::u16string(258, u'a'));
}

TEST_F(EngineTest, AdoptedWindowGivesItsClientSize) {
  params = DefaultParams();
  int window = 0;
  // The address of a local integer serves as the window handle; the test only compares it. The 320
  // by 240 from the defaults must give way to the client size the framework reports, and the empty
  // title shows that no window was created.
  params.window = &window;
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  EXPECT_EQ(framework.adopted, &window);
  EXPECT_EQ(params.width, 800u);
  EXPECT_EQ(params.height, 600u);
  EXPECT_EQ(params.instance, framework.GetInstance());
  EXPECT_TRUE(framework.title.empty());
}

TEST_F(EngineTest, FailuresOfTheWindowAndTheDeviceAreReported) {
  framework.failCreateWindow = true;
  params = DefaultParams();
  EXPECT_EQ(engine->Initialize(&params), eEngineResult_Failure);
  EXPECT_FALSE(engine->IsInitialized());
  framework.failCreateWindow = false;
  // The same engine and the same parameters are used again, so a failed start must leave neither
  // in a state that blocks the next attempt.
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  framework.failCreateDevice = true;
  EXPECT_EQ(engine->InitRenderDevice(&params), eEngineResult_Failure);
}

TEST_F(EngineTest, DefaultCallbacksOnlyWhereNoneIsSet) {
  // Registered before StartUp, which fills only the empty slots: Render keeps this function, while
  // Update receives the default with the engine as its context.
  engine->SetCallback(eEngineCallback_Render, reinterpret_cast<void*>(&LogRender), nullptr);
  StartUp();
  void* f = nullptr;
  void* c = nullptr;
  CEngine::GetCallback(eEngineCallback_Render, &f, &c);
  EXPECT_EQ(f, reinterpret_cast<void*>(&LogRender));
  CEngine::GetCallback(eEngineCallback_Update, &f, &c);
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(c, engine);
}

TEST_F(EngineTest, InitializeRegistersTheArchiveTypesOnce) {
  TypeRegistry& registry = TypeRegistry::Instance();
  // The registry is one for the whole process, and an earlier test may have filled it already.
  // Without taking these entries out first, the lookups below could succeed even if this
  // Initialize registered nothing.
  registry.Unregister(ClassId::Object);
  registry.Unregister(CDX9VertexBuffer::kClassId);
  params = DefaultParams();
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  EXPECT_NE(registry.FindTypeInfo(ClassId::Object), nullptr);
  EXPECT_NE(registry.FindTypeInfo(ClassId::IVertexBuffer), nullptr);
  EXPECT_NE(registry.FindTypeInfo(CDX9VertexBuffer::kClassId), nullptr);
  // The scene's records and creation by class id.
  for (uint32_t id : {0xE646AE03u, ClassId::CNullObject, 0xE1F67E7Au, ClassId::CAmbientLight,
                      ClassId::CDirectionalLight, ClassId::CPointLight, ClassId::CSpotLight,
                      ClassId::CObjects3dManager})
    EXPECT_NE(registry.FindTypeInfo(id), nullptr) << std::hex << id;
  // Creation by class id depends on the registration done in Initialize. The caller owns the
  // reference it gets back and gives it up with Release.
  CObject3d* camera = CObjects3dManager::Create(ClassId::CCamera);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetClassId(), ClassId::CCamera);
  camera->Release();
  // Counted after the first start, so a second Initialize that registered a type twice would raise
  // the number.
  const unsigned count = registry.GetNumTypes();
  ASSERT_EQ(engine->Initialize(&params), eEngineResult_Success);
  EXPECT_EQ(registry.GetNumTypes(), count);
}

// The default callbacks carry the engine as their context: a later engine
// must not inherit them pointing at a destroyed one.
TEST_F(EngineTest, DestroyedEngineLeavesNoCallbackOfItsOwnBehind) {
  int other = 0;
  engine->SetCallback(eEngineCallback_Keyboard, reinterpret_cast<void*>(&LogRender), &other);
  // What decides is the context, not who registered the function. This one is set by the test but
  // carries the engine, so it is cleared with it; the keyboard callback carries another address
  // and stays.
  engine->SetCallback(eEngineCallback_ModifyDeviceSettings, reinterpret_cast<void*>(&LogRender), engine);
  StartUp();
  GMemDelete(gmem, engine);
  engine = nullptr;
  for (eEngineCallback id : {eEngineCallback_Update, eEngineCallback_Render, eEngineCallback_ModifyDeviceSettings}) {
    // Starts as a value that is not null, so a GetCallback that left the output untouched would
    // fail the check below instead of passing it.
    void* f = reinterpret_cast<void*>(1);
    CEngine::GetCallback(id, &f, nullptr);
    EXPECT_EQ(f, nullptr) << id;
  }
  void* c = nullptr;
  CEngine::GetCallback(eEngineCallback_Keyboard, nullptr, &c);
  EXPECT_EQ(c, &other);  // not the engine's: kept
  // A second engine fills the slots the first one gave back, and its defaults must carry its own
  // address. The fixture's destructor deletes this one.
  engine = GMemNew<CEngine>(gmem, __FILE__, __LINE__, __func__);
  engine->SetFramework(&framework);
  StartUp();
  CEngine::GetCallback(eEngineCallback_Update, nullptr, &c);
  EXPECT_EQ(c, engine);
}

bool g_modified = false;
// Notes that a context arrived and adds one flag to the behaviour flags, keeping those the engine
// had already chosen. The test then finds the flag in the settings that reached the framework.
bool ModifySettings(SDeviceSettings* s, void* context) {
  g_modified = context != nullptr;
  s->behaviorFlags |= kDeviceCreateMultithreaded;
  return true;
}

TEST_F(EngineTest, ModifyDeviceSettingsRegisteredBeforeInitializeReachesTheFramework) {
  // The callback has to be in place before StartUp, because the settings pass through it while the
  // device is being created.
  engine->SetCallback(eEngineCallback_ModifyDeviceSettings, reinterpret_cast<void*>(&ModifySettings), engine);
  g_modified = false;
  StartUp();
  EXPECT_TRUE(g_modified);
  EXPECT_EQ(framework.settings.behaviorFlags & kDeviceCreateMultithreaded, kDeviceCreateMultithreaded);
  EXPECT_TRUE(framework.settings.pp.windowed);
  EXPECT_EQ(framework.settings.pp.backBufferWidth, 320u);
}

TEST_F(EngineTest, TimeStartsNearZeroAndRises) {
  const uint64_t first = engine->GetTime();
  EXPECT_LT(first, 1000000u);
  // GetTime counts in microseconds: a sleep of 3 ms must show as at least 2000, with 1000 left
  // over for a coarse clock. The limit of 1000000 above is one second.
  pl::SleepMs(3);
  EXPECT_GE(engine->GetTime(), first + 2000);
}

TEST_F(EngineTest, EventHandlerResults) {
  // Two kinds of refusal are told apart: events 2 and 9 answer Failed, while 12 answers Unknown.
  // The calls that follow go through start-up in its working order, since later events rely on the
  // window and device made by earlier ones.
  EXPECT_EQ(engine->EventHandler(static_cast<eEngineEvent>(2), nullptr), eEventResult_Failed);
  EXPECT_EQ(engine->EventHandler(static_cast<eEngineEvent>(9), nullptr), eEventResult_Failed);
  EXPECT_EQ(engine->EventHandler(static_cast<eEngineEvent>(12), nullptr), eEventResult_Unknown);
  EXPECT_EQ(engine->EventHandler(eEngineEvent_InitFileSystem, nullptr), eEventResult_Success);
  params = DefaultParams();
  params.title = "events";
  EXPECT_EQ(engine->PostMessageW(eEngineEvent_Initialize, &params), eEventResult_Success);
  EXPECT_EQ(engine->EventHandler(eEngineEvent_InitRenderDevice, &params), eEventResult_Success);
  SEngineParams copy;
  // The copy is filled with a pattern first, so that memcmp over the whole structure finds any
  // byte the event did not write.
  std::memset(&copy, 0xAB, sizeof copy);
  EXPECT_EQ(engine->EventHandler(eEngineEvent_GetEngineParameters, &copy), eEventResult_Success);
  EXPECT_EQ(std::memcmp(&copy, &params, sizeof copy), 0);
  EXPECT_EQ(engine->EventHandler(eEngineEvent_CheckWindowSize, nullptr), eEventResult_Success);
  // The entry comes from the framework, which shows that the event was passed on. Being the only
  // entry, it also shows that start-up wrote nothing to the log.
  EXPECT_EQ(log.Entries(), Strings{"size check"});
  eEngineInputDevice keyboard = eEngineInputDevice_Keyboard;
  EXPECT_EQ(engine->EventHandler(eEngineEvent_RegisterInputDevice, &keyboard), eEventResult_Success);
  eEngineInputDevice pads = eEngineInputDevice_Pads;  // opened, but without a device object
  EXPECT_EQ(engine->EventHandler(eEngineEvent_RegisterInputDevice, &pads), eEventResult_Failed);
  SAudioParams audio{};
  EXPECT_EQ(engine->EventHandler(eEngineEvent_InitAudioDevice, &audio), eEventResult_Success);
  EXPECT_EQ(engine->EventHandler(eEngineEvent_Terminate, nullptr), eEventResult_Success);
}

TEST_F(EngineTest, LogConfigurationPlacesTheFlagsCrosswise) {
  // The two flags differ and so do the two numbers, so a pair stored in each other's place would
  // be noticed: true belongs to the file, false to the second output, 7 to its number and 3 to the
  // console filter.
  engine->SetEngineLogConfiguration("", "QRB09_Launcher", true, false, "second", 7, 3);
  const SLogConfiguration& c = engine->GetEngineLogConfiguration();
  EXPECT_STREQ(c.m_strName.c_str(), "QRB09_Launcher");
  EXPECT_TRUE(c.m_bWriteToFile);
  EXPECT_FALSE(c.m_bSecondOutput);
  EXPECT_STREQ(c.m_strSecondOutputName.c_str(), "second");
  EXPECT_EQ(c.m_uSecondOutputNumber, 7u);
  EXPECT_EQ(c.m_iConsoleFilter, 3);
}

// ---------------------------------------------------------------- file system and shutdown

class LoggingFileSystem : public CFileSystem {
 public:
  // Logs first and then leaves the real work to the base class. The null check covers a call made
  // when no fixture has a log set.
  eFileSystemResult Destroy() override {
    if (g_log) g_log->Add("file system destroyed");
    return CFileSystem::Destroy();
  }
};

TEST_F(EngineTest, SetFileSystemAnswersThePreviousOneWithoutDestroyingIt) {
  // A second start of the file system replaces the first one, which is
  // destroyed rather than leaked (the leak checker would report it).
  ASSERT_EQ(engine->InitFileSystem(), eEngineResult_Success);
  // Starting it twice on purpose: the pointer read below belongs to the second one.
  ASSERT_EQ(engine->InitFileSystem(), eEngineResult_Success);
  IFileSystem* own = engine->GetFileSystem();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetCurrentFileSystem(), own);
  CFileSystem other;
  EXPECT_EQ(engine->SetFileSystem(&other), own);
  // Setting the file system that is already in use answers that same one, so the caller must not
  // take the answer as something to destroy.
  EXPECT_EQ(engine->SetFileSystem(&other), &other);
  EXPECT_EQ(GetCurrentFileSystem(), &other);
  // The engine's own is still alive and usable.
  EXPECT_EQ(own->Update(), eFILESYSTEM_OK);
  // Terminate destroys only the engine's own file system.
  engine->Terminate();
  EXPECT_EQ(GetCurrentFileSystem(), &other);
  // The other file system lives on this test's stack, while the current pointer is global and
  // would go on pointing at it after the test.
  SetCurrentFileSystem(nullptr);
}

class LoggingAudioDevice : public CNullAudioDevice {
 public:
  ~LoggingAudioDevice() override { g_log->Add("audio destroyed"); }
  // Terminate and the destructor log separately, so the shutdown test can see that the device is
  // terminated before it is destroyed.
  eAudioDeviceResult Terminate() override {
    g_log->Add("audio terminate");
    return eAudioDeviceResult_Success;
  }
};

class LoggingJob : public ThreadSync {
 public:
  // The synchronise call that brings the countdown to 0 answers true. With 2, the first call
  // leaves 1 and answers false, the second leaves 0 and answers true. The default of -1 moves away
  // from 0, so such a job goes on answering false. Both synchronise methods share the counter.
  explicit LoggingJob(const char* name, int finishAfter = -1) : m_name(name), m_finishAfter(finishAfter) {}
  void UpdateST() override { g_log->Add(m_name + ".UpdateST"); }
  void RenderST() override { g_log->Add(m_name + ".RenderST"); }
  bool SynchronizeST() override {
    g_log->Add(m_name + ".SynchronizeST");
    return --m_finishAfter == 0;
  }
  void UpdateMT() override { g_log->Add(m_name + ".UpdateMT"); }
  void RenderMT() override { g_log->Add(m_name + ".RenderMT"); }
  bool SynchronizeMT() override {
    g_log->Add(m_name + ".SynchronizeMT");
    return --m_finishAfter == 0;
  }

 private:
  std::string m_name;
  int m_finishAfter;
};

class Released : public Object {
 public:
  // The entry marks the moment the queue lets go of its object, which is how the order tests see
  // when the queue is emptied.
  ~Released() override { g_log->Add("release queue"); }
};

// Queues a release of its own when it goes.
class LoggingEntity : public CEntity {
 public:
  explicit LoggingEntity(ReleaseQueue* queue = nullptr) : m_queue(queue) {}
  ~LoggingEntity() override {
    g_log->Add("entity released");
    // By the time entities are released in Terminate, the queue has been emptied once already. An
    // object queued here is picked up only if it is emptied again, and that gives the second
    // "release queue" entry in the shutdown test.
    if (m_queue) {
      Released* object = GMemNew<Released>(gmem, __FILE__, __LINE__, __func__);
      m_queue->ReleaseObject(&object);
    }
  }

 private:
  ReleaseQueue* m_queue;
};
class LoggingAI : public CAIBase {
 public:
  ~LoggingAI() override { g_log->Add("ai released"); }
};

void LogDeviceLost(void*) { g_log->Add("device lost"); }
void LogDeviceDestroyed(void*) { g_log->Add("device destroyed"); }

TEST_F(EngineTest, TerminateRunsItsStepsInOrder) {
  engine->SetCallback(eEngineCallback_DeviceLost, reinterpret_cast<void*>(&LogDeviceLost), nullptr);
  engine->SetCallback(eEngineCallback_DeviceDestroyed, reinterpret_cast<void*>(&LogDeviceDestroyed), nullptr);
  EngineTestAccess::SetOwnFileSystem(*engine, GMemNew<LoggingFileSystem>(gmem, __FILE__, __LINE__, __func__));
  StartUp();
  EngineTestAccess::SetAudioDevice(*engine, GMemNew<LoggingAudioDevice>(gmem, __FILE__, __LINE__, __func__));
  // The job is on the heap and handed over to the thread manager; the test does not delete it.
  engine->GetThreadManager().Add(GMemNew<LoggingJob>(gmem, __FILE__, __LINE__, __func__, "job"));
  auto* entity = GMemNew<LoggingEntity>(gmem, __FILE__, __LINE__, __func__, &engine->GetReleaseQueue());
  auto* ai = GMemNew<LoggingAI>(gmem, __FILE__, __LINE__, __func__);
  engine->GetEntityManager().Add(entity);
  engine->GetEntityManager().GetAIManager().Add(ai);
  entity->SetAI(ai);
  // The managers hold references of their own. After the test gives up its two, the entity and its
  // AI live until Terminate empties the managers, so their entries fall inside the sequence being
  // checked.
  entity->Release();
  ai->Release();
  Released* queued = GMemNew<Released>(gmem, __FILE__, __LINE__, __func__);
  engine->GetReleaseQueue().ReleaseObject(&queued);
  log.Clear();

  EXPECT_EQ(engine->Terminate(), eEngineResult_Success);
  // The first synchronisation and queue pass deal with what was queued before shutdown. Entities
  // and AIs go next, and the second pass takes what their destructors queued. Audio goes before
  // the framework, whose shutdown is followed by device lost and device destroyed, and the file
  // system is the last to go.
  EXPECT_EQ(log.Entries(),
            (Strings{"job.SynchronizeMT", "release queue", "entity released", "ai released", "job.SynchronizeMT",
                     "release queue", "audio terminate", "audio destroyed", "framework shutdown", "device lost",
                     "device destroyed", "file system destroyed"}));
  EXPECT_FALSE(engine->IsInitialized());
  EXPECT_EQ(engine->GetAudioDevice(), nullptr);
  EXPECT_EQ(engine->GetRenderDevice(), nullptr);
  EXPECT_EQ(engine->GetFileSystem(), nullptr);
  EXPECT_TRUE(framework.shutDown);
}

TEST_F(EngineTest, TheDeviceGetsTheEnginesShadowManagersUntilTerminate) {
  EXPECT_EQ(nullptr, GetEngineShadowmapManager(engine));
  StartUp();
  CShadowmapManager* shadows = GetEngineShadowmapManager(engine);
  CPlanarShadowManager* planar = GetEnginePlanarShadowManager(engine);
  ASSERT_NE(nullptr, shadows);
  ASSERT_NE(nullptr, planar);
  CRenderDevice* device = engine->GetRenderDevice();
  // The device holds the manager through its interface. The cast compares interface pointers,
  // which need not have the same address as the whole object.
  EXPECT_EQ(static_cast<IRenderShadowmapManager*>(shadows), device->GetShadowmapManager());
  EXPECT_EQ(static_cast<IRenderPlanarShadowManager*>(planar), device->GetPlanarShadowManager());
  EXPECT_EQ(device, planar->GetRenderDevice());
  EXPECT_FALSE(shadows->IsInitialized()) << "the game sets them up";
  EXPECT_EQ(engine->Terminate(), eEngineResult_Success);
  EXPECT_EQ(nullptr, GetEngineShadowmapManager(engine));
  EXPECT_EQ(nullptr, GetEnginePlanarShadowManager(engine));
}

TEST_F(EngineTest, FrameIdWrapsToZero) {
  StartUp();
  // The largest 32-bit value: adding one gives 0. The device keeps the id of the frame just
  // rendered, 0xFFFFFFFF, while the engine's counter has already moved on to the next.
  EngineTestAccess::SetFrameId(*engine, 0xFFFFFFFFu);
  const float t = 1.0f, dt = 0.1f;
  engine->Render(nullptr, t, dt, eEngineRender_Default);
  EXPECT_EQ(engine->GetFrameId(), 0u);
  EXPECT_EQ(engine->GetRenderDevice()->GetFrameId(), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(engine->GetRenderDevice()->GetTotalElapsedTime(), 1.0f);
  EXPECT_FLOAT_EQ(engine->GetRenderDevice()->GetFrameDurationTime(), 0.1f);
}

// ---------------------------------------------------------------- worlds

// A world that logs its name on each update and render.
template <unsigned Id>
class LoggingWorld : public CWorld {
 public:
  unsigned GetClassId() const override { return Id; }
  static CWorld* Create() { return GMemNew<LoggingWorld<Id>>(gmem, __FILE__, __LINE__, __func__); }
  eWorldResult Update(float&, float&) override {
    g_log->Add(std::string("update ") + DebugGetName());
    return eWorldResult_Success;
  }
  eWorldResult Render(CRenderDevice* device, float&, float&) override {
    // The suffix appears when the device is inside a scene, and also when there is no device. The
    // frame test expects names without it, so worlds must be rendered with a device and outside a
    // scene.
    g_log->Add(std::string("render ") + DebugGetName() + (device && !device->IsInScene() ? "" : " in scene"));
    return eWorldResult_Success;
  }
};

TEST_F(EngineTest, TheFrameUpdatesAndRendersTheEnabledWorldsThenTheSystemWorld) {
  StartUp();
  constexpr unsigned kId = 0x7E57B001u;
  TRegistry<CWorld>::GetInstance()->Register(kId, &LoggingWorld<kId>::Create);
  // An id nobody registered must fail and leave no system world behind, rather than a half-made
  // one.
  EXPECT_EQ(eEngineResult_Failure, engine->CreateSystemWorld(0x7E57BFFFu));
  EXPECT_EQ(nullptr, engine->GetSystemWorld());
  ASSERT_EQ(eEngineResult_Success, engine->CreateSystemWorld(kId));
  engine->GetSystemWorld()->SetName("system");
  // The enabled value is a set of bits: 1 for update, 2 for render. So 3 takes part in both passes
  // and 0 in neither, and the four worlds cover all the combinations.
  const struct {
    const char* name;
    uint32_t enabled;
  } worlds[] = {{"both", 3}, {"update-only", 1}, {"render-only", 2}, {"off", 0}};
  for (const auto& w : worlds) {
    CWorld* world = CWorldManager::Create(kId);
    world->SetName(w.name);
    world->SetEnabled(w.enabled);
    engine->GetWorldManager().Add(world);
    // The manager took its own reference in Add, so the world lives on until Terminate empties the
    // manager.
    world->Release();
  }
  float t = 1.0f, dt = 0.1f;
  log.Clear();
  engine->Update(nullptr, t, dt);
  engine->Render(nullptr, t, dt, eEngineRender_Default);
  // Within each pass the worlds run in the order they were added, with the system world after
  // them. It was created first, so its place at the end does not come from the order of creation.
  EXPECT_EQ(log.Entries(), (Strings{"update both", "update update-only", "update system", "render both",
                                    "render render-only", "render system"}));
  EXPECT_EQ(eEngineResult_Success, engine->Terminate());
  EXPECT_EQ(0u, engine->GetWorldManager().GetSize());
  EXPECT_EQ(nullptr, engine->GetSystemWorld());
}

// ---------------------------------------------------------------- main loop and frames

void MainLoop(void* context) { static_cast<EventLog*>(context)->Add("main loop"); }

TEST_F(EngineTest, MainLoopCallbackReplacesTheLoop) {
  StartUp();
  engine->SetCallback(eEngineCallback_MainLoop, reinterpret_cast<void*>(&MainLoop), &log);
  EXPECT_EQ(engine->Run(), eEngineResult_Success);
  EXPECT_EQ(log.Entries(), Strings{"main loop"});
  // No frame was counted: the callback runs in place of the framework's loop, not before it.
  EXPECT_EQ(framework.frames, 0u);
}

TEST_F(EngineTest, SingleThreadFrameOrder) {
  engine->SetCallback(eEngineCallback_Update, reinterpret_cast<void*>(&LogUpdate), nullptr);
  engine->SetCallback(eEngineCallback_Render, reinterpret_cast<void*>(&LogRender), nullptr);
  StartUp();
  engine->GetThreadManager().Add(GMemNew<LoggingJob>(gmem, __FILE__, __LINE__, __func__, "job"));
  // Add alone does not make the job take part; it joins at the next synchronisation. Without this
  // call the frame below would begin without job.UpdateST. What the call itself logs is cleared
  // afterwards.
  engine->GetThreadManager().SynchronizeST();  // the job joins
  Released* object = GMemNew<Released>(gmem, __FILE__, __LINE__, __func__);
  engine->GetReleaseQueue().ReleaseObject(&object);
  log.Clear();
  framework.quitAfterFrames = 1;
  EXPECT_EQ(engine->Run(), eEngineResult_Success);
  EXPECT_EQ(log.Entries(), (Strings{"release queue", "job.UpdateST", "update", "job.SynchronizeST", "job.RenderST",
                                    "render", "present"}));
}

// Status 1: the synchronisation point and the release queue on the main
// thread, then the whole update pass, then the render.
TEST_F(EngineTest, SequentialFrameOrder) {
  engine->SetCallback(eEngineCallback_Update, reinterpret_cast<void*>(&LogUpdate), nullptr);
  engine->SetCallback(eEngineCallback_Render, reinterpret_cast<void*>(&LogRender), nullptr);
  StartUp();
  engine->GetThreadManager().Add(GMemNew<LoggingJob>(gmem, __FILE__, __LINE__, __func__, "job"));
  Released* object = GMemNew<Released>(gmem, __FILE__, __LINE__, __func__);
  engine->GetReleaseQueue().ReleaseObject(&object);
  engine->SetMultiThreadStatus(eEngineMultiThread_Sequential);
  log.Clear();
  // Two frames, because the first differs: it has the queued object to release, while the second
  // finds the queue empty.
  framework.quitAfterFrames = 2;
  EXPECT_EQ(engine->Run(), eEngineResult_Success);
  const Strings frame{"job.SynchronizeMT", "job.UpdateMT", "update", "job.RenderMT", "render", "present"};
  Strings expected{"job.SynchronizeMT", "release queue"};
  // The first frame's synchronisation is already in the list, followed by "release queue", so its
  // copy skips one entry: 2 + 5 entries for the first frame and 6 for the second make 13.
  expected.insert(expected.end(), frame.begin() + 1, frame.end());
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(log.Entries(), expected);
}

// Polls done() until it holds or the time runs out; answers done().
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit) {
  // A steady clock does not jump when the system time is changed, so the limit stays a true length
  // of time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The condition is asked once more at the deadline, so one that came true during the last
    // sleep still counts.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

// Records which thread runs what and checks the overlap rules.
struct FrameProbe {
  std::atomic<int> updates{0};
  std::atomic<int> renders{0};
  std::atomic<bool> updateRunning{false};
  std::atomic<bool> renderDuringUpdate{false};
  std::atomic<bool> updateDuringRender{false};
  // Compared with syncs to tell whether passes and synchronisations keep step. The fields are
  // atomic because the update thread and the main thread both use them.
  std::atomic<int> passesEnded{0};
  std::atomic<int> syncs{0};
  std::atomic<bool> syncBeforePassEnded{false};
  std::atomic<uint32_t> updateThread{0};
  std::atomic<uint32_t> renderThread{0};
  std::atomic<bool> renderWaitsForUpdate{false};  // status 2: meet the update inside the frame
};

void ProbeUpdate(double, float, void* context) {
  auto* p = static_cast<FrameProbe*>(context);
  p->updateThread = pl::CurrentThreadId();
  p->updateRunning = true;
  // Give a render of the same frame the chance to start meanwhile: 20 ms
  // where none may come; in the parallel test the render waits for this
  // pass, so wait for it with a deadline of seconds.
  const auto window = p->renderWaitsForUpdate ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(20);
  // Ends early once a render has seen this pass running. The flag is not reset, so after the first
  // overlap later passes go straight through; where no overlap may happen, each pass waits out its
  // 20 ms.
  WaitUntil([p] { return p->updateDuringRender.load(); }, window);
  p->updateRunning = false;
  ++p->updates;
  // Raised last, so a thread that sees the pass as ended also finds updateRunning false and the
  // update counted.
  ++p->passesEnded;
}

void ProbeRender(void*, double, float, void* context) {
  auto* p = static_cast<FrameProbe*>(context);
  p->renderThread = pl::CurrentThreadId();
  // The render waits until this frame's pass is running or has already ended. In the first frame
  // syncs is 1 and passesEnded 0, so it waits for the pass to begin. Without the second condition,
  // a pass that finished before the render looked would cost the full ten seconds.
  if (p->renderWaitsForUpdate)
    WaitUntil([p] { return p->updateRunning || p->passesEnded >= p->syncs; }, std::chrono::milliseconds(10000));
  // This records the overlap and at the same time releases the pass waiting in ProbeUpdate.
  if (p->updateRunning) p->updateDuringRender = true;
  ++p->renders;
}

class ProbeJob : public ThreadSync {
 public:
  explicit ProbeJob(FrameProbe* p) : m_p(p) {}
  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return false; }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override {
    // Every earlier pass must have ended before this synchronisation.
    if (m_p->passesEnded < m_p->syncs) m_p->syncBeforePassEnded = true;
    // Counted after the check, so at this point syncs is the number of earlier passes: 0 at the
    // first synchronisation, 2 at the third, when two passes must have ended.
    ++m_p->syncs;
    return false;
  }

 private:
  FrameProbe* m_p;
};

class MultiThreadFrames : public EngineTest {
 protected:
  // The probes are registered before StartUp, so the default callbacks do not take their slots.
  // The number of frames is the framework's limit, which ends the loop.
  void Run(eEngineMultiThreadStatus status, unsigned frames) {
    engine->SetCallback(eEngineCallback_Update, reinterpret_cast<void*>(&ProbeUpdate), &probe);
    engine->SetCallback(eEngineCallback_Render, reinterpret_cast<void*>(&ProbeRender), &probe);
    StartUp();
    engine->GetThreadManager().Add(GMemNew<ProbeJob>(gmem, __FILE__, __LINE__, __func__, &probe));
    engine->SetMultiThreadStatus(status);
    framework.quitAfterFrames = frames;
    EXPECT_EQ(engine->Run(), eEngineResult_Success);
  }
  FrameProbe probe;
};

TEST_F(MultiThreadFrames, SequentialModeRendersAfterTheUpdateOnAnotherThread) {
  Run(eEngineMultiThread_Sequential, 3);
  EXPECT_EQ(probe.updates, 3);
  EXPECT_EQ(probe.renders, 3);
  EXPECT_EQ(probe.syncs, 3);
  EXPECT_FALSE(probe.updateDuringRender);
  EXPECT_FALSE(probe.syncBeforePassEnded);
  EXPECT_NE(probe.updateThread.load(), probe.renderThread.load());
  // Run renders on the thread that called it; only the update moves to another one.
  EXPECT_EQ(probe.renderThread.load(), pl::CurrentThreadId());
  // Stopped with the main loop.
  EXPECT_FALSE(engine->GetThreadManager().GetEngineMultiThreadControl().IsRunning());
}

TEST_F(MultiThreadFrames, ParallelModeOverlapsUpdateAndRenderAndMeetsAtTheFrameEnd) {
  probe.renderWaitsForUpdate = true;
  Run(eEngineMultiThread_Parallel, 3);
  // All three passes are counted when Run returns, so the end of the loop waits for the last pass
  // instead of leaving it behind.
  EXPECT_EQ(probe.updates, 3);
  EXPECT_EQ(probe.renders, 3);
  EXPECT_TRUE(probe.updateDuringRender);
  EXPECT_FALSE(probe.syncBeforePassEnded);
}

TEST_F(MultiThreadFrames, PausedRenderingStillSynchronisesAndUpdates) {
  framework.paused = true;
  Run(eEngineMultiThread_Parallel, 3);
  EXPECT_EQ(probe.syncs, 3);
  EXPECT_EQ(probe.updates, 3);
  // The pause takes away the render only. Synchronisation and update keep their one turn in each
  // of the three frames.
  EXPECT_EQ(probe.renders, 0);
}

// Without an update callback no pass would ever start: the loop stops
// with an error instead of waiting for it forever.
TEST_F(EngineTest, MultiThreadModeWithoutAnUpdateCallbackStopsTheLoop) {
  StartUp();
  // This has to come after StartUp, which would otherwise fill the empty slot with the default
  // callback.
  engine->SetCallback(eEngineCallback_Update, nullptr, nullptr);
  engine->SetMultiThreadStatus(eEngineMultiThread_Parallel);
  framework.quitAfterFrames = 1000;
  EXPECT_EQ(engine->Run(), eEngineResult_Success);
  // The limit of 1000 frames is far away, so a count of 1 means the loop was stopped from inside
  // its first frame. Run still answers success, so the error does not show in its result.
  EXPECT_EQ(framework.frames, 1u);
  EXPECT_FALSE(engine->GetThreadManager().GetEngineMultiThreadControl().IsRunning());
}

// An update thread that cannot be started stops the loop with an error too.
TEST_F(EngineTest, UpdateThreadThatCannotStartStopsTheLoop) {
  StartUp();
  engine->SetMultiThreadStatus(eEngineMultiThread_Sequential);
  framework.quitAfterFrames = 1000;
  // A null handle stands for a thread that could not be created. The lambda captures nothing,
  // which is what lets it be passed as a plain function pointer.
  CEngineMultiThreadControl::SetThreadCreateFunc([](pl::ThreadProc, void*, size_t, bool) -> pl::Handle* {
    return nullptr;
  });
  EXPECT_EQ(engine->Run(), eEngineResult_Success);
  // The create function is static and outlives this engine. Null puts the normal one back, so that
  // later tests get their update threads again.
  CEngineMultiThreadControl::SetThreadCreateFunc(nullptr);
  EXPECT_EQ(framework.frames, 1u);
  EXPECT_FALSE(engine->GetThreadManager().GetEngineMultiThreadControl().IsRunning());
}

// A job switches synchronisation off: the update thread then runs passes
// back to back and the main thread only renders; the end of the main loop
// stops the free-running thread.
class SyncOffJob : public ThreadSync {
 public:
  SyncOffJob(CEngine* e, std::atomic<int>* syncs) : m_engine(e), m_syncs(syncs) {}
  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return false; }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override {
    ++*m_syncs;
    // The first synchronisation switches off all that would follow, which is why the tests expect
    // exactly one to be counted.
    m_engine->SetThreadSynchronization(false);
    return false;
  }

 private:
  CEngine* m_engine;
  std::atomic<int>* m_syncs;
};

std::atomic<int> g_freeUpdates{0};
std::atomic<int> g_syncOffSyncs{0};  // outlives the test body: the engine goes after it
// The pass that counts to quitAt asks the main loop to end.
std::atomic<int> g_quitAt{0};
FakeFramework* g_quitFramework = nullptr;
void QuitAtPass(int pass) {
  // Compares for equality so that the message is posted by one pass only, although the thread may
  // run several more before the loop has ended. The pointer is null outside the tests that end
  // this way.
  if (pass == g_quitAt.load() && g_quitFramework) g_quitFramework->PostMessage(nullptr, kWM_Quit, 0, 0);
}
void CountUpdate(double, float, void*) {
  QuitAtPass(++g_freeUpdates);
  // The passes follow each other without waiting for a frame, so a short sleep keeps them from
  // taking a whole processor core.
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TEST_F(EngineTest, WithoutSynchronisationTheUpdateThreadRunsFreely) {
  g_freeUpdates = 0;
  g_quitAt = 3;
  g_quitFramework = &framework;
  engine->SetCallback(eEngineCallback_Update, reinterpret_cast<void*>(&CountUpdate), nullptr);
  StartUp();
  std::atomic<int>& syncs = g_syncOffSyncs;
  syncs = 0;
  engine->GetThreadManager().Add(GMemNew<SyncOffJob>(gmem, __FILE__, __LINE__, __func__, engine, &syncs));
  engine->SetMultiThreadStatus(eEngineMultiThread_Parallel);
  // The largest unsigned value puts the frame limit out of the way, leaving the quit message from
  // the third pass to end the loop.
  framework.quitAfterFrames = ~0u;
  engine->Run();
  g_quitFramework = nullptr;
  EXPECT_EQ(syncs, 1);
  // At least 3 rather than exactly 3: the update thread may complete further passes between
  // posting the message and being stopped.
  EXPECT_GE(g_freeUpdates, 3);
  // Nothing runs on past the main loop: the caller shuts the devices down.
  EXPECT_FALSE(engine->GetThreadManager().GetEngineMultiThreadControl().IsRunning());
}

// Under a test run's frame-rate ceiling (50 a second) the passes the
// update thread repeats on its own start no sooner than 20 ms apart, and
// each is handed the real time since the one before. The callback's own
// clock cannot show the spacing: a busy machine may hold a pass between its
// start and its callback, and the next pass, due already, follows at once.
// What it can show is that the time handed over is real: a pass starts
// after the callback of the pass before the last has returned.
std::atomic<int> g_pacedPasses{0};
// The two arrays are not atomic. The update thread writes them, and the test reads them after Run
// has returned with that thread stopped.
std::chrono::steady_clock::time_point g_pacedPassTimes[6];
float g_pacedPassElapsed[6];
void NotePacedPass(double, float elapsed, void*) {
  const int n = g_pacedPasses.load();
  // Passes after the sixth may still come before the loop ends. They are counted but not stored,
  // as the arrays have six places.
  if (n < 6) {
    g_pacedPassTimes[n] = std::chrono::steady_clock::now();
    g_pacedPassElapsed[n] = elapsed;
  }
  // The counter is raised after the slot is filled, so a count of 6 means that all six slots hold
  // their values.
  QuitAtPass(++g_pacedPasses);
}

TEST_F(EngineTest, FreePassesKeepTheFrameRateCeiling) {
  g_pacedPasses = 0;
  engine->SetCallback(eEngineCallback_Update, reinterpret_cast<void*>(&NotePacedPass), nullptr);
  StartUp();
  g_syncOffSyncs = 0;
  engine->GetThreadManager().Add(GMemNew<SyncOffJob>(gmem, __FILE__, __LINE__, __func__, engine, &g_syncOffSyncs));
  engine->SetMultiThreadStatus(eEngineMultiThread_Parallel);
  framework.quitAfterFrames = ~0u;
  // The sixth pass asks for the end, which is just enough to fill both arrays.
  g_quitAt = 6;
  g_quitFramework = &framework;
  framework.frameRateCeiling = 50;
  engine->Run();
  g_quitFramework = nullptr;
  ASSERT_GE(g_pacedPasses, 6);
  for (int i = 1; i < 6; ++i) {
    // A ceiling of 50 a second means 1 / 50 = 0.02 s between starts; 0.0001 s is allowed for
    // rounding. Pass 0 is left out because it has no pass before it to be measured from.
    EXPECT_GE(g_pacedPassElapsed[i], 0.0199f) << i;
    if (i < 2) continue;
    // The time handed over runs from the start of pass i-1 to the start of pass i. Pass i-1 starts
    // after the callback of i-2 noted its time, and pass i starts before its own callback does, so
    // the span between those two notes must be at least as long. For i = 1 there is no such
    // earlier note.
    EXPECT_LE(g_pacedPassElapsed[i],
              std::chrono::duration<double>(g_pacedPassTimes[i] - g_pacedPassTimes[i - 2]).count() + 1e-4)
        << i;
  }
}

// The default callbacks run the entity chain on the update thread and the
// engine's render on the main thread.
class FrameCounter : public IBehaviourBase {
 public:
  FrameCounter() : IBehaviourBase(IAllocator::Instance()) {}
  int32_t Init(CEngine*) override { return 1; }
  // Notes the thread as well as the count, so the test can tell that the entity chain ran away
  // from the main thread.
  int32_t Update(float, float) override {
    ++updates;
    thread = pl::CurrentThreadId();
    return 1;
  }
  int32_t Terminate() override { return 1; }
  int32_t GetInterface(const char*, void**) override { return 0; }
  std::atomic<int> updates{0};
  std::atomic<uint32_t> thread{0};
};

TEST_F(EngineTest, DefaultCallbacksDriveBehavioursAndRenderInParallelMode) {
  // No callbacks are registered before this, so the defaults are the ones under test.
  StartUp();
  auto* behaviour = GMemNew<FrameCounter>(gmem, __FILE__, __LINE__, __func__);
  CEntity* entity = CEntityManager::Create();
  CAIBase* ai = CAIManager::Create();
  engine->GetEntityManager().Add(entity);
  engine->GetEntityManager().GetAIManager().Add(ai);
  ai->SetBehaviour(behaviour);
  entity->SetAI(ai);
  entity->Release();
  ai->Release();
  engine->SetMultiThreadStatus(eEngineMultiThread_Parallel);
  framework.quitAfterFrames = 5;
  engine->Run();
  EXPECT_EQ(behaviour->updates, 5);
  EXPECT_NE(behaviour->thread.load(), pl::CurrentThreadId());
  // The counter rises by one with each render, so five frames from 0 give 5.
  EXPECT_EQ(engine->GetFrameId(), 5u);
  engine->Terminate();
  // The test keeps its own reference until the end, so the behaviour can be read after Run and is
  // still valid while Terminate takes the entity and AI apart.
  behaviour->Release();
}

// ---------------------------------------------------------------- window messages

intptr_t KeepFirstClose(void* window, uint32_t message, uintptr_t, intptr_t, bool* stop, void* context) {
  auto* closes = static_cast<int*>(context);
  if (message == kWM_Close) {
    g_log->Add(window ? "close" : "close without window");
    // Setting stop on the first close keeps that message from being handled any further, so the
    // loop goes on. The second is let through and ends it.
    if (++*closes == 1) *stop = true;
  }
  return 0;
}

TEST_F(EngineTest, PostedCloseGoesThroughTheWindowHookAndEndsTheLoop) {
  StartUp();
  int closes = 0;
  engine->SetCallback(eEngineCallback_WindowMessage, reinterpret_cast<void*>(&KeepFirstClose), &closes);
  framework.quitAfterFrames = 1000000;
  // Both messages are posted before Run starts. They are handled ahead of the first frame, which
  // is why two closes are counted and no frame at all, though the limit is a million.
  ASSERT_TRUE(PostWindowMessage(params.window, kWM_Close, 0, 0));
  ASSERT_TRUE(PostWindowMessage(params.window, kWM_Close, 0, 0));
  EXPECT_EQ(engine->Run(), eEngineResult_Success);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(framework.frames, 0u);
  EXPECT_EQ(log.Entries(), (Strings{"close", "close"}));
  engine->Terminate();
  EXPECT_FALSE(PostWindowMessage(params.window, kWM_Close, 0, 0));  // no running engine
}

}  // namespace
