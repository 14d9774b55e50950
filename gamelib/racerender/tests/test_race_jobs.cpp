// Race rendering's render-sync jobs on the engine's real thread manager:
// the sort-key order of every pass, the buffer indices a job made between
// synchronisations takes, single-thread indices, one-shot and removed
// jobs, the world-data rotation, the shadow controller's carried record,
// and the world-list job's order of worlds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/racerender/jobs/CThreadWorldData.h"
#include "gamelib/racerender/jobs/CThreadWorldHelper.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "orv/Memory.h"
#include "orvsdk/core/tests/TestAllocators.h"

namespace {

// Notes its key into a shared log at every synchronisation.
class NotingRaceJob : public RaceRender::CRaceJob {
 public:
  // The log and the counter are borrowed, not owned. The tests declare the manager before them, so
  // it is destroyed after them; a job that may still be held at that point must therefore get a
  // null counter, as its destructor writes through it.
  NotingRaceJob(std::vector<int>* log, int* destroyed, bool oneShot) : m_pLog(log), m_pDestroyed(destroyed), m_bOneShot(oneShot) {}
  ~NotingRaceJob() override {
    if (m_pDestroyed) ++*m_pDestroyed;
  }
  // The answer decides the job's life: true lets the manager drop it after this synchronisation,
  // false keeps it for the next one.
  bool SynchronizeMT() override {
    // The key is logged, not the job's identity, so two jobs with the same key cannot be told
    // apart in the log.
    m_pLog->push_back(GetPriority());
    return m_bOneShot;
  }

 private:
  std::vector<int>* m_pLog;
  int* m_pDestroyed;
  bool m_bOneShot;
};

// One synchronisation must both take in the waiting jobs and run them by ascending key. Keys 0 and
// 4 appear twice, so equal keys must not replace one another.
TEST(RaceJobs, RunInSortKeyOrderWhateverTheOrderOfAdding) {
  ORV::CThreadManager manager;
  std::vector<int> log;
  // The keys of the race's job kinds, added out of order.
  for (int key : {11, 4, 0, 9, 2, 7, 3, 1, 8, 5, 0, 4}) {
    // Creation only makes the job and ties it to the manager; it does not run until Add has handed
    // it over.
    NotingRaceJob* job = RaceRender::CreateThreadSync<NotingRaceJob>(manager, &log, nullptr, false);
    ASSERT_NE(job, nullptr);
    // The key is set before Add, so the test holds whether the manager sorts on adding or on
    // synchronising.
    job->SetSortKey(key);
    manager.Add(job);
  }
  manager.SynchronizeMT();
  EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 2, 3, 4, 4, 5, 7, 8, 9, 11}));
}

// A job made late must take the indices its running neighbours use at that moment, not those of a
// fresh manager, or it would write the buffer the others are reading.
TEST(RaceJobs, AJobMadeBetweenSynchronisationsAgreesWithTheRunningOnes) {
  ORV::CThreadManager manager;
  std::vector<int> log;
  auto* early = RaceRender::CreateThreadSync<NotingRaceJob>(manager, &log, nullptr, false);
  EXPECT_EQ(early->WriteIndex(), 0u);
  EXPECT_EQ(early->ReadIndex(), 1u);
  manager.Add(early);
  // The indices swap at a synchronisation, so three rounds meet both arrangements, write 1 with
  // read 0 and write 0 with read 1.
  for (int frame = 0; frame < 3; ++frame) {
    manager.SynchronizeMT();
    auto* late = RaceRender::CreateThreadSync<NotingRaceJob>(manager, &log, nullptr, false);
    EXPECT_EQ(late->WriteIndex(), early->WriteIndex()) << frame;
    EXPECT_EQ(late->ReadIndex(), early->ReadIndex()) << frame;
    EXPECT_NE(late->WriteIndex(), late->ReadIndex());
    manager.Add(late);
  }
}

