// The game module's stand-in behaviour: the frame limit and the close it asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/runtime/Engine.h"
#include "gamelib/shell/FrameCountBehaviour.h"
#include "orv/Memory.h"

extern "C" bool CreateInterface(ORV::IBehaviourBase** out, ORV::IAllocator* allocator);
extern "C" void DestroyInterface(ORV::IBehaviourBase** object);

namespace {

TEST(FrameLimit, FromTheEnvironmentOrTheCommandLine) {
  const char* args[] = {"Launcher", "--frames", "12"};
  const char* bad[] = {"Launcher", "--frames", "x12"};
  const char* last[] = {"Launcher", "--frames"};
  EXPECT_EQ(qrb::ParseFrameLimit("600", args, 3), 600u);  // the environment wins
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, args, 3), 12u);
  EXPECT_EQ(qrb::ParseFrameLimit("", args, 3), 12u);
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, bad, 3), 0u);
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, last, 2), 0u);
  EXPECT_EQ(qrb::ParseFrameLimit("-5", args, 3), 0u);
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, args, 1), 0u);
}

TEST(FrameLimit, EntryPointsMakeAndReleaseTheBehaviour) {
  ORV::IBehaviourBase* behaviour = nullptr;
  ASSERT_TRUE(CreateInterface(&behaviour, ORV::IAllocator::Instance()));
  ASSERT_NE(behaviour, nullptr);
  EXPECT_TRUE(behaviour->IsEnabled());
  EXPECT_EQ(behaviour->GetAllocator(), ORV::IAllocator::Instance());
  ORV::IBehaviourBase* kept = behaviour;
  kept->AddRef();
  DestroyInterface(&behaviour);  // drops one of the two references
  EXPECT_EQ(behaviour, nullptr);
  EXPECT_EQ(kept->GetRefCounter(), 1);
  DestroyInterface(&kept);
}

// Four frames in parallel mode on the platform's recording device, then the
// behaviour's close ends the engine's loop.
TEST(FrameLimit, ClosesTheEngineWindowAfterTheLimit) {
  setenv("PL_GFX_BACKEND", "recording", 1);
  ORV::CEngine::ResetCallbacks();
  {
    ORV::CEngine engine;
    ORV::SEngineParams params;
    std::memset(&params, 0, sizeof params);
    params.width = 32;
    params.height = 32;
    ASSERT_EQ(engine.Initialize(&params), ORV::eEngineResult_Success);
    ASSERT_EQ(engine.InitRenderDevice(&params), ORV::eEngineResult_Success);
    auto* behaviour = ORV::GMemNew<qrb::CFrameCountBehaviour>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                              ORV::IAllocator::Instance(), 4u);
    behaviour->SetEngine(&engine);
    ORV::CEntity* entity = ORV::CEntityManager::Create();
    ORV::CAIBase* ai = ORV::CAIManager::Create();
    engine.GetEntityManager().Add(entity);
    engine.GetEntityManager().GetAIManager().Add(ai);
    ai->SetBehaviour(behaviour);
    entity->SetAI(ai);
    entity->Release();
    ai->Release();
    engine.SetMultiThreadStatus(ORV::eEngineMultiThread_Parallel);
    EXPECT_EQ(engine.Run(), ORV::eEngineResult_Success);
    EXPECT_TRUE(behaviour->HasAskedToClose());
    // The close is taken at the next message pump: at most one more frame.
    EXPECT_GE(behaviour->GetFrames(), 4u);
    EXPECT_LE(behaviour->GetFrames(), 5u);
    engine.Terminate();
    behaviour->Release();
  }
  ORV::CEngine::ResetCallbacks();
  unsetenv("PL_GFX_BACKEND");
}

}  // namespace
