// Finding programs on the search path and starting them without a shell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pl/process.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch folder named after the process id and is free to replace PATH, because
// SetUp saves the variable and TearDown puts it back before deleting the folder. The search test
// points PATH at that folder. The start test runs a real script there and learns what it was given
// from a file the script writes beside itself.
class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PATH");
    savedPath = p ? p : "";
    root = fs::temp_directory_path() / ("pl_process_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "empty");
    std::ofstream(root / "bin" / "notexec") << "#!/bin/sh\n";
    // Each argument is written with a bar after it, so the argument boundaries show. The rename
    // comes last, so the waiting test never sees a half-written tool.out.
    std::ofstream(root / "bin" / "tool") << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n";
    fs::permissions(root / "bin" / "tool", fs::perms::owner_all);
    fs::create_directories(root / "bin" / "folder");
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    fs::remove_all(root);
  }
  std::string savedPath;
  fs::path root;
};

TEST_F(Process, FindsOnlyExecutableFilesOnThePath) {
  // The empty folder comes first, so a search that stopped at the first entry would miss tool.
  setenv("PATH", (root / "empty").string().append(":").append((root / "bin").string()).c_str(), 1);
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"tool", true}, {"notexec", false}, {"folder", false}, {"absent", false},
               {"bin/tool", false}, {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(pl::FindProgramOnPath(c.name), c.found ? (root / "bin" / c.name).string() : std::string()) << c.name;
}

TEST_F(Process, StartsWithTheArgumentsAsGiven) {
  // Shell characters in an argument stay text: nothing reads them as a command.
  ASSERT_TRUE(pl::StartProgram((root / "bin" / "tool").string(), {"a b", "$(touch x);"}));
  const fs::path out = root / "bin" / "tool.out";
  // The test polls for the script's output file, giving up after ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Splitting at the space would have given "a|b|" instead.
  EXPECT_EQ(text, "a b|$(touch x);|");
  EXPECT_FALSE(pl::StartProgram((root / "bin" / "absent").string(), {}));
  EXPECT_FALSE(pl::StartProgram("", {}));
}

}  // namespace
