// The render library's world on a headless engine (recording device):
// sections and scenes from a pipeline file, reaching the world at the next
// synchronisation, the enable state, clearing and termination, results of
// Update and Render, and the start-up registrations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/runtime/Engine.h"
#include "engine/runtime/tests/FakeFramework.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/renderlib/RenderSectionKinds.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "libs/xmllib/tests/XmlTestUtil.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Registry.h"

namespace RenderLib {
namespace {

// A scene kind that records its turns and answers a set result.
class RecordingScene : public CWorldScene {
 public:
  // Must stay equal to the ClassId written for the Main scene in kPipeline, since the casts to
  // RecordingScene further down rely on Main producing this kind.
  static constexpr uint32_t kClassId = 0x7E57C0DEu;
  unsigned GetClassId() const override { return kClassId; }
  // The comma operator counts the turn first and then returns result, so a test can change the
  // answer between turns without losing the count.
  int32_t Update(float&, float&) override { return ++updates, result; }
  int32_t Render(ORV::CRenderDevice*, float&, float&) override { return ++renders, result; }
  static CWorldScene* Create() { return ORV::GMemNew<RecordingScene>(ORV::gmem, __FILE__, __LINE__, __func__); }
  int updates = 0;
  int renders = 0;
  int32_t result = 1;
};

// Written so that good and bad entries sit side by side. Of the four sections, Opaque and Shadow
// survive; the third has a class id nobody registers and the fourth a sorter name that does not
// exist. Of the three scene types, Main binds Shadow, Opaque and a name no section has, Plain
// gives no class id, and Broken names an unknown kind. Tests index into this text by position, so
// reordering entries changes the expected binding, state and Scene[] indices.
const char kPipeline[] = R"(<WorldXmlConfig WorldName="Test">
  <WorldRenderSection ClassId="Default" WRSectionName="Opaque" ObjectFlag="Track" Sorting="Sort"
      SortingFunctor="SortMeshesByInverseCameraDistance" DefaultDirLight="Sun" EnableAutoSetDirLight="true">
    <RenderState State="RENDERSTATE_ZENABLE" TypeValue="Bool" BoolValue="true"/>
    <RenderState State="RENDERSTATE_FOGENABLE" TypeValue="Int" IntValue="1"/>
    <RenderState State="RENDERSTATE_SRCBLEND" TypeValue="Enum" EnumValue="BLENDFACTOR_SRCALPHA"/>
    <RenderState State="RENDERSTATE_CULLMODE" TypeValue="Enum" EnumValue="CULLMODE_CULL_NONE"/>
    <RenderState State="RENDERSTATE_DEPTHBIAS" TypeValue="Float" FloatValue="1.5"/>
  </WorldRenderSection>
  <WorldRenderSection ClassId="ShadowMap" WRSectionName="Shadow" ObjectFlag="track" SortingFunctor="SortAllMeshesByInverseCameraDistance"/>
  <WorldRenderSection ClassId="0x0BADC1A5" WRSectionName="Unregistered"/>
  <WorldRenderSection ClassId="Default" WRSectionName="BadSorter" Sorting="Sort" SortingFunctor="Nothing"/>
  <Scene Type="Main" ClassId="0x7E57C0DE" PreRenderFunction="LastBeforeAfterFX">
    <RenderSectionName Name="Shadow" VisibilityCheckType="SkipVisibility" OutputRenderTarget="COLOR_SHADOWMAP" OutputDepthTarget="DEPTH_SHADOWMAP"/>
    <RenderSectionName Name="Opaque" VisibilityCheckType="EachObject" OutputRenderTarget="COLOR_DEFAULT" OutputDepthTarget="DEPTH_DEFAULT"
        PostRenderFunction="LastBeforeAfterFX"/>
    <RenderSectionName Name="Nowhere"/>
  </Scene>
  <Scene Type="Plain"/>
  <Scene Type="Broken" ClassId="NoSuchScene"/>
</WorldXmlConfig>)";

// Fixture that registers the recording scene kind, writes the pipeline and environment files into
// the test's directory, and offers two ways to a world: MakeWorld gives a bare one, Start also
// attaches the engine and loads both files. What a world queues during a test takes effect at the
// following Sync().
class Base3dWorldTest : public WorldEngineTest {
 protected:
  Base3dWorldTest() { params_.wideScreen = true; }
  void SetUp() override {
    WorldEngineTest::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so the failure has
    // to be checked here before anything is built on it.
    if (HasFatalFailure()) return;
    ORV::TRegistry<CWorldScene>::GetInstance()->Register(RecordingScene::kClassId, &RecordingScene::Create);
    pipeline_ = xmltest::MakeCache(dir_, "pipe.xml", kPipeline);
    // The file name matters as well as the content: "ring" in front of "_env.xml" comes back as
    // the environment suffix "@ring", and the far plane of 900 is read back from the world's
    // environment.
    env_ = xmltest::MakeCache(dir_, "ring_env.xml", R"(<E><m_sCamera fNearPlane="0.25" fFarPlane="900"/></E>)");
    ASSERT_FALSE(pipeline_.empty());
    ASSERT_FALSE(env_.empty());
  }
  // Goes through the registry's create function instead of constructing the class directly. It
  // uses EXPECT because ASSERT macros cannot be used in a function that returns a value; null is
  // returned when the kind is not registered.
  Base3dWorld* MakeWorld() {
    auto create = ORV::TRegistry<ORV::CWorld>::GetInstance()->GetCreateFunc(ClassId::Base3dWorld);
    EXPECT_NE(nullptr, create);
    return create ? static_cast<Base3dWorld*>(create()) : nullptr;
  }
  // Returns void so that ASSERT can be used. The engine and targets are attached before
  // InitFromXML, and nothing is synchronised here, so a test can still look at the state before
  // the first Sync().
  void Start() {
    world_ = MakeWorld();
    ASSERT_NE(nullptr, world_);
    world_->SetEngine(engine_, &targets_);
    ASSERT_TRUE(world_->InitFromXML(ORV::TString<char>(pipeline_.c_str()), ORV::TString<char>(env_.c_str())));
  }

