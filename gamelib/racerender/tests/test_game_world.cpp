// The race world on the recording device with the real thread manager:
// nothing before the race has loaded, the race types' scenes, the LOD
// slices across frames and after a refresh request, the environment-map
// face masks, the particle-job slots, queued and removed jobs, and the
// race scenes' hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SharedEffectParams.h"
#include "engine/render/DX9Texture2d.h"
#include "orv/ClassIds.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/racerender/jobs/CDoubleBufferedParticleSystem.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/marks/CKD_BikeMarks.h"
#include "gamelib/racerender/marks/CKD_MarkDrawable.h"
#include "gamelib/racerender/jobs/CThreadWorldData.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/racerender/worlds/RaceSceneHooks.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/ParticleRenderSection.h"
#include "gamelib/racerender/tests/RaceWorldTest.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"

namespace {

// Every scene kind of the race as a default scene, so each one exists.
const char* const kRacePipeline =
    "<WorldXmlConfig WorldName=\"Race\" StaticORVCategories=\"Static;Track\">"
    "<WorldRenderSection ClassId=\"Default\" WRSectionName=\"Statics\" ObjectFlag=\"Static\"/>"
    "<WorldRenderSection ClassId=\"Particles\" WRSectionName=\"Particles\" ObjectFlag=\"Particle\"/>"
    "<Scene Type=\"Shadowmap\" ClassId=\"Default\"/>"
    "<Scene Type=\"EnvMap\" ClassId=\"Default\"/>"
    "<Scene Type=\"Reflection\" ClassId=\"Default\"/>"
    "<Scene Type=\"Reflection_SkyOnly\" ClassId=\"Default\"/>"
    "<Scene Type=\"Race\" ClassId=\"Default\" PreRenderFunction=\"PreWholeRender\">"
    "<RenderSectionName Name=\"Statics\" PostRenderFunction=\"PostStaticRender\"/>"
    "<RenderSectionName Name=\"Particles\" VisibilityCheckType=\"SkipVisibility\"/></Scene>"
    "</WorldXmlConfig>";

// Counts the synchronisation points it is run at through a counter the test owns. The counter has
// to outlive the job's time in the world, because the job keeps only the pointer.
class NotingJob : public RaceRender::CRaceJob {
 public:
  explicit NotingJob(int* runs) : m_pRuns(runs) {}
  bool SynchronizeMT() override {
    ++*m_pRuns;
    return false;
  }

