// Entities, AIs and behaviour plug-ins, with the test plug-ins built beside
// this program (tests/plugins).
#include <gtest/gtest.h>

#include "engine/runtime/EntityManager.h"
#include "engine/runtime/Engine.h"
#include "orv/Memory.h"
#include "pl/module.h"

namespace {

using ORV::CAIBase;
using ORV::CBehaviour;
using ORV::CBehavioursManager;
using ORV::CEntity;
using ORV::TString;

struct SPluginStats {
  int created;
  int destroyed;
  int updates;
  int terminates;
  int jobSyncs;
  int jobsDestroyed;
};

SPluginStats* StatsOf(ORV::IBehaviourBase* behaviour) {
  void* out = nullptr;
  return behaviour && behaviour->GetInterface("stats", &out) == 1 ? static_cast<SPluginStats*>(out) : nullptr;
}

bool ModuleLoaded(const char* name) {
  pl::Module* m = pl::ModuleFind(name);
  if (!m) return false;
  pl::ModuleUnload(m);
  return true;
}

class Plugins : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetWorkingDirectory(ORV_RUNTIME_PLUGIN_DIR);
    manager.SetManagerAllocator(ORV::IAllocator::Instance());
  }
  CBehavioursManager manager;
};

TEST_F(Plugins, ModulePathIsWorkingDirectoryPlusLibraryFileName) {
  CBehavioursManager fresh;
  EXPECT_STREQ(fresh.GetWorkingDirectory().c_str(), "./");
  EXPECT_STREQ(fresh.GetModulePath("game").c_str(), "./libgame.so");
  fresh.SetWorkingDirectory("/opt/qrb/");
  EXPECT_STREQ(fresh.GetModulePath("game").c_str(), "/opt/qrb/libgame.so");
  // Never through the library search path.
  fresh.SetWorkingDirectory("");
  EXPECT_STREQ(fresh.GetModulePath("game").c_str(), "./libgame.so");
}

TEST_F(Plugins, LoadsTheModuleAndBindsItsInterface) {
  TString<char> name("rtplugin_good");
  CBehaviour* record = manager.LoadBehaviour(name);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetRefCounter(), 2);  // the caller's and the manager's
  EXPECT_EQ(manager.GetSize(), 1u);
  EXPECT_STREQ(record->GetName().c_str(), "rtplugin_good");
  SPluginStats* stats = StatsOf(record->GetInterface());
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(record->GetInterface()->GetAllocator(), ORV::IAllocator::Instance());
  record->Release();
  manager.RemoveAll();
  EXPECT_FALSE(ModuleLoaded("rtplugin_good"));
}

TEST_F(Plugins, MissingModuleOrMissingDestroyInterfaceAnswersNull) {
  TString<char> missing("rtplugin_absent");
  EXPECT_EQ(manager.LoadBehaviour(missing), nullptr);
  TString<char> noDestroy("rtplugin_nodestroy");
  EXPECT_EQ(manager.LoadBehaviour(noDestroy), nullptr);
  EXPECT_EQ(manager.GetSize(), 0u);
  EXPECT_FALSE(ModuleLoaded("rtplugin_nodestroy"));
}

TEST_F(Plugins, CreateInterfaceMakingNothingStillGivesARecord) {
  TString<char> name("rtplugin_nocreate");
  CBehaviour* record = manager.LoadBehaviour(name);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetInterface(), nullptr);
  record->Release();
}

// The second load shares the module; each record has its own object, and the
// module stays loaded until the last record that uses it is gone.
TEST_F(Plugins, SameNameTwiceLoadsOnceAndUnloadsWithTheLastRecord) {
  TString<char> name("rtplugin_good");
  CBehaviour* first = manager.LoadBehaviour(name);
  CBehaviour* second = manager.LoadBehaviour(name);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ASSERT_NE(first->GetInterface(), nullptr);
  ASSERT_NE(second->GetInterface(), nullptr);
  EXPECT_NE(first->GetInterface(), second->GetInterface());
  EXPECT_EQ(first->GetCreateEntry(), second->GetCreateEntry());
  EXPECT_EQ(manager.GetSize(), 2u);
  SPluginStats* stats = StatsOf(second->GetInterface());
  const int destroyed = stats->destroyed;

  manager.Remove(first);
  first->Release();  // gone: its object destroyed, the module kept for the second
  EXPECT_TRUE(ModuleLoaded("rtplugin_good"));
  EXPECT_EQ(stats->destroyed, destroyed + 1);
  float t = 0, dt = 0;
  EXPECT_EQ(second->GetInterface()->Update(t, dt), 1);  // its code is still there

  manager.Remove(second);
  second->Release();
  EXPECT_FALSE(ModuleLoaded("rtplugin_good"));
}