  std::string pipeline_, env_;
};

TEST_F(Base3dWorldTest, SectionsAndSceneArriveAtTheNextSynchronisationAndTheEnableStateReachesAll) {
  Start();
  EXPECT_EQ(ClassId::Base3dWorld, world_->GetClassId());
  EXPECT_EQ(0u, world_->GetEnabled());
  EXPECT_EQ(0u, world_->GetSectionCount());  // queued, not there yet
  // The file spells the type "Main", so finding the scene afterwards also shows that types match
  // regardless of case. The second argument names the instance, and its 64-bit hash is the key for
  // GetScene.
  world_->CreateScene(ORV::TString<char>("main"), ORV::TString<char>("View"), world_->GetWorldCamera());
  const uint64_t view = ORV::Hash64("View");
  EXPECT_EQ(nullptr, world_->GetScene(view));
  Sync();
  // Unregistered kinds and sorters are reported and skipped.
  ASSERT_EQ(2u, world_->GetSectionCount());
  CWorldScene* scene = world_->GetScene(view);
  ASSERT_NE(nullptr, scene);
  EXPECT_EQ(scene, world_->GetSceneAt(0));
  EXPECT_EQ(nullptr, world_->GetSceneAt(1));
  EXPECT_EQ(1u, world_->GetSceneCount());
  // The bindings land through the scene's own thread in the same synchronisation.
  ASSERT_EQ(3u, scene->GetBindingCount());
  CWorldRenderSection* shadow = world_->FindRenderSection(ORV::Hash64("Shadow"));
  CWorldRenderSection* opaque = world_->FindRenderSection(ORV::Hash64("Opaque"));
  ASSERT_NE(nullptr, shadow);
  ASSERT_NE(nullptr, opaque);
  // Bindings keep the order of the RenderSectionName entries in the scene, not that of the
  // sections: Shadow is first here although Opaque is defined first in the file.
  EXPECT_EQ(shadow, scene->GetBinding(0).section);
  EXPECT_EQ(1, scene->GetBinding(0).visibilityCheck);
  EXPECT_EQ(6, scene->GetBinding(0).targets.outputColour);
  EXPECT_EQ(5, scene->GetBinding(0).targets.outputDepth);
  EXPECT_EQ(opaque, scene->GetBinding(1).section);
  ASSERT_NE(nullptr, scene->GetBinding(1).postFunction);
  // A function bound to a section carries that section's address as its user word, while the same
  // function named on the scene itself carries 0, as checked below.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(opaque), scene->GetBinding(1).postFunction->GetUserWord());
  // A binding whose name matches no section is kept with a null section, so the count stays 3 and
  // the later indices do not shift. Code walking the bindings has to allow for the null.
  EXPECT_EQ(nullptr, scene->GetBinding(2).section);  // names no section
  ASSERT_NE(nullptr, scene->GetPreFunction());
  EXPECT_EQ(0u, scene->GetPreFunction()->GetUserWord());
  EXPECT_EQ(world_->GetWorldCamera(), scene->GetCamera());
  EXPECT_EQ(shadow, world_->GetShadowMapSection());

  // Section set-up from the file.
  EXPECT_EQ(0u, opaque->GetFlags());
  ASSERT_NE(nullptr, opaque->GetPlugIn());
  EXPECT_EQ(ClassId::CWRSPlugInSort, opaque->GetPlugIn()->GetClassId());
  ASSERT_NE(nullptr, opaque->GetPlugIn()->GetSorter());
  EXPECT_EQ(ClassId::CSortOverlappingMeshesByInvDist, opaque->GetPlugIn()->GetSorter()->GetClassId());
  // Sorting absent: the Sort plug-in without a sorter.
  EXPECT_EQ(ClassId::CWRSPlugInSort, shadow->GetPlugIn()->GetClassId());
  // The file does name a SortingFunctor for Shadow, but without Sorting="Sort" it has no effect.
  // The BadSorter section, which has Sorting set, is dropped for its unknown name.
  EXPECT_EQ(nullptr, shadow->GetPlugIn()->GetSorter());
  EXPECT_STREQ("Sun", opaque->GetDefaultDirLight().c_str());
  EXPECT_TRUE(opaque->GetAutoSetDirLight());
  EXPECT_TRUE(opaque->IsLightLookupPending());
  const auto& states = opaque->GetRenderStates();
  ASSERT_EQ(5u, states.size());
  // One column per RenderState line, in file order. The group does not follow TypeValue: the two
  // Enum states land in groups 3 and 4, and the Float state shares group 4 with the second of
  // them.
  const uint32_t expectedGroups[] = {1, 2, 3, 4, 4};
  const uint32_t expectedStates[] = {1, 25, 34, 43, 59};
  // Each value is held as a 32-bit word. Bool true and Int 1 both give 1, the enum names give
  // their numbers (4 and 0), and the float 1.5 is stored as its IEEE bit pattern, 0x3FC00000, not
  // converted to an integer.
  const uint32_t expectedValues[] = {1, 1, 4, 0, 0x3FC00000u};
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(expectedGroups[i], states[i].group) << i;
    EXPECT_EQ(expectedStates[i], states[i].state) << i;
    EXPECT_EQ(expectedValues[i], states[i].value) << i;
  }