// The counter tells the two ways out apart: Remove destroys the waiting job at once (1), the
// synchronisations then finish the one-shot (2). Neither pointer may be used after that.
TEST(RaceJobs, OneShotJobsGoAfterOneSynchronisationAndRemovedPendingJobsNeverRun) {
  ORV::CThreadManager manager;
  std::vector<int> log;
  int destroyed = 0;
  auto* once = RaceRender::CreateThreadSync<NotingRaceJob>(manager, &log, &destroyed, true);
  once->SetSortKey(1);
  manager.Add(once);
  auto* removed = RaceRender::CreateThreadSync<NotingRaceJob>(manager, &log, &destroyed, false);
  removed->SetSortKey(2);
  manager.Add(removed);
  manager.Remove(removed);
  EXPECT_EQ(destroyed, 1) << "a job still waiting to join goes at once";
  manager.SynchronizeMT();
  // The second pass would log a second 1 if the one-shot had stayed in the list.
  manager.SynchronizeMT();
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(manager.GetActiveCount(), 0u);
}

// Refuses every block: the creation answers null and nothing is added.
struct RefusingAllocator : orvtest::RecordingAllocator {
  // Both ways of asking for memory are refused, so the creation fails whether or not it wants an
  // aligned block.
  void* Alloc(size_t, const char*, unsigned, const char*, int) override { return nullptr; }
  void* MemAlign(size_t, size_t, const char*, unsigned, const char*, int) override { return nullptr; }
};

TEST(RaceJobs, CreationAnswersNullWhenMemoryIsShort) {
  ORV::CThreadManager manager;
  RefusingAllocator refusing;
  CThreadWorldData* data = nullptr;
  {
    // The inner block ends the refusal before the checks and before the manager is destroyed, so
    // only the creation meets it.
    orvtest::ScopedAllocator scope(&refusing);
    data = RaceRender::CreateThreadSync<CThreadWorldData>(manager);
  }
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(manager.GetActiveCount(), 0u);
}

// The rotation counts modulo 3 while the slots alternate between two, so each step has to start
// from the slot written a frame earlier.
TEST(RaceJobs, WorldDataRotatesItsEnvironmentFacesInBothModes) {
  ORV::CThreadManager manager;
  auto* data = RaceRender::CreateThreadSync<CThreadWorldData>(manager);
  ASSERT_NE(data, nullptr);
  manager.Add(data);
  // Multi-thread: each update moves one step on from the slot just read.
  std::vector<uint32_t> seen;
  for (int frame = 0; frame < 6; ++frame) {
    manager.SynchronizeMT();
    // Set by hand before the update, so that the zero checked below can only come from the update
    // clearing it.
    data->m_aoFocus[data->WriteIndex()].m_bValid = 1;
    manager.UpdateMT();
    seen.push_back(data->m_auRotation[data->WriteIndex()]);
    EXPECT_EQ(data->m_aoFocus[data->WriteIndex()].m_bValid, 0) << "the focus waits for the race's next write";
  }
  // Traced: slot 1 becomes 0 + 1 = 1, slot 0 becomes 1 + 1 = 2, slot 1 becomes (2 + 1) % 3 = 0,
  // then the same again. Stepping each slot from its own old value would break this run.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0, 1, 2, 0}));
  // Single thread: both indices 0, the rotation advances on slot 0.
  seen.clear();
  for (int frame = 0; frame < 3; ++frame) {
    manager.SynchronizeST();
    EXPECT_EQ(data->WriteIndex(), 0u);
    EXPECT_EQ(data->ReadIndex(), 0u);
    // Read and write share slot 0 here, so the old value must be saved before the update
    // overwrites it. Comparing with it also frees the check from whatever the threaded frames left
    // there.
    const uint32_t before = data->m_auRotation[0];
    manager.UpdateST();
    EXPECT_EQ(data->m_auRotation[0], (before + 1) % 3);
  }
}