TEST_F(Plugins, FindByNameIsExactAndTheEmptyNameMatchesOnlyAnEmptyName) {
  TString<char> name("rtplugin_good");
  CBehaviour* record = manager.LoadBehaviour(name);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(manager.FindByName(""), nullptr);
  EXPECT_EQ(manager.FindByName("RTPLUGIN_GOOD"), nullptr);
  EXPECT_EQ(manager.FindByName("rtplugin_good"), record);
  EXPECT_EQ(manager.Create(), nullptr);  // an empty record, whose interface is still null
  EXPECT_EQ(manager.GetSize(), 2u);
  EXPECT_NE(manager.FindByName(""), nullptr);
  EXPECT_NE(manager.FindByName(""), record);
  record->Release();
}

TEST_F(Plugins, TerminateCallsEveryBehaviourThenUnloads) {
  ORV::CEntityManager entities;
  entities.GetBehavioursManager().SetWorkingDirectory(ORV_RUNTIME_PLUGIN_DIR);
  entities.GetBehavioursManager().SetManagerAllocator(ORV::IAllocator::Instance());
  TString<char> name("rtplugin_good");
  CBehaviour* record = entities.GetBehavioursManager().LoadBehaviour(name);
  ASSERT_NE(record, nullptr);
  SPluginStats sink{};
  void* sinkPointer = &sink;
  ASSERT_EQ(record->GetInterface()->GetInterface("sink", &sinkPointer), 1);

  CEntity* entity = ORV::CEntityManager::Create();
  CAIBase* ai = ORV::CAIManager::Create();
  entities.Add(entity);
  entities.GetAIManager().Add(ai);
  ai->SetBehaviour(record->GetInterface());
  entity->SetAI(ai);
  entity->Release();
  ai->Release();
  record->Release();

  EXPECT_TRUE(entities.Terminate());
  EXPECT_EQ(sink.terminates, 1);
  EXPECT_EQ(sink.destroyed, 1);
  EXPECT_EQ(entities.GetSize(), 0u);
  EXPECT_EQ(entities.GetAIManager().GetSize(), 0u);
  EXPECT_EQ(entities.GetBehavioursManager().GetSize(), 0u);
  EXPECT_FALSE(ModuleLoaded("rtplugin_good"));
}

// Wires a loaded record's behaviour into an entity and an AI of the manager
// and lets the module count into sink; the caller's references are dropped.
void WireEntity(ORV::CEntityManager& entities, CBehaviour* record, SPluginStats* sink) {
  void* sinkPointer = sink;
  ASSERT_EQ(record->GetInterface()->GetInterface("sink", &sinkPointer), 1);
  CEntity* entity = ORV::CEntityManager::Create();
  CAIBase* ai = ORV::CAIManager::Create();
  entities.Add(entity);
  entities.GetAIManager().Add(ai);
  ai->SetBehaviour(record->GetInterface());
  entity->SetAI(ai);
  entity->Release();
  ai->Release();
  record->Release();
}

// Destroyed without Terminate, the manager still lets go of the AIs (and
// the behaviour objects they hold) before the modules are unloaded.
TEST_F(Plugins, EntityManagerDestroyedWithoutTerminateUnloadsLast) {
  SPluginStats sink{};
  {
    ORV::CEntityManager entities;
    entities.GetBehavioursManager().SetWorkingDirectory(ORV_RUNTIME_PLUGIN_DIR);
    entities.GetBehavioursManager().SetManagerAllocator(ORV::IAllocator::Instance());
    TString<char> name("rtplugin_good");
    CBehaviour* record = entities.GetBehavioursManager().LoadBehaviour(name);
    ASSERT_NE(record, nullptr);
    WireEntity(entities, record, &sink);
  }
  EXPECT_EQ(sink.destroyed, 1);
  EXPECT_FALSE(ModuleLoaded("rtplugin_good"));
}