  int32_t all = 3;
  world_->SetEnabledAll(all);
  Sync();
  EXPECT_EQ(3u, world_->GetEnabled());
  EXPECT_EQ(3u, opaque->GetFlags());
  EXPECT_EQ(3u, shadow->GetFlags());
  EXPECT_EQ(3u, scene->GetFlags());
  // With state 3 each binding has all eight low bits set, including the one without a section.
  // Going to state 2 clears bit 0 of the state and likewise bit 0 of the first binding, 255
  // becoming 254.
  for (unsigned i = 0; i < scene->GetBindingCount(); ++i) EXPECT_EQ(255u, scene->GetBinding(i).flags) << i;
  int32_t renderOnly = 2;
  world_->SetEnabledAll(renderOnly);
  Sync();
  EXPECT_EQ(2u, scene->GetFlags());
  EXPECT_EQ(254u, scene->GetBinding(0).flags);

  // The environment and the camera it shapes.
  EXPECT_EQ("@ring", world_->GetEnvironmentSuffix());
  EXPECT_FLOAT_EQ(900.0f, world_->GetEnvironment().m_sCamera.fFarPlane);
  ASSERT_NE(nullptr, world_->GetWorldCamera());
  // No other camera has been made current, so the world's own camera is the one in use.
  EXPECT_EQ(world_->GetWorldCamera(), world_->GetCurrentCamera());
}

TEST_F(Base3dWorldTest, SceneWithoutClassIdGetsTheDefaultKindAndUnknownTypesDoNothing) {
  Start();
  world_->CreateScene(ORV::TString<char>("Plain"), ORV::TString<char>("P"), nullptr);
  world_->CreateScene(ORV::TString<char>("NoSuchType"), ORV::TString<char>("Q"), nullptr);
  world_->CreateScene(ORV::TString<char>("Broken"), ORV::TString<char>("R"), nullptr);
  Sync();
  const WorldXmlConfig* config = world_->GetConfiguration();
  ASSERT_NE(nullptr, config);
  // Index 1 is Plain, the second Scene entry. The default class id is written into the
  // configuration itself, so later readers need not handle a missing one.
  EXPECT_EQ(DefaultSceneClassId(), config->Scene[1].ClassId);
  CWorldScene* plain = world_->GetScene(ORV::Hash64("P"));
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(DefaultSceneClassId(), plain->GetClassId());
  EXPECT_EQ(0u, plain->GetBindingCount());
  // Three scenes were asked for and one exists: "NoSuchType" matches no entry, and "Broken"
  // matches one whose class id names no registered kind.
  EXPECT_EQ(1u, world_->GetSceneCount());
}

