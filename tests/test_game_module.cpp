// The game module as the engine loads it: by name from a folder, through
// the behaviours manager, which binds the two entry points and asks for the
// behaviour object. A library without them is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/runtime/BehavioursManager.h"
#include "orv/Memory.h"
#include "pl/module.h"

namespace {

std::string ModuleFolder() {
  const char* bin = std::getenv("ORV_TEST_BIN");
  return bin ? std::string(bin) + "/" : std::string();
}

class GameModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ModuleFolder().empty()) << "ORV_TEST_BIN is set by CTest";
    manager.SetManagerAllocator(ORV::IAllocator::Instance());
    manager.SetWorkingDirectory(ORV::TString<char>(ModuleFolder().c_str()));
  }
  void TearDown() override { manager.RemoveAll(); }
  ORV::CBehavioursManager manager;
};

TEST_F(GameModule, LoadsByNameAndHandsOutItsBehaviour) {
  ORV::TString<char> name("qrb2009");
  ORV::CBehaviour* record = manager.LoadBehaviour(name);
  ASSERT_NE(record, nullptr) << pl::ModuleLastError();
  ORV::IBehaviourBase* behaviour = record->GetInterface();
  ASSERT_NE(behaviour, nullptr);
  EXPECT_TRUE(behaviour->IsEnabled());
  EXPECT_EQ(behaviour->GetAllocator(), ORV::IAllocator::Instance());
  void* tool = nullptr;
  EXPECT_EQ(behaviour->GetInterface("GetToolInterface", &tool), 1);
  EXPECT_NE(tool, nullptr);
  record->Release();
}

TEST_F(GameModule, ALibraryWithoutTheEntryPointsIsNoBehaviour) {
  for (const char* other : {"Setupbox", "Devprobe", "Engine"}) {
    ORV::TString<char> name(other);
    EXPECT_EQ(manager.LoadBehaviour(name), nullptr) << other;
  }
  EXPECT_EQ(manager.GetSize(), 0u);
}

}  // namespace