// The call with a manager creates the controller on first use; the one without only looks it up
// and may answer null.
TEST(RaceJobs, ShadowControllerCarriesTheLatestRecordIntoEachFrame) {
  EXPECT_EQ(CKD_ShadowController::GetInstance(), nullptr);
  {
    ORV::CThreadManager manager;
    CKD_ShadowController* shadows = CKD_ShadowController::GetInstance(manager);
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(CKD_ShadowController::GetInstance(manager), shadows) << "one per process";
    EXPECT_EQ(CKD_ShadowController::GetInstance(), shadows);
    // The values fall as well as rise, so a controller that kept the largest one would fail at 80.
    for (float far : {120.0f, 80.0f, 300.0f}) {
      shadows->GetWriteParams().fFarPlaneDist = far;
      manager.SynchronizeMT();
      EXPECT_EQ(shadows->GetReadParams().fFarPlaneDist, far) << "the render side reads what was written";
      EXPECT_EQ(shadows->GetWriteParams().fFarPlaneDist, far) << "the next frame starts from it";
    }
    manager.SynchronizeST();
    EXPECT_EQ(shadows->GetWriteParams().fFarPlaneDist, 300.0f) << "single thread: a copy onto itself";
  }
  EXPECT_EQ(CKD_ShadowController::GetInstance(), nullptr) << "gone with the thread manager that owned it";
}

// A world that answers a class id of its choosing.
class ClassedWorld : public ORV::CWorld {
 public:
  ClassedWorld(unsigned id, char tag) : m_uId(id), m_cTag(tag) {}
  // This answer is what the sort sees, so a test can place a world in any group without building a
  // real menu or race world.
  unsigned GetClassId() const override { return m_uId; }
  char Tag() const { return m_cTag; }

 private:
  unsigned m_uId;
  char m_cTag;
};

std::string WorldTags(const ORV::CWorldManager& worlds) {
  std::string out;
  // The cast is unchecked: every world in the list must be a ClassedWorld.
  for (unsigned i = 0; i < worlds.GetSize(); ++i) out += static_cast<const ClassedWorld*>(worlds.GetAt(i))->Tag();
  return out;
}

// The callbacks receive only the world, so their counts live in globals, which the test sets to
// zero before use.
int g_added = 0, g_removed = 0;
void NoteAdded(ORV::CWorld*) { ++g_added; }
void NoteRemoved(ORV::CWorld*) { ++g_removed; }

TEST(RaceJobs, WorldListJobAddsRemovesAndOrdersMenuThenRaceThenOthers) {
  using Helper = ORV::CThreadWorldHelper<ORV::SSortWorlds>;
  const unsigned menu = RaceRender::ClassId::CMenuWorld, race = RaceRender::ClassId::CGameWorld, other = 0x1234u;
  g_added = g_removed = 0;
  ORV::CThreadManager manager;
  ORV::CWorldManager worlds;
  // Tags: upper case menu, lower case race, digits others; order of making.
  std::vector<ClassedWorld*> made;
  for (auto [id, tag] : std::vector<std::pair<unsigned, char>>{
           {other, '1'}, {race, 'a'}, {menu, 'M'}, {other, '2'}, {race, 'b'}, {menu, 'N'}}) {
    made.push_back(ORV::GMemNew<ClassedWorld>(ORV::gmem, __FILE__, __LINE__, __func__, id, tag));
    worlds.Add(made.back());
  }
  // Not put in the list here: the ADD job below has to do that.
  auto* extra = ORV::GMemNew<ClassedWorld>(ORV::gmem, __FILE__, __LINE__, __func__, race, 'c');
  manager.Add(RaceRender::CreateThreadSync<Helper>(manager, Helper::ADD | Helper::SORT, &worlds, extra, &NoteAdded,
                                                   &NoteRemoved));
  manager.Add(RaceRender::CreateThreadSync<Helper>(manager, uint32_t(Helper::REMOVE), &worlds, made[3], &NoteAdded,
                                                   &NoteRemoved));
  manager.SynchronizeMT();
  // Traced: 1aM2bN gains c at the end and loses 2, made[3]. Grouping gives MN, then abc, then 1,
  // each group in its order of adding. Taking 2 out before or after the sort leads to the same
  // string, so the order of the two equal-keyed jobs does not matter.
  EXPECT_EQ(WorldTags(worlds), "MNabc1");
  EXPECT_EQ(g_added, 1);
  EXPECT_EQ(g_removed, 1);
  EXPECT_EQ(manager.GetActiveCount(), 0u) << "both were one-shot";
  extra->Release();
  // The test gives back its own reference to every world it made, including made[3], which the job
  // took out of the list.
  for (ClassedWorld* w : made) w->Release();
}

}  // namespace
