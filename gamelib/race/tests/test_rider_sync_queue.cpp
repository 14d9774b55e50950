// Riders' poses finished at the synchronisation point of the engine's
// thread manager, in single- and multi-thread mode.
#include <gtest/gtest.h>

#include "engine/runtime/ThreadManager.h"
#include "gamelib/race/CKD_RiderSyncQueue.h"
#include "gamelib/vehicles/tests/RiderRig.h"
#include "orv/Memory.h"

namespace {

// The bike whose world queues riders on the race's queue.
class QueueHost : public riderrig::FakeHost {
 public:
  void QueueFinishPose(CKD_RiderComponent& rider) override { queue->Queue(rider); }
  CKD_RiderSyncQueue* queue = nullptr;
};

class RiderSyncQueue : public riderrig::RiderFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RiderSyncQueue, PosesAreFinishedAtTheSynchronisationPoint) {
  ORV::CThreadManager manager;
  auto* queue = ORV::GMemNew<CKD_RiderSyncQueue>(ORV::gmem, __FILE__, __LINE__, __func__);
  manager.Add(queue);
  manager.SynchronizeST();  // it joins
  QueueHost bike;
  bike.queue = queue;
  CKD_RiderComponent& a = NewRider(true);
  CKD_RiderComponent& b = NewRider(false);
  for (CKD_RiderComponent* r : {&a, &b}) r->SetVehicleLinks(&bike);
  bike.in.m_iRaceState = 4;
  bike.in.m_fSpeed = 30.0f;
  bike.in.m_fLean = 0.4f;
  for (int frame = 0; frame < 3; ++frame) {
    a.UpdatePose(0.02f);
    a.UpdatePose(0.02f);
    b.UpdatePose(0.02f);
    EXPECT_EQ(2u, queue->GetQueued()) << "each rider once";
    EXPECT_TRUE(a.IsPoseQueued());
    if (GetParam())
      manager.SynchronizeMT();
    else
      manager.SynchronizeST();
    EXPECT_EQ(0u, queue->GetQueued());
    EXPECT_FALSE(a.IsPoseQueued());
    EXPECT_FALSE(b.IsPoseQueued());
  }
  // The pose reached the player: lean and elevation in its engine list.
  EXPECT_GE(a.GetPlayer()->GetAnimationsNumber(), 2u);
  EXPECT_EQ(SKD_RiderAnimTable::Instance().At(1), a.GetPlayer()->GetAnimation(0));
  manager.DestroyJobs();
}

INSTANTIATE_TEST_SUITE_P(Modes, RiderSyncQueue, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiThread" : "SingleThread"; });

}  // namespace
