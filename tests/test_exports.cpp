// What the deliverables export: the engine library's C entry points and
// marked C++ entry points are there, its unmarked internals are not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pl/module.h"

namespace {

std::string TestBin() {
  const char* bin = std::getenv("ORV_TEST_BIN");
  return bin ? bin : "";
}

TEST(EngineExports, CEntryPointsAndMarkedFunctionsOnly) {
  const std::string bin = TestBin();
  ASSERT_FALSE(bin.empty()) << "ORV_TEST_BIN is set by CTest";
  pl::Module* engine = pl::ModuleLoad((bin + "/libEngine.so").c_str());
  ASSERT_NE(engine, nullptr) << pl::ModuleLastError();
  for (const char* name : {"LegacyCOrvMAlloc", "LegacyCOrvCAlloc", "LegacyCOrvReAlloc", "LegacyCOrvFree", "GEndianSwap"})
    EXPECT_NE(pl::ModuleSymbol(engine, name), nullptr) << name;
  // Marked C++ entry points are there; the allocator's creation steps are not.
  EXPECT_NE(pl::ModuleSymbol(engine, "_ZN3ORV10IAllocator8InstanceEv"), nullptr);
  EXPECT_EQ(pl::ModuleSymbol(engine, "_ZN3ORV17AllocatorCreation6CreateERNS0_5StateE"), nullptr);
  EXPECT_EQ(pl::ModuleSymbol(engine, "_ZN3ORV17AllocatorCreation12ProcessStateEv"), nullptr);
}

}  // namespace