TEST_F(Base3dWorldTest, ResultsOfUpdateAndRenderFollowTheScenesTurns) {
  world_ = MakeWorld();
  world_->SetEngine(engine_, &targets_);
  float t = 0.0f, dt = 0.02f;
  // Not initialised: nothing to do, success.
  EXPECT_EQ(ORV::eWorldResult_Success, world_->Update(t, dt));
  EXPECT_EQ(ORV::eWorldResult_Success, world_->Render(engine_->GetRenderDevice(), t, dt));
  ASSERT_TRUE(world_->InitFromXML(ORV::TString<char>(pipeline_.c_str()), ORV::TString<char>("")));
  EXPECT_EQ(ORV::eWorldResult_Success, world_->Render(engine_->GetRenderDevice(), t, dt));  // empty list
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("A"), nullptr);
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("B"), nullptr);
  Sync();
  // The downcast is valid only because Main's ClassId selects RecordingScene; a scene of type
  // Plain would be of another class.
  auto* a = static_cast<RecordingScene*>(world_->GetScene(ORV::Hash64("A")));
  auto* b = static_cast<RecordingScene*>(world_->GetScene(ORV::Hash64("B")));
  ASSERT_TRUE(a && b);
  // Success needs both turns to count as 1. In the second row B's -1 fails the call, and in the
  // last row A's -1 does so although B then answers 1, so a later success does not hide an earlier
  // failure. In the third row B is skipped, its -1 is never asked for, and A's 1 stands in for it.
  const struct {
    uint32_t aFlags, bFlags;
    int32_t aResult, bResult;
    ORV::eWorldResult render;
  } cases[] = {
      {3, 3, 1, 1, ORV::eWorldResult_Success},
      {3, 3, 1, -1, ORV::eWorldResult_Failure},
      {3, 0, 1, -1, ORV::eWorldResult_Success},   // a skipped scene repeats the one before
      {0, 3, 1, 1, ORV::eWorldResult_Failure},    // the first, skipped, counts as 0
      {3, 3, -1, 1, ORV::eWorldResult_Failure},
  };
  for (const auto& c : cases) {
    // Flags are set on each scene directly, which works at once without a synchronisation and lets
    // the two differ. SetEnabledAll is not called in this test, so the scenes take their turns by
    // their own flags.
    a->SetFlags(c.aFlags);
    b->SetFlags(c.bFlags);
    a->result = c.aResult;
    b->result = c.bResult;
    a->renders = b->renders = 0;
    EXPECT_EQ(c.render, world_->Render(engine_->GetRenderDevice(), t, dt));
    EXPECT_EQ(c.render, world_->Update(t, dt));
    EXPECT_EQ(c.aFlags ? 1 : 0, a->renders);
    // In the last row B is still expected to render once after A has failed: a failing scene does
    // not cut the loop short.
    EXPECT_EQ(c.bFlags ? 1 : 0, b->renders);
  }
}

TEST_F(Base3dWorldTest, ClearWorldLeavesItDisabledAndEmptyAndTerminateEndsTheThread) {
  Start();
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("View"), nullptr);
  int32_t all = 3;
  world_->SetEnabledAll(all);
  Sync();
  ASSERT_EQ(3u, world_->GetEnabled());
  // Taken before the clear so that the count of 1 further down means threads have ended, and not
  // that there was only one to begin with.
  const unsigned jobsBefore = engine_->GetThreadManager().GetActiveCount();
  world_->ClearWorld();
  // A command queued behind the clear in the same call enables again; the
  // clear's own disable runs after it.
  world_->SetEnabledAll(all);
  Sync();
  EXPECT_EQ(0u, world_->GetEnabled());
  EXPECT_EQ(0u, world_->GetSceneCount());
  EXPECT_EQ(0u, world_->GetSectionCount());
  EXPECT_EQ(nullptr, world_->GetConfiguration());
  // The lists are empty after the first synchronisation, but the thread count is checked only
  // after this second one, which gives the ended threads time to leave the manager.
  Sync();
  // The scene's and sections' threads have gone; the world keeps its own.
  EXPECT_EQ(1u, engine_->GetThreadManager().GetActiveCount());
  EXPECT_LT(1u, jobsBefore);
  ASSERT_NE(nullptr, world_->GetCommandThread());
  // It can be set up again.
  ASSERT_TRUE(world_->InitFromXML(ORV::TString<char>(pipeline_.c_str()), ORV::TString<char>("")));
  Sync();
  EXPECT_EQ(2u, world_->GetSectionCount());
  // Termination goes in stages: the camera is gone at once, the command thread pointer is null
  // after one synchronisation, and the manager counts no threads after the next.
  world_->Terminate();
  EXPECT_EQ(nullptr, world_->GetWorldCamera());
  Sync();
  EXPECT_EQ(nullptr, world_->GetCommandThread());
  Sync();
  EXPECT_EQ(0u, engine_->GetThreadManager().GetActiveCount());
}