// The engine's Terminate synchronises the jobs once more after the behaviour
// records are gone, and the jobs left are destroyed with the engine: a
// module's jobs must find their code still loaded then.
TEST_F(Plugins, ModuleStaysLoadedForItsJobsUntilTheEngineGoes) {
  SPluginStats sink{};
  auto* engine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
  ORV::CBehavioursManager& behaviours = engine->GetEntityManager().GetBehavioursManager();
  behaviours.SetWorkingDirectory(ORV_RUNTIME_PLUGIN_DIR);
  behaviours.SetManagerAllocator(ORV::IAllocator::Instance());
  TString<char> name("rtplugin_good");
  CBehaviour* record = behaviours.LoadBehaviour(name);
  ASSERT_NE(record, nullptr);
  void* job = nullptr;
  ASSERT_EQ(record->GetInterface()->GetInterface("job", &job), 1);
  engine->GetThreadManager().Add(static_cast<ORV::ThreadSync*>(job));
  WireEntity(engine->GetEntityManager(), record, &sink);

  EXPECT_EQ(engine->Terminate(), ORV::eEngineResult_Success);
  EXPECT_EQ(sink.terminates, 1);
  EXPECT_EQ(sink.destroyed, 1);
  EXPECT_EQ(sink.jobSyncs, 2);  // before and after the entities' termination
  EXPECT_TRUE(ModuleLoaded("rtplugin_good"));
  ORV::GMemDelete(ORV::gmem, engine);
  EXPECT_EQ(sink.jobsDestroyed, 1);
  EXPECT_FALSE(ModuleLoaded("rtplugin_good"));
}

// ---------------------------------------------------------------- the chain without modules

class CountingBehaviour : public ORV::IBehaviourBase {
 public:
  CountingBehaviour() : IBehaviourBase(ORV::IAllocator::Instance()) {}
  int32_t Init(ORV::CEngine*) override { return initResult; }
  int32_t Update(float, float) override {
    ++updates;
    return updateResult;
  }
  int32_t Terminate() override { return 1; }
  int32_t GetInterface(const char*, void**) override { return 0; }
  int updates = 0;
  int32_t initResult = 1;
  int32_t updateResult = 1;
};

TEST(Chain, AIAndEntityResults) {
  auto* behaviour = ORV::GMemNew<CountingBehaviour>(ORV::gmem, __FILE__, __LINE__, __func__);
  CAIBase* ai = ORV::CAIManager::Create();
  CEntity* entity = ORV::CEntityManager::Create();
  float t = 1.0f, dt = 0.5f;

  EXPECT_EQ(entity->Update(t, dt), ORV::eEntityResult_NoAI);
  entity->SetAI(ai);
  EXPECT_EQ(ai->GetRefCounter(), 2);
  EXPECT_EQ(entity->Update(t, dt), ORV::eEntityResult_Failure);  // an AI without a behaviour

  ai->SetBehaviour(behaviour);
  EXPECT_EQ(behaviour->GetRefCounter(), 2);
  EXPECT_EQ(ai->Update(t, dt), ORV::eAIResult_Success);
  EXPECT_EQ(behaviour->updates, 1);
  behaviour->updateResult = 0;
  EXPECT_EQ(ai->Update(t, dt), ORV::eAIResult_Failure);
  behaviour->SetEnabled(false);
  EXPECT_EQ(ai->Update(t, dt), ORV::eAIResult_Success);
  EXPECT_EQ(behaviour->updates, 2);  // a disabled behaviour is not called
  EXPECT_EQ(ai->Init(nullptr), ORV::eAIResult_Success);
  behaviour->initResult = 0;
  EXPECT_EQ(ai->Init(nullptr), ORV::eAIResult_Failure);

  ai->SetBehaviour(behaviour);  // the same object again keeps its count
  EXPECT_EQ(behaviour->GetRefCounter(), 2);
  entity->Release();  // releases its AI reference
  EXPECT_EQ(ai->GetRefCounter(), 1);
  ai->Release();
  EXPECT_EQ(behaviour->GetRefCounter(), 1);
  behaviour->Release();
}

}  // namespace
