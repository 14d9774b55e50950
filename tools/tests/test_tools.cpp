// The data tools as a user runs them. A failed write is made real, without
// privileges, by a file-size limit on the tool's process (RLIMIT_FSIZE):
// every write past it fails as on a full disk. The tool must then say so
// with a non-zero exit code and leave the file that was there whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int exitCode;        // -1 when the tool died of a signal
  std::string output;  // standard output and error
};

// Runs the tool with the arguments; limit > 0 caps the size of any file it
// writes.
ToolRun RunTool(const std::vector<std::string>& args, rlim_t limit = 0) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-2, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (limit) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      rlimit r;
      getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = limit;
      setrlimit(RLIMIT_FSIZE, &r);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ToolRun run{-2, ""};
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orv_tools_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string At(const std::string& rel) const { return m_root + "/" + rel; }
  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(At(rel)).parent_path());
    std::ofstream(At(rel), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(At(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Bytes that do not compress: the written files outgrow the size limit.
  static std::string Noise(size_t n) {
    std::string s(n, 0);
    uint32_t x = 12345;
    for (char& c : s) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 16);
    }
    return s;
  }
  // Names in the folder of rel (scratch files left behind show here).
  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(At(folder))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string m_root;
};

// Each writer, run with a file-size limit below its output over a file that
// exists: non-zero exit, the old file whole, no scratch file left.
TEST_F(Tools, FailedWritesKeepTheOldFileAndFail) {
  Write("src/Data/a.bin", Noise(64 << 10));
  Write("page.mws", [] {
    std::ifstream in(MOVIE_SOURCE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }());
  std::string xml = "<root>";
  for (int i = 0; i < 2000; ++i) xml += "<item id=\"" + std::to_string(i) + "\">text</item>";
  Write("doc.xml", xml + "</root>");
  ASSERT_EQ(RunTool({TOOL_MIX, "pack", "--store", At("src"), "Data", At("good.mix")}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    std::string target;  // relative to the scratch folder
  } cases[] = {
      {{TOOL_MIX, "pack", "--store", At("src"), "Data", At("out/old.mix")}, "out/old.mix"},
      {{TOOL_MIX, "extract", At("good.mix"), At("out")}, "out/Data/a.bin"},
      {{TOOL_PAK, "pack", At("src"), "Data", At("out/old.pak")}, "out/old.pak"},
      {{TOOL_ADJBUILD, "--grid", "40", "40", "1", At("out/old.adj")}, "out/old.adj"},
      {{TOOL_XML2BML, At("doc.xml")}, "doc.bml"},
      {{TOOL_MWFBUILD, At("page.mws"), At("out/old.mwf")}, "out/old.mwf"},
  };
  for (const Case& c : cases) {
    fs::remove_all(At("out"));
    Write(c.target, "the old contents");
    const std::vector<std::string> before = Listing(fs::path(c.target).parent_path().string());
    ToolRun run = RunTool(c.args, 8);
    EXPECT_GT(run.exitCode, 0) << c.args[0] << " " << c.args[1] << "\n" << run.output;
    EXPECT_EQ(Read(c.target), "the old contents") << c.args[0] << " " << c.args[1];
    EXPECT_EQ(Listing(fs::path(c.target).parent_path().string()), before) << c.args[0] << " " << c.args[1];
    // And without the limit the same command succeeds.
    run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args[0] << " " << c.args[1] << "\n" << run.output;
    EXPECT_NE(Read(c.target), "the old contents") << c.args[0] << " " << c.args[1];
  }
}

// Bad input is refused with a message and exit code 1 (2 for usage), never
// an abort or a misleading message.
TEST_F(Tools, BadInputIsReportedNotAborted) {
  fs::create_directories(At("folder"));
  Write("src/Data/Tracks/t.txt", "track");
  Write("src/Data/Sub/big.ext", "sub");
  Write("mesh.txt", "format 21 junk\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{TOOL_MIX, "list", At("folder")}, 1, "not a regular file"},
      {{TOOL_MIX, "extract", At("folder"), At("out")}, 1, "not a regular file"},
      {{TOOL_PAK, "list", At("folder")}, 1, "not a regular file"},
      {{TOOL_MIX, "pack", At("src/Data/Tracks"), "..", At("up.mix")}, 1, "..\\Sub\\big.ext"},
      {{TOOL_XML2BML, At("missing.xml")}, 1, "no such file"},
      {{TOOL_XML2BML, "-x", At("missing.xml")}, 2, "unknown option -x"},
      {{TOOL_ADJBUILD, At("folder"), At("out.adj")}, 1, "not a regular file"},
      {{TOOL_ADJBUILD, At("mesh.txt"), At("out.adj")}, 1, "line 1: unexpected \"junk\""},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args[1] << "\n" << run.output;
  }
  EXPECT_FALSE(fs::exists(At("up.mix")));
  EXPECT_FALSE(fs::exists(At("out.adj")));
}

TEST_F(Tools, SoundpackWritesTheSoundFilesAndRefusesBadLines) {
  Write("music.txt",
        "# a comment\nalbum Menu 0.9\nsong menu_a 440 0.1 0.02 Menu theme\n"
        "pack Sfx\nwave Click 880 0.05 2 1.0 2d\njukebox JukeBox\npreset Music\\Menu.alb Menu 1 2 false 0\n");
  ToolRun run = RunTool({TOOL_SOUNDPACK, At("music.txt"), m_root});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* file : {"Menu.alb", "Menu.xwb", "Menu.xsb", "Sfx.xml", "Sfx.xwb", "Sfx.xsb", "JukeBox.xml"})
    EXPECT_TRUE(fs::exists(At(file))) << file;
  EXPECT_NE(Read("Menu.alb").find("szFile menu_a.wav"), std::string::npos);
  EXPECT_NE(Read("JukeBox.xml").find("<Usage>Menu</Usage>"), std::string::npos);

  const struct {
    const char* source;
    const char* says;
  } bad[] = {
      {"song lost 440 1 0.02 T\n", "song outside its album"},
      {"album A 1\nsong s 440 0 0.02 T\n", ":2: song <name>"},
      {"pack P\nwave w 440 1 2 1.0 4d\n", ":2: wave <name>"},
      {"jukebox J\npreset a.alb Menu 1 2 maybe 0\n", ":2: preset <album>"},
      {"tempo 120\n", ":1: unknown line: tempo"},
  };
  for (const auto& b : bad) {
    Write("bad.txt", b.source);
    ToolRun r = RunTool({TOOL_SOUNDPACK, At("bad.txt"), m_root});
    EXPECT_EQ(r.exitCode, 1) << b.source;
    EXPECT_NE(r.output.find(b.says), std::string::npos) << b.source << "\n" << r.output;
  }
}

}  // namespace