 private:
  int* m_pRuns;
};

class GameWorldTest : public RaceRender::RaceWorldTest {
 protected:
  // A race world of the test pipeline, set up for the race type.
  void StartRace(int32_t type) { StartRaceWorld(kRacePipeline, type); }
  // One whole frame on the calling thread: the world's update, the jobs' update step, the
  // synchronisation point, then the render. The order matters to the tests: what an update or a
  // job leaves for the render side crosses over in Sync, so a job's effect can be checked as soon
  // as this returns. RenderMT is not part of it; a test that needs the jobs' render step calls it
  // itself.
  void Frame() {
    float t = 0.0f, e = 1.0f / 60.0f;
    game_->Update(t, e);
    engine_->GetThreadManager().UpdateMT();
    Sync();
    game_->Render(engine_->GetRenderDevice(), t, e);
  }
};

TEST_F(GameWorldTest, NothingRunsBeforeTheRaceHasLoaded) {
  StartRace(0);
  int runs = 0;
  auto* job = RaceRender::CreateThreadSync<NotingJob>(engine_->GetThreadManager(), &runs);
  game_->AddThreadSync(job);
  // The baseline is taken after the job is queued, so the comparison below covers the three frames
  // alone: a world still waiting for its race registers nothing with the thread manager.
  const unsigned active = engine_->GetThreadManager().GetActiveCount();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(runs, 0) << "queued in the world";
  // 1 camera + 1 world data + 4 marks + 1 NotingJob = 7. A job added to the world's standard set
  // changes this number.
  EXPECT_EQ(game_->GetPendingJobCount(), 7u) << "camera, world data, the four mark jobs and the race's job";
  EXPECT_EQ(engine_->GetThreadManager().GetActiveCount(), active);
  EXPECT_TRUE(game_->GetLastPrepared().empty());
  EXPECT_FALSE(game_->IsSetupPending());

  game_->OnRaceLoaded();
  Frame();
  // The single frame since loading passed one synchronisation point, so the count is exactly 1,
  // and the queue has been emptied into the thread manager rather than copied.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(game_->GetPendingJobCount(), 0u);
  EXPECT_TRUE(game_->AreJobsActive());
  EXPECT_NE(CKD_ShadowController::GetInstance(), nullptr) << "made when the jobs were registered";

  // Removed while queued: never runs; removed while registered: stops.
  game_->ResetState();
  int queuedRuns = 0;
  auto* queued = RaceRender::CreateThreadSync<NotingJob>(engine_->GetThreadManager(), &queuedRuns);
  game_->AddThreadSync(queued);
  // Null is the expected result for both removals. From here on neither job pointer is used again;
  // the two counters are all the test looks at.
  EXPECT_EQ(game_->RemoveThreadSync(queued), nullptr);
  EXPECT_EQ(game_->RemoveThreadSync(job), nullptr);
  game_->OnRaceLoaded();
  Frame();
  Frame();
  EXPECT_EQ(queuedRuns, 0);
  // Still the 1 from the first loaded frame: reloading the race and running two more frames does
  // not bring a removed job back.
  EXPECT_EQ(runs, 1);
}

// The ground marks: four drawables among the world's overlay objects, each
// fed by its job from the bound bike's pending quad at the synchronisation
// point and written into its ring on the render side, where it is drawn
// from; with nothing bound a pending quad is left alone.
TEST_F(GameWorldTest, TheBoundBikesMarksAreCarriedToTheirDrawables) {
  StartRace(0);
  CKD_BikeMarks marks;
  // Bound before the race loads, while the mark jobs are still queued; the binding has to survive
  // their registration for the first pending quad to be carried.
  game_->BindMarks(&marks);
  EXPECT_EQ(game_->GetBoundMarks(), &marks);
  game_->OnRaceLoaded();
  Frame();
  ORV::CThreadManager& threads = engine_->GetThreadManager();
  // Pairs each mark kind with the quad that feeds it. Both furrows come from one accessor, index 0
  // for the front and 1 for the rear.
  const struct {
    unsigned kind;
    SKD_MarkQuad* quad;
  } table[] = {{ORV::CGameWorld::kMarkSkid, &marks.GetSkidQuad()},
               {ORV::CGameWorld::kMarkFrontFurrow, &marks.GetFurrowQuad(0)},
               {ORV::CGameWorld::kMarkRearFurrow, &marks.GetFurrowQuad(1)},
               {ORV::CGameWorld::kMarkStamps, &marks.GetStampQuad()}};
  for (const auto& row : table) {
    ORV::CKD_MarkDrawable* drawable = game_->GetMarkDrawable(row.kind);
    ASSERT_NE(drawable, nullptr) << row.kind;
    EXPECT_TRUE(drawable->IsReady());
    EXPECT_TRUE(game_->GetObjects3dManager().Contains(drawable));
    EXPECT_TRUE(HasObjectCategory(drawable, "OverlayDynamic"));
    SKD_MarkQuad& q = *row.quad;
    // Colour and z both depend on the kind, so a quad that ended up in another kind's ring would
    // not match. With a kind value of 2, for instance, the colour is 0x80302012 and z is 12.
    const uint32_t colour = 0x80302010u + row.kind;
    for (int k = 0; k < 4; ++k) {
      q.m_avPosition[k] = ORV::GVector3(1.0f + k, 0.02f, 10.0f + row.kind);
      q.m_auColour[k] = colour;
    }
    // Raised once all four corners are filled in, since the flag is what offers the quad to the
    // job; the next Sync takes it and clears the flag.
    q.m_bPending = 1;
    Frame();
    // The ring is written in the jobs' render step, which Frame leaves out. Without this call the
    // quad would have been taken but would not yet be in the buffer searched below.
    threads.RenderMT();
    EXPECT_EQ(q.m_bPending, 0) << "taken at the synchronisation point";
    // The stamps are kept in a ring type of their own, so the cast gives both branches the common
    // base and the search below serves all four kinds.
    const ORV_MarkRing& ring = row.kind == ORV::CGameWorld::kMarkStamps
                                   ? static_cast<const ORV_MarkRing&>(drawable->GetStamps())
                                   : drawable->GetRing();
    // Asked for after RenderMT, so that the search looks in the buffer the drawable will draw from
    // and not in one of an earlier frame.
    const unsigned drawn = ring.GetCurrentBuffer();
    bool written = false;
    // Corner 2, at (3, 0.02, 10 + kind), stands for the whole quad. Its place in the ring is not
    // assumed: every vertex is tried until position and colour match at the same index.
    for (unsigned i = 0; i < ring.GetVertexCount() && !written; ++i)
      written = ring.GetPosition(drawn, i) == q.m_avPosition[2] && ring.GetColour(drawn, i) == colour;
    EXPECT_TRUE(written) << "the quad in the drawn buffer of mark kind " << row.kind;
    ORV::CRenderDeviceStateContext context(engine_->GetRenderDevice());
    drawable->Render(context, nullptr, 0);
    context.CloseContext();
    EXPECT_GT(drawable->GetDrawnPrimitives(), 0u);
  }
  // Also needed for lifetime: the world holds the plain address of this local object, so it is
  // unbound before the test ends.
  game_->BindMarks(nullptr);
  marks.GetSkidQuad().m_bPending = 1;
  Frame();
  EXPECT_EQ(marks.GetSkidQuad().m_bPending, 1) << "nothing bound: the quad stays";
}

// Every human rider's bike has its own marks: binding two bikes makes a
// second set of drawables, which stays for later races; unbinding leaves
// every set free.
TEST_F(GameWorldTest, EachMarkedBikeGetsItsOwnSetOfMarks) {
  StartRace(0);
  // One set exists before anything is bound, which makes the later count of 2 the result of
  // binding a second bike.
  ASSERT_EQ(game_->GetMarkSetCount(), 1u);
  CKD_BikeMarks first, second;
  CKD_BikeMarks* both[2] = {&first, &second};
  game_->BindMarks(both, 2);
  ASSERT_EQ(game_->GetMarkSetCount(), 2u);
  EXPECT_EQ(game_->GetBoundMarks(0), &first);
  EXPECT_EQ(game_->GetBoundMarks(1), &second);
  // The second argument picks the set. Each kind in set 1 must be a different object from its
  // counterpart in set 0 and must be among the world's objects, or it would not be drawn.
  for (unsigned k = 0; k < ORV::CGameWorld::kMarkKinds; ++k) {
    ASSERT_NE(game_->GetMarkDrawable(k, 1), nullptr) << k;
    EXPECT_NE(game_->GetMarkDrawable(k, 1), game_->GetMarkDrawable(k, 0)) << k;
    EXPECT_TRUE(game_->GetObjects3dManager().Contains(game_->GetMarkDrawable(k, 1))) << k;
  }
  game_->OnRaceLoaded();
  Frame();
  // Only the second bike has a pending quad. If the jobs served the first set alone, its flag
  // would still be 1 after the frame.
  SKD_MarkQuad& q = second.GetFurrowQuad(1);
  for (int k = 0; k < 4; ++k) q.m_avPosition[k] = ORV::GVector3(1.0f + k, 0.02f, 3.0f);
  q.m_bPending = 1;
  Frame();
  EXPECT_EQ(q.m_bPending, 0) << "the second bike's furrow is carried too";
  game_->BindMarks(nullptr);
  // The sets outlast their bikes: the count stays 2 while both bindings read null, so a later race
  // can reuse the drawables.
  EXPECT_EQ(game_->GetMarkSetCount(), 2u);
  EXPECT_EQ(game_->GetBoundMarks(0), nullptr);
  EXPECT_EQ(game_->GetBoundMarks(1), nullptr);
}

TEST_F(GameWorldTest, ACallQueuedForTheSynchronisationPointRunsThereOnce) {
  StartRace(0);
  int calls = 0;
  // The lambda captures nothing, so it converts to a plain function pointer; its state travels
  // through the untyped argument, here the counter. Whatever is passed must still be alive at the
  // next synchronisation point.
  EXPECT_TRUE(game_->QueueAtSync([](void* n) { ++*static_cast<int*>(n); }, &calls));
  // A null function is refused at the call and takes no place in the queue; the accepted call
  // before it still runs.
  EXPECT_FALSE(game_->QueueAtSync(nullptr, &calls));
  EXPECT_EQ(calls, 0) << "not on the update side";
  Sync();
  EXPECT_EQ(calls, 1);
  Sync();
  EXPECT_EQ(calls, 1) << "one-shot";
}

TEST_F(GameWorldTest, RaceTypesOneAndThreeHaveTheReflectionScene) {
  // Each type gets a fresh world, released at the end of the pass so that scenes of one type
  // cannot be found under the next. Types 0 and 2 have three scenes, types 1 and 3 have the
  // reflection as a fourth.
  for (int32_t type = 0; type < 4; ++type) {
    StartRace(type);
    for (const char* name : {"RaceShadowmap", "RaceEnvMap", "RaceScene"})
      EXPECT_NE(game_->GetScene(ORV::Hash64(name)), nullptr) << name << " type " << type;
    EXPECT_EQ(game_->GetScene(ORV::Hash64("RaceReflection")) != nullptr, type == 1 || type == 3) << type;
    EXPECT_EQ(game_->GetSceneCount(), (type & 1) ? 4u : 3u);
    ReleaseRaceWorld();
  }
}

TEST_F(GameWorldTest, SharedParamsHoldTheReflectionOnlyWhileTheWorldDoes) {
  ORV::ITexture* reflection = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
  ASSERT_NE(reflection, nullptr);
  // Set before StartRace, because the parameter is expected to hold the texture as soon as the
  // world is set up, before any frame has run.
  targets_.textures[8] = reflection;
  StartRace(1);
  auto* shared = ORV::TSingleton<ORV::CSharedParamManager>::GetInstance();
  ASSERT_NE(shared, nullptr);
  const auto sharedTexture = [&] {
    ORV::ITexture* t = nullptr;
    // The parameter's value is untyped storage containing a pointer, so the pointer's bytes are
    // copied out. A missing value and a stored null both come back as null.
    if (const void* v = shared->GetParamValue(0)) std::memcpy(&t, v, sizeof t);
    return t;
  };
  EXPECT_EQ(sharedTexture(), reflection);
  const auto* ambient = static_cast<const float*>(shared->GetParamValue(1));
  ASSERT_NE(ambient, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ambient[i], 1.0f) << i;
  ReleaseRaceWorld();
  EXPECT_EQ(sharedTexture(), nullptr) << "no effect samples a target the world let go";
  // The target list still names the texture, so it is emptied before the test gives up its own
  // reference; otherwise it would be left with a pointer to a freed object.
  targets_.textures.clear();
  reflection->Release();
}

TEST_F(GameWorldTest, LodModelsArePreparedAFifthPerFrameAndAllAfterARefresh) {
  StartRace(0);
  std::vector<ORV::CInstancingLODModel3d*> models;
  for (int i = 0; i < 12; ++i) {
    auto* m = ORV::GMemNew<ORV::CInstancingLODModel3d>(ORV::gmem, __FILE__, __LINE__, __func__);
    // Even models are Static and odd ones Track, the two names in the pipeline's
    // StaticORVCategories, so all twelve are collected. Crowd, used below, is not in that list.
    SetObjectCategory(m, i % 2 ? "Track" : "Static");
    game_->AddObject(m, false);
    models.push_back(m);
  }
  // Scenery of another category is not prepared and keeps its finest level.
  auto* scenery = ORV::GMemNew<ORV::CInstancingLODModel3d>(ORV::gmem, __FILE__, __LINE__, __func__);
  SetObjectCategory(scenery, "Crowd");
  game_->AddObject(scenery, false);
  game_->OnRaceLoaded();
  ASSERT_EQ(game_->GetLODModels().size(), 12u);
  EXPECT_EQ(game_->GetSliceCount(), 5u);
  EXPECT_TRUE(scenery->GetConfig().m_bFixedLevel);
  EXPECT_FALSE(models[0]->GetConfig().m_bFixedLevel);

  using Set = std::vector<unsigned>;
  const Set all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Both buffer slots start with a refresh request.
  Frame();
  EXPECT_EQ(game_->GetLastPrepared(), all);
  Frame();
  EXPECT_EQ(game_->GetLastPrepared(), all);
  // Model i belongs to slice i % 5, so twelve models give two slices of three and three of two.
  // The sixth frame wraps round to slice 0 and leaves the index at 1. The two full frames before
  // did not move the index, or the list would not start at slice 0.
  const Set slices[] = {{0, 5, 10}, {1, 6, 11}, {2, 7}, {3, 8}, {4, 9}, {0, 5, 10}};
  for (const Set& s : slices) {
    Frame();
    EXPECT_EQ(game_->GetLastPrepared(), s);
  }
  EXPECT_EQ(game_->GetSliceIndex(), 1u);
  game_->RequestFullRefresh();
  Frame();
  EXPECT_EQ(game_->GetLastPrepared(), all);
  EXPECT_EQ(game_->GetSliceIndex(), 1u) << "a refresh does not advance the slices";
  Frame();
  // The slices resume where the refresh interrupted them, at slice 1, and the request has been
  // used up after a single frame.
  EXPECT_EQ(game_->GetLastPrepared(), (Set{1, 6, 11}));
  // A hidden model is skipped.
  models[2]->SetFlags(1u, 0xFFFFFFFFu);
  Frame();
  // The index has moved on to slice 2, which is models 2 and 7. With 2 hidden only 7 is left; the
  // gap is not filled from another slice.
  EXPECT_EQ(game_->GetLastPrepared(), (Set{7}));
  for (auto* m : models) m->Release();
  scenery->Release();
}

TEST_F(GameWorldTest, EnvironmentFacesFollowTheRotationAndRefreshes) {
  // Without a refresh the mask is 0x09 shifted left by the rotation: bits 0 and 3, then 1 and 4,
  // then 2 and 5. The three together make 0x3F, the six faces a refresh asks for whatever the
  // rotation.
  const struct {
    uint32_t rotation;
    bool refresh;
    uint32_t mask;
  } cases[] = {{0, false, 0x09}, {1, false, 0x12}, {2, false, 0x24}, {2, true, 0x3F}, {0, true, 0x3F}};
  for (const auto& c : cases)
    EXPECT_EQ(ORV::CGameWorld::EnvMapFaceMask(c.rotation, c.refresh), c.mask) << c.rotation << " " << c.refresh;

  // In the world: the update reads the write slot's rotation and request.
  StartRace(0);
  game_->OnRaceLoaded();
  CThreadWorldData* data = game_->GetWorldDataJob();
  ASSERT_NE(data, nullptr);
  // These frames use up the refresh requests both buffer slots start with, and let the rotation
  // get going.
  for (int frame = 0; frame < 4; ++frame) Frame();
  std::set<uint32_t> masks;
  for (int frame = 0; frame < 3; ++frame) {
    float t = 0.0f, e = 1.0f / 60.0f;
    // Cleared in the slot the coming update will read, so that the mask can only come from the
    // rotation.
    data->m_abFullRefresh[data->WriteIndex()] = 0;
    game_->Update(t, e);
    // Compared straight after the update and before the synchronisation point, while the write
    // slot is still the one the update read.
    EXPECT_EQ(game_->GetFaceMask(), ORV::CGameWorld::EnvMapFaceMask(data->m_auRotation[data->WriteIndex()], false));
    masks.insert(game_->GetFaceMask());
    engine_->GetThreadManager().UpdateMT();
    Sync();
  }
  // A set drops repeats, so three entries after three frames prove that no rotation came up twice.
  EXPECT_EQ(masks, (std::set<uint32_t>{0x09, 0x12, 0x24})) << "every face within three frames";
}

TEST_F(GameWorldTest, TenParticleSystemsFitAndTheEleventhIsRefused) {
  StartRace(0);
  std::vector<ORV::CParticleSystem*> systems;
  for (int i = 0; i < 11; ++i) {
    systems.push_back(ORV::GMemNew<ORV::CParticleSystem>(ORV::gmem, __FILE__, __LINE__, __func__));
    // The index modulo 9 keeps the effect type within 0 to 8. The eleventh system has the valid
    // type 1, so it is refused for want of a slot and not for its type.
    EXPECT_EQ(game_->AddParticleSystem(systems.back(), i % 9), i < 10) << i;
  }
  for (unsigned slot = 0; slot < 10; ++slot) {
    ASSERT_NE(game_->GetParticleJob(slot), nullptr);
    // Slots fill in the order of adding, so slot n holds system n.
    EXPECT_EQ(game_->GetParticleJob(slot)->GetSystem(), systems[slot]);
    EXPECT_EQ(game_->GetParticleJob(slot)->GetPriority(), 11);
  }
  game_->OnRaceLoaded();
  Frame();
  // The jobs go first because they refer to the systems; the test's references are given up only
  // when every slot is empty. The refused eleventh system is the test's to release as well.
  game_->RemoveRaceJobs();
  for (unsigned slot = 0; slot < 10; ++slot) EXPECT_EQ(game_->GetParticleJob(slot), nullptr);
  for (auto* s : systems) s->Release();
}

TEST_F(GameWorldTest, EachFrameTellsTheParticleSectionWhichSystemsAreBlurred) {
  StartRace(0);
  auto* smoke = ORV::GMemNew<ORV::CParticleSystem>(ORV::gmem, __FILE__, __LINE__, __func__);
  auto* dirt = ORV::GMemNew<ORV::CParticleSystem>(ORV::gmem, __FILE__, __LINE__, __func__);
  ASSERT_TRUE(game_->AddParticleSystem(smoke, 0));
  ASSERT_TRUE(game_->AddParticleSystem(dirt, 3));
  game_->OnRaceLoaded();
  Frame();
  Frame();
  // Found by the WRSectionName of the pipeline text. The cast also checks that ClassId Particles
  // made the particle section, since only that class has the table.
  auto* section = dynamic_cast<RenderLib::ParticleRenderSection*>(game_->FindRenderSection(ORV::Hash64("Particles")));
  ASSERT_NE(section, nullptr);
  // Keyed by system, so the order of the table does not matter, while a system too many or missing
  // still fails the comparison. Type 0 gives flag 0 and type 3 gives flag 1.
  std::map<const ORV::CParticleSystem*, int> flags;
  for (const auto& e : section->GetRenderTable()) flags[e.system] = e.fullResolution;
  EXPECT_EQ((std::map<const ORV::CParticleSystem*, int>{{smoke, 0}, {dirt, 1}}), flags);
  game_->RemoveRaceJobs();
  smoke->Release();
  dirt->Release();
}

TEST_F(GameWorldTest, FullResolutionByEffectType) {
  // Types 3 to 8 are drawn at full resolution. The rows for 2, 3, 8 and 9 sit on both edges of
  // that range, and -1 covers a type below zero.
  const struct {
    int32_t type;
    bool full;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, true}, {6, true},
               {7, true},  {8, true},  {9, false}, {-1, false}};
  CThreadWorldData data;
  for (const auto& c : cases) EXPECT_EQ(ORV::CGameWorld::UsesFullResolution(c.type, &data), c.full) << c.type;
  // Type 5 is full in the table above, so the missing data alone turns the answer to false.
  EXPECT_FALSE(ORV::CGameWorld::UsesFullResolution(5, nullptr)) << "without the job, spray is blurred";
}