TEST_F(Base3dWorldTest, UnreadablePipelineFails) {
  world_ = MakeWorld();
  world_->SetEngine(engine_, &targets_);
  // Nothing writes none.xml in this test, so the load fails and must leave the world without a
  // configuration.
  EXPECT_FALSE(world_->InitFromXML(ORV::TString<char>((dir_ / "none.xml").c_str()), ORV::TString<char>("")));
  EXPECT_EQ(nullptr, world_->GetConfiguration());
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("View"), nullptr);  // no configuration: nothing
  Sync();
  EXPECT_EQ(0u, world_->GetSceneCount());
}

TEST_F(Base3dWorldTest, OneProcessorGivesOneWorkerAndWorldClassesRegisterOnce) {
  // The hook is static and has to be in place before the world is made. It is cleared right after,
  // so a single worker proves the count was read during creation, and later worlds do not inherit
  // the answer of 1.
  Base3dWorld::SetProcessorCountFunc([]() -> unsigned { return 1; });
  world_ = MakeWorld();
  Base3dWorld::SetProcessorCountFunc(nullptr);
  ASSERT_NE(nullptr, world_);
  ASSERT_EQ(1u, world_->GetScheduler().GetWorkerCount());
  EXPECT_EQ("Base3dWorldScheduler0", world_->GetScheduler().GetWorkerName(0));
  int ran = 0;
  // The task gets its counter through a plain pointer to this function's local, so WaitIdle has to
  // come before ran is read and before the function is left.
  world_->RunTask([](void* p) { ++*static_cast<int*>(p); }, &ran);
  float t = 0, dt = 0;
  world_->Update(t, dt);
  world_->GetScheduler().WaitIdle();
  EXPECT_EQ(1, ran);

  EXPECT_EQ(0xFFFu, GetWorldRegistrationMask());
  auto* sections = ORV::TRegistry<CWorldRenderSection>::GetInstance();
  auto* sorters = ORV::TRegistry<CSorter>::GetInstance();
  // Taking one entry out of each registry makes a repeated registration visible: if making a
  // second world registered the classes again, these two ids would come back.
  sections->Unregister(ClassId::SkyboxRenderSection);
  sorters->Unregister(ClassId::CSortMeshesByInvDist);
  Base3dWorld* second = MakeWorld();
  EXPECT_FALSE(sections->IsRegistered(ClassId::SkyboxRenderSection));
  EXPECT_FALSE(sorters->IsRegistered(ClassId::CSortMeshesByInvDist));
  second->Release();
  // Put them back for the other tests (the guard keeps them from returning).
  sections->Register(ClassId::SkyboxRenderSection, []() -> CWorldRenderSection* {
    return ORV::GMemNew<SkyboxRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  });
  sorters->Register(ClassId::CSortMeshesByInvDist,
                    []() -> CSorter* { return ORV::GMemNew<CSortMeshesByInvDist>(ORV::gmem, __FILE__, __LINE__, __func__); });
  // The two inverse-distance names are not swapped.
  auto make = [&](uint32_t id) {
    // The create function is called without a null check, so both sorter kinds must be registered
    // by now; the one removed above has to be put back first.
    CSorter* s = sorters->GetCreateFunc(id)();
    // The id is read before Release, because the object may no longer exist afterwards.
    const unsigned got = s->GetClassId();
    s->Release();
    return got;
  };
  // The expected ids are written out as numbers on purpose: comparing against the same constants
  // passed to make would still hold if the two constants had been exchanged.
  EXPECT_EQ(0xA97BAD60u, make(ClassId::CSortOverlappingMeshesByInvDist));
  EXPECT_EQ(0x70E04B83u, make(ClassId::CSortMeshesByInvDist));
}

}  // namespace
}  // namespace RenderLib