TEST_F(GameWorldTest, HooksAreMadeByNameAndReportSuccess) {
  StartRace(0);
  struct {
    const char* name;
    uint32_t id;
  } hooks[] = {{"PreStaticRender", RaceRender::Class_PreStaticRender::Id()},
               {"PostStaticRender", RaceRender::Class_PostStaticRender::Id()},
               {"PreWholeRender", RaceRender::Class_PreWholeRender::Id()},
               {"PostWholeRender", RaceRender::Class_PostWholeRender::Id()}};
  for (const auto& h : hooks) {
    // Hooks are registered under the 32-bit hash of their name, unlike scenes and sections, which
    // are looked up by Hash64. These are the names a pipeline text uses in PreRenderFunction and
    // PostRenderFunction.
    auto create = ORV::TRegistry<RenderLib::IRenderFunction>::GetInstance()->GetCreateFunc(ORV::Hash32(h.name));
    ASSERT_NE(create, nullptr) << h.name;
    RenderLib::IRenderFunction* f = create();
    EXPECT_EQ(f->GetClassId(), h.id);
    f->Setup(game_, 0, h.name);
    // The test targets give no textures: the clear binds nothing and the
    // device is left as it was.
    EXPECT_EQ(f->Execute(engine_->GetRenderDevice(), nullptr, 0.0f, 0.0f), 1) << h.name;
    // A missing device still counts as success, so the scene's result does not depend on a hook
    // having had something to do.
    EXPECT_EQ(f->Execute(nullptr, nullptr, 0.0f, 0.0f), 1) << h.name;
    f->Release();
  }
  // The race scene's pipeline entry names the clear hook; it runs with the
  // scene every frame.
  game_->OnRaceLoaded();
  Frame();
  Frame();
}

}  // namespace
