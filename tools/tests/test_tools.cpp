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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pl/gfx/image.h"
#include "pl/video/video.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int exitCode;        // -1 when the tool died of a signal
  std::string output;  // standard output and error
};

// Runs the tool with the arguments; limit > 0 caps the size of any file it
// writes.
// cwd, when given, is the folder the tool runs in.
// noLeakCheck runs it without the leak checker (the pipeview race runs).
ToolRun RunTool(const std::vector<std::string>& args, rlim_t limit = 0, const std::string& cwd = "",
                bool noLeakCheck = false) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-2, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (noLeakCheck) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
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

// A bike of a racesim frame, as racesim prints it after the picture.
struct RaceBike {
  int index = -1;
  std::string livery;
  float body[2], ground[2], shadow[2], patch[2][2];
  float distance;
  int lod, alpha;
  float steer, rims[2], moved;
};

std::vector<RaceBike> ReadRaceBikes(const std::string& output) {
  std::vector<RaceBike> bikes;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    RaceBike b;
    char livery[64] = {};
    if (std::sscanf(line.c_str(),
                    "bike %d: livery %63[^,], body at %f %f, ground at %f %f, shadow at %f %f, patches at %f %f / %f %f, "
                    "%f m away, lod %d, alpha %d, steer %f, rims %f %f, moved %f m",
                    &b.index, livery, &b.body[0], &b.body[1], &b.ground[0], &b.ground[1], &b.shadow[0], &b.shadow[1],
                    &b.patch[0][0], &b.patch[0][1], &b.patch[1][0], &b.patch[1][1], &b.distance, &b.lod, &b.alpha,
                    &b.steer, &b.rims[0], &b.rims[1], &b.moved) == 19) {
      b.livery = livery;
      bikes.push_back(b);
    }
  }
  return bikes;
}

// The base colour of each livery picture the sample bikes' texture list
// paints ("texture <name> <w> <h> <AARRGGBB>").
std::map<std::string, uint32_t> LiveryColours() {
  std::map<std::string, uint32_t> colours;
  std::ifstream in(BIKE_TEXTURES_SOURCE);
  for (std::string line; std::getline(in, line);) {
    char name[64];
    unsigned w, h, colour;
    if (std::sscanf(line.c_str(), "texture %63s %u %u %x", name, &w, &h, &colour) == 4) colours[name] = colour;
  }
  return colours;
}

// Hue in degrees and saturation (0-1) of an A8R8G8B8 pixel: light and
// fog change a paint's brightness, hardly its hue.
void HueSaturation(uint32_t p, float* hue, float* saturation) {
  const float r = float((p >> 16) & 0xFFu), g = float((p >> 8) & 0xFFu), b = float(p & 0xFFu);
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  *saturation = hi > 0.0f ? d / hi : 0.0f;
  float h = 0.0f;
  if (d > 0.0f) h = hi == r ? std::fmod((g - b) / d + 6.0f, 6.0f) : hi == g ? (b - r) / d + 2.0f : (r - g) / d + 4.0f;
  *hue = h * 60.0f;
}

int Luminance(uint32_t p) {
  return static_cast<int>((3 * ((p >> 16) & 0xFFu) + 6 * ((p >> 8) & 0xFFu) + (p & 0xFFu)) / 10);
}

// Whether the pixel is the colour but for a little: the race pipeline's fog
// and bloom tint what the track draws.
bool NearColour(uint32_t pixel, uint32_t colour, int tolerance = 12) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((pixel >> shift) & 0xFFu), b = static_cast<int>((colour >> shift) & 0xFFu);
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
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
  // A file of the source tree, whole.
  static std::string SourceFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A PNG the tools wrote, as A8R8G8B8.
  bool ReadPicture(const std::string& rel, pl::gfx::Image* argb) const {
    const std::string png = Read(rel);
    pl::gfx::Image image;
    pl::gfx::ImageInfo info{};
    return !pl::gfx::Failed(pl::gfx::ReadImage(png.data(), png.size(), &image, &info)) &&
           !pl::gfx::Failed(pl::gfx::ConvertImage(image, pl::gfx::Format::A8R8G8B8, argb));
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

  // A race-mode scene for pipeview in the scratch folder ("lot.scn"): the
  // race pipeline, the project's effects, an environment with a
  // blue background (near plane 0.5, far 300) and a PVS world of an 80 m
  // square of ground in the material given, with the extra lines (camera,
  // lights, objects).
  void WriteRaceLot(const std::string& groundMaterial, const std::string& extra) {
    for (const auto& e : fs::directory_iterator(SHADERS_SOURCE))
      if (e.path().extension() == ".FXOBJ")
        Write("Media/Shaders/" + e.path().filename().string(), SourceFile(e.path().string().c_str()));
    Write("Data/RacePipeline.xml", SourceFile(RACE_PIPELINE_SOURCE));
    Write("lot_env.xml",
          "<SceneEnvSettings><m_sCamera fNearPlane=\"0.5\" fFarPlane=\"300\"/>"
          "<m_sSky BackgroundColorViewport=\"30,60,150,255\"/></SceneEnvSettings>");
    Write("lot.txt", "world pvs Lot\nmesh groundmesh triangles\nv -40 0 -40\nv 40 0 -40\nv 40 0 40\nv -40 0 40\n"
                     "i 0 2 1\ni 0 3 2\nend\nmaterial groundmesh " +
                         groundMaterial + "\nobject ground groundmesh 0 0 0\nprop ground ORV_Category Static\n" + extra +
                         "grid -50 50 100 100\nsector -50 50 100 100 1\nset 0 0 all\n");
    Write("lot.scn",
          "[SceneDatabase]\nRenderPipeFile = [GamePath]\\Data\\RacePipeline.xml\nEnvFile = lot_env.xml\n"
          "ScnFile0 = lot.bin\n");
    ASSERT_EQ(RunTool({TOOL_XML2BML, "Data/RacePipeline.xml"}, 0, m_root).exitCode, 0);
    ASSERT_EQ(RunTool({TOOL_XML2BML, "lot_env.xml"}, 0, m_root).exitCode, 0);
    const ToolRun built = RunTool({TOOL_SCENEBUILD, "lot.txt", "lot"}, 0, m_root);
    ASSERT_EQ(built.exitCode, 0) << built.output;
  }
  // The race world of type 0 over "lot.scn", drawn for three frames with
  // the options given, read back into argb; the test is skipped without
  // headless OpenGL (callers return when IsSkipped() or HasFailure()).
  void RunPipeviewRace(std::vector<std::string> options, pl::gfx::Image* argb) {
    std::vector<std::string> args = {TOOL_PIPEVIEW, "--race", "0", "--frames", "3"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"lot.scn", "lot.png"});
    const ToolRun view = RunTool(args, 0, m_root, true);
    if (view.exitCode != 0 && view.output.find("no engine device") != std::string::npos)
      GTEST_SKIP() << "no headless OpenGL: " << view.output;
    ASSERT_EQ(view.exitCode, 0) << view.output;
    ASSERT_TRUE(ReadPicture("lot.png", argb));
  }
  // A frame of racesim's four-bike race on the test ring (320 x 180, the
  // options given: slot, camera, time, ...): its output, its bikes and its
  // picture. The test is skipped without headless OpenGL (callers return
  // when IsSkipped() or HasFailure()).
  struct RaceFrame {
    ToolRun run;
    std::vector<RaceBike> bikes;
    pl::gfx::Image picture;
  };
  void RaceFourBikes(const std::string& png, const std::vector<std::string>& options, RaceFrame* frame) {
    std::vector<std::string> args = {TOOL_RACESIM, "--riders", "3", "--laps", "1", "--render", At(png), "--size", "320x180"};
    args.insert(args.end(), options.begin(), options.end());
    frame->run = RunTool(args, 0, GAME_FOLDER);
    if (frame->run.exitCode != 0 && frame->run.output.find("no engine device") != std::string::npos)
      GTEST_SKIP() << "no headless OpenGL: " << frame->run.output;
    ASSERT_EQ(frame->run.exitCode, 0) << frame->run.output;
    frame->bikes = ReadRaceBikes(frame->run.output);
    ASSERT_EQ(frame->bikes.size(), 4u) << frame->run.output;
    ASSERT_TRUE(ReadPicture(png, &frame->picture));
  }
  static uint32_t PixelOf(const pl::gfx::Image& argb, unsigned x, unsigned y) {
    uint32_t v;
    std::memcpy(&v, argb.surfaces[0].data.data() + size_t(y) * argb.surfaces[0].pitch + x * 4, 4);
    return v;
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
  Write("bank.txt", "settings Game.xgs\nbank Sfx\ntone Beep 440 1 2\nsavewav Beep beep.wav\n");
  Write("pack.txt", "pack Pack\nwave Hum 220 1 0 1 2d\n");
  Write("words.txt", "TITLE: Title\n");
  Write("room.txt", "world generic Room\nmesh crate box 2 2 2\nmaterial crate FF20C040\nobject box crate 0 0 10\n");
  ASSERT_EQ(RunTool({TOOL_SCENEBUILD, At("room.txt"), At("room")}).exitCode, 0);
  ASSERT_EQ(RunTool({TOOL_MWFBUILD, At("page.mws"), At("page.mwf")}).exitCode, 0);
  Write("track/TestRing.trk", SourceFile(TRACK_SOURCE));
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
      {{TOOL_ZTDBUILD, At("out/old.ztd"), At("words.txt")}, "out/old.ztd"},
      {{TOOL_XACTBUILD, At("bank.txt"), At("out")}, "out/Sfx.xsb"},
      {{TOOL_SOUNDPACK, At("pack.txt"), At("out")}, "out/Pack.xwb"},
      {{TOOL_GFXBUILD, At("out"), "old", "pic=solid:64x64:FF00FF00"}, "out/old.res"},
      {{TOOL_SCENEBUILD, At("room.txt"), At("out/old")}, "out/old.bin"},
      {{TOOL_IMGBUILD, At("room"), At("out/old")}, "out/old.res"},
      {{TOOL_MENUVIEW, "--recording", "--size", "64x36", At("page.mwf"), At("out/old.png")}, "out/old.png"},
      {{TOOL_TRACKBUILD, At("track/TestRing.trk"), At("out")}, "out/TestRing.spl"},
      {{TOOL_MAPBUILD, GAME_FOLDER "/Tracks/TestRing.spl", At("out/old.map"), At("out/old.png")}, "out/old.map"},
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
  Write("wavdir.txt", "bank B\nwav W folder\n");
  Write("huge.txt", "bank B\ntone T 440 1e300 1\n");
  Write("negative.txt", "bank B\ntone T 440 -2 1\n");
  Write("nan.txt", "bank B\ntone T nan 1 1\n");
  Write("wrap.mws", "stage 4294967296 720\n");
  Write("wrap2.mws", "slots -18446744073709551615\n");
  // A movie cut inside its records.
  Write("page.mws", SourceFile(MOVIE_SOURCE));
  ASSERT_EQ(RunTool({TOOL_MWFBUILD, At("page.mws"), At("page.mwf")}).exitCode, 0);
  const std::string movie = Read("page.mwf");
  Write("cut.mwf", movie.substr(0, movie.size() * 2 / 3));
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
      {{TOOL_GFXBUILD, At("folder"), "lib", "pic=solid:0x4:FF000000"}, 1, "solid:<W>x<H>:<AARRGGBB> expected"},
      {{TOOL_GFXBUILD, At("folder"), "lib", "pic=" + At("mesh.txt")}, 1, "cannot read the picture"},
      {{TOOL_GFXBUILD, At("folder"), "lib", "--page", "64", "big=solid:65x2:FF000000"}, 1, "larger than a page"},
      {{TOOL_MENUVIEW, "--recording", At("missing.mwf"), At("out.png")}, 1, "cannot open"},
      {{TOOL_MENUVIEW, "--size", "0x5", At("missing.mwf"), At("out.png")}, 2, "--size WxH"},
      {{TOOL_MOVIEWRITER, At("missing.txt"), At("out.wmv")}, 1, "cannot read"},
      {{TOOL_MOVIEWRITER, At("mesh.txt"), At("out.wmv")}, 1, "line 1: unknown setting \"format\""},
      {{TOOL_MOVIEWRITER, At("mesh.txt")}, 2, "usage: moviewriter"},
      // A folder is no source, never an empty one nor an abort.
      {{TOOL_MOVIEWRITER, At("folder"), At("out.wmv")}, 1, "not a regular file"},
      {{TOOL_GFXBUILD, At("folder"), "lib", "pic=" + At("folder")}, 1, "not a regular file"},
      {{TOOL_XACTBUILD, At("folder"), At("folder")}, 1, "not a regular file"},
      {{TOOL_XACTBUILD, At("wavdir.txt"), At("folder")}, 1, "not a regular file"},
      {{TOOL_SOUNDPACK, At("folder"), At("folder")}, 1, "not a regular file"},
      {{TOOL_MWFBUILD, At("folder"), At("out.mwf")}, 1, "not a regular file"},
      {{TOOL_ZTDBUILD, At("out.ztd"), At("folder")}, 1, "not a regular file"},
      {{TOOL_TRACKBUILD, At("folder"), At("folder")}, 1, "not a regular file"},
      // Numbers out of their range or not numbers at all.
      {{TOOL_XACTBUILD, At("huge.txt"), At("folder")}, 1, "tone <name>"},
      {{TOOL_XACTBUILD, At("negative.txt"), At("folder")}, 1, "tone <name>"},
      {{TOOL_XACTBUILD, At("nan.txt"), At("folder")}, 1, "tone <name>"},
      {{TOOL_MAPBUILD, At("mesh.txt"), At("out.map"), At("out.png"), "--width", "1e30"}, 1, "--width"},
      {{TOOL_MAPBUILD, At("mesh.txt"), At("out.map"), At("out.png"), "--width", "nan"}, 1, "--width"},
      {{TOOL_MAPBUILD, At("mesh.txt"), At("out.map"), At("out.png"), "--size", "99999999999"}, 1, "--size"},
      {{TOOL_MWFBUILD, At("wrap.mws"), At("out.mwf")}, 1, "bad number '4294967296'"},
      {{TOOL_MWFBUILD, At("wrap2.mws"), At("out.mwf")}, 1, "bad slot count"},
      {{TOOL_MENUVIEW, "--frames", "-1", At("missing.mwf"), At("out.png")}, 2, "--frames"},
      {{TOOL_MENUVIEW, "--recording", At("cut.mwf"), At("out.png")}, 1, "cut short or damaged"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args[1] << "\n" << run.output;
  }
  EXPECT_FALSE(fs::exists(At("up.mix")));
  EXPECT_FALSE(fs::exists(At("out.adj")));
  EXPECT_FALSE(fs::exists(At("out.wmv")));
  EXPECT_FALSE(fs::exists(At("out.mwf")));
  EXPECT_FALSE(fs::exists(At("out.ztd")));
  EXPECT_FALSE(fs::exists(At("out.png")));
  EXPECT_EQ(Listing("folder"), std::vector<std::string>{});
}

// A movie written from a description opens and holds its pictures; a
// description the writer refuses leaves the movie that was there.
TEST_F(Tools, MoviewriterWritesMoviesAndKeepsTheOldOneOnFailure) {
  Write("intro.txt", "size 32 16\nrate 10\nframes 3\npattern numbers\ntone 300\n");
  ToolRun run = RunTool({TOOL_MOVIEWRITER, At("intro.txt"), At("intro.wmv")});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string movie = Read("intro.wmv");
  auto decoder = pl::video::Layer().Open(pl::video::MemorySource(std::vector<uint8_t>(movie.begin(), movie.end())),
                                         true, nullptr);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(32u, decoder->Info().width);
  EXPECT_TRUE(decoder->Info().hasAudio);
  Write("odd.txt", "size 33 16\n");
  run = RunTool({TOOL_MOVIEWRITER, At("odd.txt"), At("intro.wmv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("even"), std::string::npos) << run.output;
  EXPECT_EQ(movie, Read("intro.wmv"));
  EXPECT_EQ(std::vector<std::string>({"intro.txt", "intro.wmv", "odd.txt"}), Listing("."));
}

// The start-up's logo movies, as the build made them: each shows its
// label's logo (a dark ground, its emblem in the label's colour and its
// name in white), not a test pattern.
TEST_F(Tools, TheStartUpLogoMoviesShowTheirLogos) {
  struct Logo {
    const char* name;
    bool (*emblem)(int r, int g, int b);
  };
  const Logo logos[] = {
      {"Tavrigo", [](int r, int g, int b) { return r > 150 && g < 70 && b < 70; }},
      {"Quorvanti", [](int r, int g, int b) { return b > 150 && r < 90 && g > 90 && g < 170; }},
  };
  for (const Logo& logo : logos) {
    SCOPED_TRACE(logo.name);
    std::ifstream in(std::string(GAME_FOLDER) + "/movies/PC_ORV/PAL/" + logo.name + ".wmv", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto decoder = pl::video::Layer().Open(pl::video::MemorySource(std::move(bytes)), false, nullptr);
    ASSERT_NE(decoder, nullptr);
    // Big enough to fill the screen without turning to blocks.
    EXPECT_GE(decoder->Info().width, 640u);
    pl::video::Picture picture;
    pl::video::Sound sound;
    ASSERT_EQ(decoder->Next(&picture, &sound), pl::video::Step::Picture);
    size_t dark = 0, emblem = 0, white = 0;
    const size_t pixels = size_t(picture.width) * picture.height;
    for (size_t i = 0; i < pixels; ++i) {
      const int b = picture.pixels[i * 4], g = picture.pixels[i * 4 + 1], r = picture.pixels[i * 4 + 2];
      dark += r < 60 && g < 60 && b < 60;
      emblem += logo.emblem(r, g, b);
      white += r > 220 && g > 220 && b > 220;
    }
    EXPECT_GT(dark, pixels * 7 / 10) << "the ground is not dark";
    EXPECT_GT(emblem, pixels / 50) << "no emblem in the label's colour";
    EXPECT_GT(white, pixels / 200) << "no name in white";
    EXPECT_LT(white, pixels / 10) << "white is the name's, not the ground's";
  }
}

// scenebuild writes a world pair from a description; sceneview loads it,
// draws it for a few frames and writes a picture of the asked size.
TEST_F(Tools, ScenebuildWritesAPairThatSceneviewShows) {
  Write("room.txt",
        "world generic Room\nmesh crate box 2 2 2\nmaterial crate FF20C040\nobject box crate 0 0 10\n"
        "light directional sun FFFFFFFF 0 10 -2 0 0 10\ncamera eye 0 0 0 0 0 10\n");
  Write("broken.txt", "world generic Room\nobject crate nothing 0 0 10\n");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{TOOL_SCENEBUILD, At("room.txt")}, 2, "usage"},
      {{TOOL_SCENEBUILD, At("missing.txt"), At("out")}, 1, "cannot read"},
      {{TOOL_SCENEBUILD, At("broken.txt"), At("out")}, 1, "line 2: no mesh named \"nothing\""},
      {{TOOL_SCENEBUILD, At("room.txt"), At("nofolder/out")}, 1, "cannot write"},
      {{TOOL_SCENEVIEW, "--recording", At("missing"), At("out.png")}, 1, "cannot open"},
      {{TOOL_SCENEVIEW, "--size", "0x5", At("room"), At("out.png")}, 2, "--size WxH"},
  };
  for (const auto& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args[1] << "\n" << run.output;
  }
  ASSERT_EQ(RunTool({TOOL_SCENEBUILD, At("room.txt"), At("room")}).exitCode, 0);
  EXPECT_TRUE(fs::exists(At("room.bin")));
  EXPECT_TRUE(fs::exists(At("room.res")));
  const ToolRun view = RunTool({TOOL_SCENEVIEW, "--recording", "--size", "48x32", "--frames", "3", At("room"), At("room.png")});
  ASSERT_EQ(view.exitCode, 0) << view.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("room.png", &argb));
  EXPECT_EQ(argb.surfaces[0].width, 48u);
  EXPECT_EQ(argb.surfaces[0].height, 32u);
}

// mwfbuild and scenebuild take several pairs in one run (the build's
// batches): each output is what a run of its own writes, whatever was built
// before it in the run; a bad source in the middle fails the run and keeps
// its old output, the pairs after it are still written.
TEST_F(Tools, BatchRunsWriteWhatSingleRunsWrite) {
  Write("page.mws", SourceFile(MOVIE_SOURCE));
  Write("drawing.mws", SourceFile(DRAWING_SOURCE));
  Write("text_page.mws", SourceFile(TEXT_PAGE_SOURCE));
  Write("bad.mws", "stage 4294967296 720\n");
  // Worlds that share names (a mesh, a material, a texture) and differ in
  // their contents: what one leaves in the run must not reach the next.
  Write("room.txt", "world generic Room\nmesh crate box 2 2 2\nmaterial crate FF20C040\nobject box crate 0 0 10\n"
                    "light directional sun FFFFFFFF 0 10 -2 0 0 10\ncamera eye 0 0 0 0 0 10\n");
  Write("hall.txt", "world generic Hall\nmesh crate box 6 1 3\nmaterial crate FF4060A0\nobject box crate 0 0 20\n"
                    "object second crate 3 0 20\ncamera eye 0 0 0 0 0 10\n");
  Write("broken.txt", "world generic Room\nobject crate nothing 0 0 10\n");
  Write("pics.txt", "world generic Pics\ntexture glove 16 16 FF202026\npaint glove rect 0 0 1 0.25 FFC8281E\n"
                    "texture visor 8 8 FF303060\n");
  Write("pics2.txt", "world generic Pics2\ntexture glove 8 8 FF1E9646\npaint glove rect 0 0.5 1 1 FFE6E6EA\n");
  struct Case {
    std::string tool;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> good;  // source, output stem
    std::string bad;                                        // a source that fails
    std::vector<std::string> extensions;
  } cases[] = {
      {TOOL_MWFBUILD, {}, {{"page.mws", "page"}, {"drawing.mws", "drawing"}, {"text_page.mws", "text"}}, "bad.mws", {".mwf"}},
      {TOOL_SCENEBUILD, {}, {{"room.txt", "room"}, {"hall.txt", "hall"}, {"room.txt", "room2"}}, "broken.txt",
       {".bin", ".res"}},
      {TOOL_SCENEBUILD, {"--textures"}, {{"pics.txt", "pics"}, {"pics2.txt", "pics2"}, {"pics.txt", "pics3"}}, "broken.txt",
       {".bin", ".res"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(At("single"));
    fs::remove_all(At("batch"));
    fs::create_directories(At("single"));
    fs::create_directories(At("batch"));
    std::vector<std::string> batch = {c.tool};
    batch.insert(batch.end(), c.options.begin(), c.options.end());
    for (const auto& [source, stem] : c.good) {
      std::vector<std::string> single = {c.tool};
      single.insert(single.end(), c.options.begin(), c.options.end());
      const std::string out = c.extensions.size() == 1 ? stem + c.extensions[0] : stem;
      single.insert(single.end(), {At(source), At("single/" + out)});
      const ToolRun run = RunTool(single);
      ASSERT_EQ(run.exitCode, 0) << c.tool << " " << source << "\n" << run.output;
      batch.insert(batch.end(), {At(source), At("batch/" + out)});
    }
    ToolRun run = RunTool(batch);
    ASSERT_EQ(run.exitCode, 0) << c.tool << "\n" << run.output;
    for (const auto& [source, stem] : c.good)
      for (const std::string& ext : c.extensions) {
        ASSERT_TRUE(fs::exists(At("batch/" + stem + ext))) << stem + ext;
        EXPECT_EQ(Read("batch/" + stem + ext), Read("single/" + stem + ext)) << c.tool << " " << stem + ext;
      }

    // The bad source second: the run fails, names it, keeps its old output
    // and still writes the pair after it.
    fs::remove_all(At("batch"));
    fs::create_directories(At("batch"));
    for (const std::string& ext : c.extensions) Write("batch/old" + ext, "the old contents");
    const std::string oldOut = c.extensions.size() == 1 ? "old" + c.extensions[0] : "old";
    const auto& [firstSource, firstStem] = c.good[0];
    const auto& [lastSource, lastStem] = c.good.back();
    const std::string first = c.extensions.size() == 1 ? firstStem + c.extensions[0] : firstStem;
    const std::string last = c.extensions.size() == 1 ? lastStem + c.extensions[0] : lastStem;
    std::vector<std::string> failing = {c.tool};
    failing.insert(failing.end(), c.options.begin(), c.options.end());
    failing.insert(failing.end(), {At(firstSource), At("batch/" + first), At(c.bad), At("batch/" + oldOut),
                                   At(lastSource), At("batch/" + last)});
    run = RunTool(failing);
    EXPECT_EQ(run.exitCode, 1) << c.tool << "\n" << run.output;
    EXPECT_NE(run.output.find(c.bad), std::string::npos) << c.tool << "\n" << run.output;
    for (const std::string& ext : c.extensions) {
      EXPECT_EQ(Read("batch/old" + ext), "the old contents") << c.tool << " " << ext;
      EXPECT_EQ(Read("batch/" + firstStem + ext), Read("single/" + firstStem + ext)) << c.tool << " " << ext;
      EXPECT_EQ(Read("batch/" + lastStem + ext), Read("single/" + lastStem + ext)) << c.tool << " " << ext;
    }

    // A source without its output is a usage error: nothing is built.
    fs::remove_all(At("batch"));
    fs::create_directories(At("batch"));
    std::vector<std::string> odd = {c.tool};
    odd.insert(odd.end(), c.options.begin(), c.options.end());
    odd.insert(odd.end(), {At(firstSource), At("batch/" + first), At(lastSource)});
    run = RunTool(odd);
    EXPECT_EQ(run.exitCode, 2) << c.tool << "\n" << run.output;
    EXPECT_NE(run.output.find("usage"), std::string::npos) << c.tool << "\n" << run.output;
    EXPECT_TRUE(fs::is_empty(At("batch"))) << c.tool;
  }
}

// On the headless OpenGL device the viewer's picture shows the world's box
// where its camera sees it: in the middle, the corners left black.
TEST_F(Tools, SceneviewDrawsTheWorldThroughItsCamera) {
  Write("room.txt",
        "world generic Room\nmesh crate box 4 4 2\nmaterial crate FF20C040\nobject box crate 0 0 10\n"
        "camera eye 0 0 0 0 0 10\n");
  Write("Media/Shaders/GENERIC.FXOBJ", SourceFile(GENERIC_EFFECT_SOURCE));
  ASSERT_EQ(RunTool({TOOL_SCENEBUILD, "room.txt", "room"}, 0, m_root).exitCode, 0);
  const ToolRun view = RunTool({TOOL_SCENEVIEW, "--size", "64x64", "--frames", "2", "room", "room.png"}, 0, m_root);
  if (view.exitCode != 0 && view.output.find("no device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << view.output;
  ASSERT_EQ(view.exitCode, 0) << view.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("room.png", &argb));
  const auto pixel = [&argb](unsigned x, unsigned y) { return PixelOf(argb, x, y); };
  EXPECT_EQ(pixel(32, 32), 0xFF20C040u);
  EXPECT_EQ(pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(pixel(63, 63), 0xFF000000u);
}

// The viewer sets up the device's shadow map: a box over a ground marked
// "shadowed", under a directional light from +X and above, darkens the
// ground beside the box (towards -X, the picture's right) and nowhere far
// from it.
TEST_F(Tools, SceneviewShowsTheShadowOfLightZero) {
  Write("yard.txt",
        "world generic Yard\nmesh ground triangles\nv -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\n"
        "i 0 1 2\ni 0 2 3\nend\nmaterial ground FFC0C0C0 shadowed\nmesh crate box 2 2 2\n"
        "material crate FF00FF00\nobject floor ground 0 0 0\nobject block crate 0 2 0\n"
        "light directional sun FFFFFFFF 6 10 0 0 0 0\ncamera eye 0 14 -10 0 0 0\n");
  Write("Media/Shaders/GENERIC.FXOBJ", SourceFile(GENERIC_EFFECT_SOURCE));
  Write("Media/Shaders/SHADOWMAP.FXOBJ", SourceFile(SHADOWMAP_EFFECT_SOURCE));
  ASSERT_EQ(RunTool({TOOL_SCENEBUILD, "yard.txt", "yard"}, 0, m_root).exitCode, 0);
  const ToolRun view = RunTool({TOOL_SCENEVIEW, "--size", "64x64", "yard", "yard.png"}, 0, m_root);
  if (view.exitCode != 0 && view.output.find("no device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << view.output;
  ASSERT_EQ(view.exitCode, 0) << view.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("yard.png", &argb));
  const auto pixel = [&argb](unsigned x, unsigned y) { return PixelOf(argb, x, y); };
  const auto shadowed = [](uint32_t p) { return p == 0xFF4C4C4Cu || p == 0xFF4D4D4Du; };
  EXPECT_TRUE(shadowed(pixel(38, 31))) << std::hex << pixel(38, 31);
  EXPECT_TRUE(shadowed(pixel(35, 33))) << std::hex << pixel(35, 33);
  EXPECT_EQ(0xFF00FF00u, pixel(31, 26)) << "the box";
  unsigned dark = 0, lit = 0;
  for (unsigned y = 0; y < 64; ++y)
    for (unsigned x = 0; x < 64; ++x) {
      const uint32_t p = pixel(x, y);
      dark += shadowed(p);
      lit += p == 0xFFC0C0C0u;
      if (shadowed(p)) {
        EXPECT_TRUE(x >= 28 && y >= 20 && y < 40) << x << "," << y;
      }
    }
  EXPECT_GT(dark, 20u);
  EXPECT_GT(lit, 1500u);
}

// imgbuild converts a sample track's world pair into a memory-image pair;
// sceneview shows the image exactly as it shows the stream form.
TEST_F(Tools, ImgbuildConvertsTheSampleTrackThatSceneviewShowsAlike) {
  const std::string track = std::string(GAME_FOLDER) + "/Tracks/testring";
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{TOOL_IMGBUILD, track}, 2, "usage"},
      {{TOOL_IMGBUILD, At("missing"), At("out")}, 1, "cannot open"},
      {{TOOL_IMGBUILD, track, At("nofolder/out")}, 1, "cannot write"},
  };
  for (const auto& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args.back() << "\n" << run.output;
  }
  ASSERT_EQ(RunTool({TOOL_IMGBUILD, track, At("ring")}).exitCode, 0);
  EXPECT_GT(fs::file_size(At("ring.bin")), 32u);
  EXPECT_GT(fs::file_size(At("ring.res")), 32u);
  Write("Media/Shaders/GENERIC.FXOBJ", SourceFile(GENERIC_EFFECT_SOURCE));
  Write("Media/Shaders/SHADOWMAP.FXOBJ", SourceFile(SHADOWMAP_EFFECT_SOURCE));
  const ToolRun stream = RunTool({TOOL_SCENEVIEW, "--size", "96x64", track, "stream.png"}, 0, m_root);
  if (stream.exitCode != 0 && stream.output.find("no device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << stream.output;
  ASSERT_EQ(stream.exitCode, 0) << stream.output;
  const ToolRun image = RunTool({TOOL_SCENEVIEW, "--size", "96x64", "ring", "image.png"}, 0, m_root);
  ASSERT_EQ(image.exitCode, 0) << image.output;
  pl::gfx::Image a, b;
  ASSERT_TRUE(ReadPicture("stream.png", &a));
  ASSERT_TRUE(ReadPicture("image.png", &b));
  EXPECT_EQ(a.surfaces[0].data, b.surfaces[0].data);
  unsigned drawn = 0;
  for (size_t i = 0; i + 3 < a.surfaces[0].data.size(); i += 4)
    drawn += (a.surfaces[0].data[i] | a.surfaces[0].data[i + 1] | a.surfaces[0].data[i + 2]) != 0;
  EXPECT_GT(drawn, 96u * 64u / 4) << "the track fills the lower picture";
}

// The build ships Lago Nero's drawable world as a memory image pair. The
// race world (pipeview's race mode, which loads the scene archive as the
// race does) draws it exactly as the stream pair scenebuild makes of the
// same world text.
TEST_F(Tools, TheShippedMemoryImageTrackDrawsAsItsStreamForm) {
  const std::string built = std::string(GAME_FOLDER) + "/Tracks/lagonero";
  std::ifstream shipped(built + ".bin", std::ios::binary);
  char signature[8] = {};
  shipped.read(signature, sizeof signature);
  ASSERT_NE(std::string(signature, sizeof signature), "GARCHIVE") << "the track ships in the stream form";
  for (const auto& e : fs::directory_iterator(SHADERS_SOURCE))
    if (e.path().extension() == ".FXOBJ")
      Write("Media/Shaders/" + e.path().filename().string(), SourceFile(e.path().string().c_str()));
  Write("Data/RacePipeline.xml", SourceFile(RACE_PIPELINE_SOURCE));
  Write("Data/Env/lagonero_env.xml", SourceFile(IMAGE_TRACK_ENV_SOURCE));
  ASSERT_EQ(RunTool({TOOL_XML2BML, "Data/RacePipeline.xml"}, 0, m_root).exitCode, 0);
  ASSERT_EQ(RunTool({TOOL_XML2BML, "Data/Env/lagonero_env.xml"}, 0, m_root).exitCode, 0);
  const std::string scene =
      "[SceneDatabase]\nEnvFile = [GamePath]\\Data\\Env\\lagonero_env.xml\n"
      "RenderPipeFile = [GamePath]\\Data\\RacePipeline.xml\nScnFile0 = lagonero.bin\n";
  Write("image/lagonero.scn", scene);
  Write("image/lagonero.bin", SourceFile((built + ".bin").c_str()));
  Write("image/lagonero.res", SourceFile((built + ".res").c_str()));
  Write("stream/lagonero.scn", scene);
  const ToolRun made = RunTool({TOOL_SCENEBUILD, built + "_world.txt", "stream/lagonero"}, 0, m_root);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  pl::gfx::Image frames[2];
  const char* forms[2] = {"image", "stream"};
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(forms[i]);
    const std::string form = forms[i];
    const ToolRun view = RunTool({TOOL_PIPEVIEW, "--race", "0", "--size", "96x64", "--frames", "3",
                                  form + "/lagonero.scn", form + ".png"},
                                 0, m_root, true);
    if (view.exitCode != 0 && view.output.find("no engine device") != std::string::npos)
      GTEST_SKIP() << "no headless OpenGL: " << view.output;
    ASSERT_EQ(view.exitCode, 0) << view.output;
    ASSERT_TRUE(ReadPicture(form + ".png", &frames[i]));
  }
  EXPECT_EQ(frames[0].surfaces[0].data, frames[1].surfaces[0].data);
  // The track's road runs up the middle of the frame from the camera.
  const uint32_t road = PixelOf(frames[0], 48, 60);
  EXPECT_NE(road, PixelOf(frames[0], 48, 2)) << "the road differs from the sky";
}

// pipeview renders a scene-builder world through the project's default
// pipeline headless: the environment's background where nothing is drawn,
// the static ground (through its potentially-visible set) and the dynamic
// box, whose material the environment's ambient for dynamics lights.
TEST_F(Tools, PipeviewDrawsAWorldThroughTheDefaultPipeline) {
  Write("Media/Shaders/GENERIC.FXOBJ", SourceFile(GENERIC_EFFECT_SOURCE));
  Write("Data/WorldDefaultConfiguration.xml", SourceFile(DEFAULT_PIPELINE_SOURCE));
  Write("yard_env.xml",
        "<SceneEnvSettings AmbientForDynamics=\"80,85,95,255\"><m_sCamera fNearPlane=\"0.5\" fFarPlane=\"300\"/>"
        "<m_sSky BackgroundColorViewport=\"20,40,200,255\"/></SceneEnvSettings>");
  Write("yard.txt",
        "world pvs Yard\nmesh groundmesh triangles\nv -20 0 -20\nv 20 0 -20\nv 20 0 20\nv -20 0 20\n"
        "i 0 2 1\ni 0 3 2\nend\nmaterial groundmesh FF30A030\nmesh boxmesh box 2 2 2\nmaterial boxmesh FFC03030\n"
        "object ground groundmesh 0 0 0\nobject box boxmesh 0 1 0\ncamera eye 0 4 -8 0 0 0\n"
        "prop ground ORV_Category Static\nprop box ORV_Category Dynamic\n"
        "grid -50 50 100 100\nsector -50 50 100 100 1\nset 0 0 all\n");
  Write("yard.scn",
        "[SceneDatabase]\nRenderPipeFile = [GamePath]\\Data\\WorldDefaultConfiguration.xml\n"
        "EnvFile = yard_env.xml\nScnFile0 = yard.bin\n");
  ASSERT_EQ(RunTool({TOOL_XML2BML, "Data/WorldDefaultConfiguration.xml"}, 0, m_root).exitCode, 0);
  ASSERT_EQ(RunTool({TOOL_XML2BML, "yard_env.xml"}, 0, m_root).exitCode, 0);
  ASSERT_EQ(RunTool({TOOL_SCENEBUILD, "yard.txt", "yard"}, 0, m_root).exitCode, 0);
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } refused[] = {
      {{TOOL_PIPEVIEW, "yard.scn"}, 2, "usage"},
      {{TOOL_PIPEVIEW, "--camera", "1,2,3", "yard.scn", "out.png"}, 2, "usage"},
      {{TOOL_PIPEVIEW, "--fly", "yard.scn", "out.png"}, 2, "usage"},  // a flight writes no picture
      {{TOOL_PIPEVIEW, "--fly", "--frames", "3", "yard.scn"}, 2, "usage"},
      {{TOOL_PIPEVIEW, "--fly", "--speed", "0", "yard.scn"}, 2, "usage"},
      {{TOOL_PIPEVIEW, "--recording", "missing.scn", "out.png"}, 1, "cannot read"},
  };
  for (const auto& c : refused) {
    const ToolRun run = RunTool(c.args, 0, m_root);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args[1] << "\n" << run.output;
  }
  const ToolRun view = RunTool({TOOL_PIPEVIEW, "--size", "64x64", "--frames", "4", "yard.scn", "yard.png"}, 0, m_root);
  if (view.exitCode != 0 && view.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << view.output;
  ASSERT_EQ(view.exitCode, 0) << view.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("yard.png", &argb));
  const auto pixel = [&argb](unsigned x, unsigned y) { return PixelOf(argb, x, y); };
  EXPECT_EQ(pixel(32, 2), 0xFF1428C8u);   // background above the horizon
  EXPECT_EQ(pixel(32, 60), 0xFF30A030u);  // the ground in front of the camera
  EXPECT_EQ(pixel(2, 60), 0xFF30A030u);
  EXPECT_EQ(pixel(32, 32), 0xFFFF858Fu);  // the box: diffuse C03030 + ambient 50555F
}

// pipeview's race mode: a world without a race drawn as the race world of
// the game's race pipeline. Race type 1 has the reflection scene, type 0
// not; both leave the environment's background where nothing is drawn and
// the static ground where the camera looks.
TEST_F(Tools, PipeviewRaceModeDrawsThroughTheRaceWorld) {
  WriteRaceLot("FF807060", "camera eye 0 3 -10 0 0 10\n");
  EXPECT_EQ(RunTool({TOOL_PIPEVIEW, "--race", "4", "lot.scn", "out.png"}, 0, m_root).exitCode, 2);
  EXPECT_EQ(RunTool({TOOL_PIPEVIEW, "--fog", "0.1", "lot.scn", "out.png"}, 0, m_root).exitCode, 2)
      << "after effects only in the race mode";
  for (const char* type : {"0", "1"}) {
    SCOPED_TRACE(type);
    // The leak checker's own tracer now and then faults at this run's exit
    // (never in a leak report); the race world's leaks are checked through
    // racesim below.
    const ToolRun view = RunTool(
        {TOOL_PIPEVIEW, "--race", type, "--size", "64x48", "--frames", "3", "lot.scn", "lot.png"}, 0, m_root, true);
    if (view.exitCode != 0 && view.output.find("no engine device") != std::string::npos)
      GTEST_SKIP() << "no headless OpenGL: " << view.output;
    ASSERT_EQ(view.exitCode, 0) << view.output;
    EXPECT_NE(view.output.find("scene RaceScene"), std::string::npos) << view.output;
    EXPECT_EQ(view.output.find("scene RaceReflection") != std::string::npos, std::string(type) == "1") << view.output;
    pl::gfx::Image argb;
    ASSERT_TRUE(ReadPicture("lot.png", &argb));
    EXPECT_EQ(PixelOf(argb, 32, 2), 0xFF1E3C96u) << "the background";
    EXPECT_EQ(PixelOf(argb, 32, 45), 0xFF807060u) << "the ground";
  }
}

// The world's light for the dynamic objects, shining down and across.
constexpr const char* kLightForDynamics = "light directional LightForDynamics FFFFFFFF 6 10 -4 0 0 0\n";

// The race look in a race world drawn through the project's race pipeline
// (pipeview's race mode, 64 x 64): a box over the ground casts the
// shadow of the world's light for the dynamic objects onto the ground, and
// none without that light.
TEST_F(Tools, PipeviewRaceModeDrawsTheShadowOfTheLightForDynamics) {
  const std::string crate =
      "mesh crate box 2 2 2\nmaterial crate FF00FF00\nobject block crate 0 2 0\nprop block ORV_Category Dynamic\n"
      "camera eye 0 14 -10 0 0 0\n";
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "with the light" : "without it");
    WriteRaceLot("FFC0C0C0 shadowed", crate + (light ? kLightForDynamics : ""));
    pl::gfx::Image argb;
    RunPipeviewRace({"--size", "64x64"}, &argb);
    if (IsSkipped() || HasFailure()) return;
    unsigned dark = 0, lit = 0;
    for (unsigned y = 0; y < 64; ++y)
      for (unsigned x = 0; x < 64; ++x) {
        const uint32_t p = PixelOf(argb, x, y);
        const bool grey = ((p >> 16) & 0xFFu) == (p & 0xFFu) && ((p >> 8) & 0xFFu) == (p & 0xFFu);
        dark += grey && (p & 0xFFu) < 0x90u;
        lit += p == 0xFFC0C0C0u;
      }
    EXPECT_GT(lit, 1000u) << "the lit ground";
    if (light)
      EXPECT_GT(dark, 20u) << "the shadow on the ground";
    else
      EXPECT_EQ(dark, 0u) << "a shadow without the light";
  }
}

// Bloom spreads the light of a bright object over the dark ground around
// it while the world has its light for the dynamic objects; without that
// light the bloom section stays off and the picture is the one drawn
// without bloom.
TEST_F(Tools, PipeviewRaceModeBloomsOnlyWithALight) {
  const std::string lamp =
      "mesh lamp box 2 2 2\nmaterial lamp FFFFFFFF\nobject bright lamp 0 1 0\nprop bright ORV_Category Static\n"
      "camera eye 0 4 -8 0 1 0\n";
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "with the light" : "without it");
    WriteRaceLot("FF202020", lamp + (light ? kLightForDynamics : ""));
    pl::gfx::Image plain, bloomed;
    RunPipeviewRace({"--size", "64x64"}, &plain);
    if (IsSkipped() || HasFailure()) return;
    RunPipeviewRace({"--size", "64x64", "--bloom"}, &bloomed);
    if (IsSkipped() || HasFailure()) return;
    // How much the bloom brightened the ground beside the box, summed over
    // the pixels the plain picture shows dark.
    long brighter = 0, changed = 0;
    for (unsigned y = 0; y < 64; ++y)
      for (unsigned x = 0; x < 64; ++x) {
        const uint32_t a = PixelOf(plain, x, y), b = PixelOf(bloomed, x, y);
        changed += a != b;
        if ((a & 0xFFu) < 0x40u) brighter += static_cast<long>(b & 0xFFu) - static_cast<long>(a & 0xFFu);
      }
    if (light)
      EXPECT_GT(brighter, 200) << "no glow around the bright box";
    else
      EXPECT_EQ(changed, 0) << "bloom without a light";
  }
}

// Fog tints what lies far away: towards its sun-side colour when the
// camera looks the way the light for the dynamic objects shines (the sun
// behind it, the lit faces of everything ahead), towards its dark-side
// colour when it looks into the light.
TEST_F(Tools, PipeviewRaceModeFogTakesTheSunSideColourWithTheLight) {
  // The fog's default colours (A8R8G8B8): a blue sun side, a dark purple
  // shade side.
  const uint32_t sunSide = 0xFF0003C8u, darkSide = 0xFF320028u;
  const auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
      d += std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu));
    return d;
  };
  const struct Case {
    const char* name;
    const char* camera;
    bool sunSide;
  } cases[] = {{"with the light", "camera eye 0 3 30 0 0 -30\n", true},
               {"into the light", "camera eye 0 3 -30 0 0 30\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The light shines towards -z.
    WriteRaceLot("FF808080",
                 std::string(c.camera) + "light directional LightForDynamics FFFFFFFF 0 20 40 0 0 0\n");
    pl::gfx::Image argb;
    RunPipeviewRace({"--size", "64x64", "--fog", "0.08"}, &argb);
    if (IsSkipped() || HasFailure()) return;
    // The ground far ahead, just below the horizon.
    unsigned far = 0;
    for (unsigned y = 32; y < 40 && !far; ++y)
      if (PixelOf(argb, 32, y) != 0xFF1E3C96u) far = y;
    ASSERT_NE(far, 0u) << "no ground below the horizon";
    const uint32_t p = PixelOf(argb, 32, far + 1);
    if (c.sunSide)
      EXPECT_LT(distance(p, sunSide), distance(p, darkSide)) << std::hex << p;
    else
      EXPECT_LT(distance(p, darkSide), distance(p, sunSide)) << std::hex << p;
  }
}

// A sample track's world goes on beyond its verges: from half a metre over
// the ground just past the outer verge of the test ring's far straight (a
// fallen rider's view), looking away from the track, the grass runs out to
// the horizon under the sky, with no gap of background between.
TEST_F(Tools, PipeviewShowsTheSampleTracksGroundBeyondItsVerges) {
  const ToolRun view = RunTool({TOOL_PIPEVIEW, "--race", "0", "--size", "64x48", "--frames", "2", "--camera",
                                "141,0.5,0,241,0.5,0", "Tracks/testring_sunny.scn", At("beyond.png")},
                               0, GAME_FOLDER, true);
  if (view.exitCode != 0 && view.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << view.output;
  ASSERT_EQ(view.exitCode, 0) << view.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("beyond.png", &argb));
  for (unsigned x = 0; x < 64; x += 7) {
    EXPECT_TRUE(NearColour(PixelOf(argb, x, 2), 0xFF6E96C8u)) << std::hex << PixelOf(argb, x, 2) << ": the sky at " << x;
    // The horizon crosses the middle rows; everything below them is grass.
    for (unsigned y = 26; y < 48; ++y)
      ASSERT_TRUE(NearColour(PixelOf(argb, x, y), 0xFF2E8B34u)) << std::hex << PixelOf(argb, x, y) << ": the ground at "
                                                                 << std::dec << x << ", " << y;
  }
}

// racesim draws a race headless through the race world the race makes from
// its track's scene description: the environment's background where the
// track's world has nothing, the road where the race's camera looks (it
// starts behind the grid, looking down the main straight), and the bike
// ahead of it, a sample model in its livery over its contact patches, with
// its rider on it.
TEST_F(Tools, RacesimRendersARaceFrameThroughTheRaceWorld) {
  const ToolRun run = RunTool({TOOL_RACESIM, "--riders", "1", "--laps", "1", "--render", At("race.png"), "--at", "2",
                               "--size", "96x54"},
                              0, GAME_FOLDER);
  if (run.exitCode != 0 && run.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("race world: type 0"), std::string::npos) << run.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("race.png", &argb));
  ASSERT_EQ(argb.surfaces[0].width, 96u);
  const auto pixel = [&argb](unsigned x, unsigned y) { return PixelOf(argb, x, y); };
  EXPECT_TRUE(NearColour(pixel(48, 2), 0xFF6E96C8u)) << std::hex << pixel(48, 2) << ": the test ring's sky background";
  EXPECT_TRUE(NearColour(pixel(30, 36), 0xFF4A4A50u)) << std::hex << pixel(30, 36) << ": the tarmac beside the bike";
  EXPECT_NE(run.output.find("2 with a bike model"), std::string::npos) << run.output;
  // Every picture the bikes ask for ships: liveries, rims, screens, tyres,
  // the ground marks' pictures and effects; and the seven bike models the
  // race preloads, one per bike of the database.
  EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Bikes\\Bike0"), std::string::npos) << "a bike folder did not load: " << run.output;
  // Nor does any other file the race resources preload go missing (the
  // rider, the cockpit's hands, the umbrella girls, the effects).
  EXPECT_EQ(run.output.find("did not load"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("marks: skid "), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(untextured)"), std::string::npos) << run.output;
  // The player's bike stands just ahead of the camera: its wheels' contact
  // patches darken the road under it, and its body shows the sample
  // bike's blue livery (lit, but blue well above red) where the grid slot
  // projects, below the horizon in the middle of the frame.
  const uint32_t underBike = pixel(48, 51);
  EXPECT_LT(underBike & 0xFFu, 0x50u) << "the contact patch under the player's bike";
  unsigned livery = 0;
  for (unsigned y = 27; y < 54; ++y)
    for (unsigned x = 36; x < 60; ++x) {
      const uint32_t p = pixel(x, y);
      const int red = static_cast<int>((p >> 16) & 0xFFu), blue = static_cast<int>(p & 0xFFu);
      livery += blue - red >= 100;
    }
  EXPECT_GE(livery, 6u) << "the player's bike in its livery";
  // Its rider sits on it: the white in his suit's paintwork over the bike,
  // below the horizon.
  EXPECT_NE(run.output.find("2 with a rider model"), std::string::npos) << run.output;
  unsigned suit = 0;
  for (unsigned y = 20; y < 35; ++y)
    for (unsigned x = 36; x < 60; ++x) {
      const uint32_t p = pixel(x, y);
      suit += ((p >> 16) & 0xFFu) > 190 && ((p >> 8) & 0xFFu) > 190 && (p & 0xFFu) > 190;
    }
  EXPECT_GE(suit, 8u) << "the player's rider on his bike";
  // The verges are in view: grass and the kerbs' red.
  unsigned grass = 0, kerb = 0;
  for (unsigned y = 0; y < 54; ++y)
    for (unsigned x = 0; x < 96; ++x) {
      grass += NearColour(pixel(x, y), 0xFF2E8B34u);
      kerb += NearColour(pixel(x, y), 0xFFC83232u);
    }
  EXPECT_GT(grass, 0u) << "grass";
  EXPECT_GT(kerb, 0u) << "kerb";
}

// Pixels within reach of (x, y) (clipped to the picture) painted in the
// colour's hue (within 15 degrees) at least as saturated as given.
unsigned HuePixels(const pl::gfx::Image& argb, float x, float y, int reach, uint32_t colour, float minSaturation) {
  float hue, saturation;
  HueSaturation(colour, &hue, &saturation);
  const pl::gfx::Image::Level& level = argb.surfaces[0];
  unsigned count = 0;
  for (int py = static_cast<int>(y) - reach; py <= static_cast<int>(y) + reach; ++py)
    for (int px = static_cast<int>(x) - reach; px <= static_cast<int>(x) + reach; ++px) {
      if (px < 0 || py < 0 || px >= static_cast<int>(level.width) || py >= static_cast<int>(level.height)) continue;
      uint32_t p;
      std::memcpy(&p, level.data.data() + size_t(py) * level.pitch + size_t(px) * 4, 4);
      float h, sat;
      HueSaturation(p, &h, &sat);
      const float apart = std::fabs(h - hue);
      count += std::min(apart, 360.0f - apart) <= 15.0f && sat >= minSaturation;
    }
  return count;
}

// The grid of a four-bike race seen from the side by the race's TV camera
// (the human on the third slot, so the camera frames all four): every
// bike shows its team's livery where its grid slot projects, and lies on
// the soft dark contact patches of its two wheels (the track just in
// front of each wheel darker than the lit track nearer the camera).
TEST_F(Tools, RacesimShowsEachGridBikeInItsLiveryOnItsContactPatches) {
  RaceFrame grid;
  RaceFourBikes("grid.png", {"--slot", "3", "--camera", "tv", "--at", "1"}, &grid);
  if (IsSkipped() || HasFailure()) return;
  const std::vector<RaceBike>& bikes = grid.bikes;
  const pl::gfx::Image& argb = grid.picture;
  const std::map<std::string, uint32_t> liveries = LiveryColours();
  for (const RaceBike& b : bikes) {
    SCOPED_TRACE(b.index);
    ASSERT_TRUE(b.body[0] >= 0.0f && b.body[0] < 320.0f && b.body[1] >= 0.0f && b.body[1] < 180.0f)
        << "the TV camera frames the grid";
    ASSERT_EQ(liveries.count(b.livery), 1u) << b.livery;
    EXPECT_GE(HuePixels(argb, b.body[0], b.body[1], 8, liveries.at(b.livery), 0.35f), 3u) << b.livery;
    for (int w = 0; w < 2; ++w) {
      const int x = static_cast<int>(b.patch[w][0]), y = static_cast<int>(b.patch[w][1]);
      int patch = 255;
      for (int dy = 1; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          if (x + dx >= 0 && x + dx < 320) patch = std::min(patch, Luminance(PixelOf(argb, x + dx, y + dy)));
      const int track = Luminance(PixelOf(argb, std::clamp(x, 0, 319), y + 10));
      EXPECT_LT(patch, track - 15) << (w ? "rear" : "front") << " contact patch";
    }
  }
}

// The same grid from the chase camera behind the last slot: the after
// effects the sample race cameras switch on for the in-game view draw the
// frame (fog, bloom, motion blur; no depth of field, and no water drops in
// the dry), and the sun's shadow of each bike lies on the track, darker
// than the lit track to either side. (A bike straight ahead of the camera
// is hidden behind the player's rider with its shadow; the others are all
// checked.)
TEST_F(Tools, RacesimShowsTheCamerasAfterEffectsAndTheBikesSunShadows) {
  RaceFrame chase;
  RaceFourBikes("chase.png", {"--slot", "4", "--at", "1"}, &chase);
  if (IsSkipped() || HasFailure()) return;
  const ToolRun& run = chase.run;
  const std::vector<RaceBike>& bikes = chase.bikes;
  const pl::gfx::Image& argb = chase.picture;
  EXPECT_NE(run.output.find("after effects: fog on, depth of field off, motion blur on, water drops off, bloom on"),
            std::string::npos)
      << run.output;
  unsigned checked = 0;
  for (const RaceBike& b : bikes) {
    SCOPED_TRACE(b.index);
    const int x = static_cast<int>(b.shadow[0]), y = static_cast<int>(b.shadow[1]);
    ASSERT_TRUE(x >= 3 && x < 317 && y >= 2 && y < 178) << "the shadow is in the frame";
    // The track's pixels round the shadow's place (grey; a rider's or a
    // bike's colours in front of it are not the track).
    int shadow = 256;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const uint32_t p = PixelOf(argb, x + dx, y + dy);
        float hue, saturation;
        HueSaturation(p, &hue, &saturation);
        if (saturation < 0.15f && Luminance(p) < 200) shadow = std::min(shadow, Luminance(p));
      }
    if (shadow == 256) continue;  // hidden behind a nearer bike
    ++checked;
    // The lit track (grey) 15 or 30 pixels to either side: a bike at the
    // frame's edge has only one side, where 15 pixels may still fall in
    // the shade of its own front wheel.
    int lit = 0;
    for (const int dx : {-30, -15, 15, 30}) {
      if (x + dx < 0 || x + dx >= 320) continue;
      const uint32_t p = PixelOf(argb, x + dx, y);
      float hue, saturation;
      HueSaturation(p, &hue, &saturation);
      if (saturation < 0.15f && Luminance(p) < 200) lit = std::max(lit, Luminance(p));
    }
    EXPECT_LT(shadow, lit - 25) << "no shadow at " << x << "," << y;
  }
  EXPECT_GE(checked, 3u);
}

// A few seconds into the race the bikes have ridden off their grid
// places, their wheels turned and their handlebars steered; the chassis
// draws its finest level nearest the camera and coarser ones further
// away; and a bike given its recovery window (as after a fall) is drawn
// faded: its livery loses its strong colour against the track.
TEST_F(Tools, RacesimBikesRideOffPosedByDistanceAndFadeWhileRecovering) {
  RaceFrame racing;
  RaceFourBikes("racing.png", {"--slot", "4", "--at", "8"}, &racing);
  if (IsSkipped() || HasFailure()) return;
  const std::vector<RaceBike>& bikes = racing.bikes;
  bool steered = false;
  for (const RaceBike& b : bikes) {
    SCOPED_TRACE(b.index);
    EXPECT_GT(b.moved, 20.0f) << "still on the grid";
    EXPECT_TRUE(std::fabs(b.rims[0]) > 1.0f || std::fabs(b.rims[1]) > 1.0f) << "the wheels never turned";
    EXPECT_EQ(b.alpha, 255);
    steered |= std::fabs(b.steer) > 0.001f;
  }
  EXPECT_TRUE(steered) << "no handlebar steers";
  std::vector<RaceBike> byDistance = bikes;
  std::sort(byDistance.begin(), byDistance.end(),
            [](const RaceBike& a, const RaceBike& b) { return a.distance < b.distance; });
  EXPECT_EQ(byDistance[0].lod, 0) << "the nearest bike in full detail";
  for (size_t i = 1; i < byDistance.size(); ++i)
    EXPECT_GE(byDistance[i].lod, byDistance[i - 1].lod) << byDistance[i].distance << " m";
  EXPECT_GE(byDistance.back().lod, 1) << "the furthest bike at " << byDistance.back().distance << " m";

  // The third bike rides the last second before the frame in its recovery
  // window.
  RaceFrame faded;
  RaceFourBikes("faded.png", {"--slot", "4", "--at", "8", "--recover", "2"}, &faded);
  if (HasFailure()) return;
  for (const RaceBike& b : faded.bikes) EXPECT_EQ(b.alpha, b.index == 2 ? 107 : 255) << b.index;
  const uint32_t livery = LiveryColours()[bikes[2].livery];
  const unsigned strong = HuePixels(racing.picture, bikes[2].body[0], bikes[2].body[1], 8, livery, 0.6f);
  EXPECT_GE(strong, 5u) << "the bike in its livery";
  EXPECT_LT(HuePixels(faded.picture, faded.bikes[2].body[0], faded.bikes[2].body[1], 8, livery, 0.6f), strong / 2)
      << "the recovering bike not faded";
}

// A locked rear wheel leaves its mark: the human rides the test ring on the
// autopilot, locks the rear brake at 8 s of racing and slides to a stop;
// the frame a few seconds later shows the dark rubber streak on the road
// along the mark racesim reports, from where it comes into the frame to
// the stopped bike's rear wheel, darker than the plain road to either side.
TEST_F(Tools, RacesimDrawsTheSkidMarkOfALockedRearWheel) {
  const ToolRun run = RunTool({TOOL_RACESIM, "--riders", "1", "--laps", "1", "--brake-at", "8", "--render",
                               At("skid.png"), "--at", "16", "--size", "480x270"},
                              0, GAME_FOLDER);
  if (run.exitCode != 0 && run.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("marks: skid "), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("marks: skid 0 "), std::string::npos) << run.output;
  const size_t at = run.output.find("skid mark: from ");
  ASSERT_NE(at, std::string::npos) << run.output;
  float from[3], to[3], ax = 0, ay = 0, bx = 0, by = 0;
  ASSERT_EQ(10, std::sscanf(run.output.c_str() + at,
                            "skid mark: from %f %f %f to %f %f %f, in view from pixel %f %f to pixel %f %f", &from[0],
                            &from[1], &from[2], &to[0], &to[1], &to[2], &ax, &ay, &bx, &by))
      << "the mark in view: " << run.output.substr(at, 160);
  EXPECT_GT(std::hypot(to[0] - from[0], to[2] - from[2]), 1.0f) << "metres of sliding";
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("skid.png", &argb));
  const pl::gfx::Image::Level& level = argb.surfaces[0];
  ASSERT_EQ(level.width, 480u);
  const auto red = [&argb](int x, int y) { return static_cast<int>((PixelOf(argb, x, y) >> 16) & 0xFFu); };
  // Step along the mark a pixel at a time, short of its last 10 pixels,
  // which the bike's wheel stands on. Within 12 pixels across the line (a
  // sliding wheel's path bows away from the straight line between its
  // ends) a narrow streak is darker than the road 10 pixels to either side
  // of it.
  const float dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
  ASSERT_GT(length, 0.0f);
  const float ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
  const auto inFrame = [&level](float x, float y) {
    // A pixel's width inside, so that rounding stays in the frame.
    return x >= 1.0f && y >= 1.0f && x < static_cast<float>(level.width - 1) && y < static_cast<float>(level.height - 1);
  };
  unsigned checked = 0, darker = 0;
  std::string seen;
  for (float s = 0.0f; s < length - 10.0f; s += 1.0f) {
    const float x = ax + ux * s, y = ay + uy * s;
    if (!inFrame(x + nx * 22.0f, y + ny * 22.0f) || !inFrame(x - nx * 22.0f, y - ny * 22.0f)) continue;
    const auto redAt = [&](int across) {
      return red(static_cast<int>(std::lround(x + nx * static_cast<float>(across))),
                 static_cast<int>(std::lround(y + ny * static_cast<float>(across))));
    };
    int deepest = -255;
    for (int k = -12; k <= 12; ++k) deepest = std::max(deepest, std::min(redAt(k - 10), redAt(k + 10)) - redAt(k));
    ++checked;
    darker += deepest >= 10;
    seen += " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ":" +
            std::to_string(deepest);
  }
  // The bike's shadow darkens the road beside the mark's last stretch.
  EXPECT_GE(checked, 8u) << "too little of the mark in the frame";
  EXPECT_GE(darker, 6u) << "no skid mark along the slide (how much darker):" << seen;
  EXPECT_GE(darker * 2, checked) << "no skid mark along the slide (how much darker):" << seen;
}

// The cockpit view: the human's bike loads its cockpit, which follows the
// bike and shows its instruments; on the grid the dashboard's lit digits
// (bright green, lit) stand below the horizon in the middle of the frame,
// where the chase view shows road.
TEST_F(Tools, RacesimDrawsTheCockpitOfTheHumanStandIn) {
  const ToolRun run = RunTool({TOOL_RACESIM, "--riders", "1", "--laps", "1", "--camera", "cockpit", "--render",
                               At("cockpit.png"), "--at", "4", "--size", "320x180"},
                              0, GAME_FOLDER);
  if (run.exitCode != 0 && run.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("On Board"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the cockpit Cockpit\\bike_"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("did not load"), std::string::npos) << run.output;
  for (size_t at = run.output.find("NoFlagRS: "); at != std::string::npos; at = run.output.find("NoFlagRS: ", at + 1)) {
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_EQ(line.find("Cockpit"), std::string::npos) << "the cockpit is drawn as a dynamic object: " << line;
  }
  unsigned drawn = 0, models = 0;
  const size_t at = run.output.find("cockpit: shown, ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(2, std::sscanf(run.output.c_str() + at, "cockpit: shown, %u of %u models drawn", &drawn, &models));
  EXPECT_GT(drawn, 0u);  // the unlit digit segments and rev-bar elements are hidden
  EXPECT_LE(drawn, models);
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("cockpit.png", &argb));
  const pl::gfx::Image::Level& level = argb.surfaces[0];
  ASSERT_EQ(level.width, 320u);
  unsigned digits = 0;
  for (unsigned y = 90; y < 180; ++y)
    for (unsigned x = 100; x < 220; ++x) {
      uint32_t p;
      std::memcpy(&p, level.data.data() + size_t(y) * level.pitch + x * 4, 4);
      const unsigned r = (p >> 16) & 0xFFu, g = (p >> 8) & 0xFFu, b = p & 0xFFu;
      digits += g >= 200 && g >= r + 60 && g >= b + 30;  // bright, well above red and blue: not the grass
    }
  EXPECT_GE(digits, 6u) << "no lit digits on the dashboard";
}

// Riding on the autopilot the human's bike is computer-driven, so the
// on-board view shows no cockpit: every model of it is hidden, the root's
// own (the fork clamp) too, which used to float in the view.
TEST_F(Tools, RacesimHidesTheWholeCockpitWhileTheAutopilotRides) {
  const ToolRun run = RunTool({TOOL_RACESIM, "--riders", "1", "--laps", "1", "--camera", "cockpit", "--render",
                               At("riding.png"), "--at", "12", "--size", "160x90"},
                              0, GAME_FOLDER);
  if (run.exitCode != 0 && run.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  unsigned drawn = 0, models = 0;
  const size_t at = run.output.find("cockpit: hidden, ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(2, std::sscanf(run.output.c_str() + at, "cockpit: hidden, %u of %u models drawn", &drawn, &models));
  EXPECT_GT(models, 0u);
  EXPECT_EQ(0u, drawn);
}

// The test ring is dressed: its grandstands (drawn with the track, in their
// own colours) beside the grid, the crowd and trees scattered over their
// places, and, with the grid scene, an umbrella girl by every rider's slot
// (the one beside the player's bike in her pink dress, in front of the
// camera).
TEST_F(Tools, RacesimDrawsTheSceneryAndTheGridGirls) {
  const ToolRun run = RunTool({TOOL_RACESIM, "--riders", "3", "--laps", "1", "--render", At("grid.png"), "--at", "2",
                               "--size", "320x180", "--grid"},
                              0, GAME_FOLDER);
  if (run.exitCode != 0 && run.output.find("no engine device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("scenery: loaded, 112 models placed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("grid scene: 4 girls for 4 riders, camera flying"), std::string::npos) << run.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("grid.png", &argb));
  const pl::gfx::Image::Level& level = argb.surfaces[0];
  unsigned stand = 0, girl = 0;
  for (unsigned y = 0; y < level.height; ++y)
    for (unsigned x = 0; x < level.width; ++x) {
      uint32_t p;
      std::memcpy(&p, level.data.data() + size_t(y) * level.pitch + x * 4, 4);
      const unsigned red = (p >> 16) & 0xFFu, green = (p >> 8) & 0xFFu, blue = p & 0xFFu;
      stand += NearColour(p, 0xFF2A2C32u, 6) || NearColour(p, 0xFF34363Cu, 6);
      girl += red > 200 && blue > 200 && green < 160;
    }
  EXPECT_GE(stand, 50u) << "the grandstand's tiers";
  EXPECT_GE(girl, 50u) << "the umbrella girl's dress";
}

// The long sample track races: five computer riders and the autopiloted
// human ride a lap of Cortavento to the flag, none of them falling, each
// with his own time.
TEST_F(Tools, RacesimRacesALapOfTheLongTrack) {
  const ToolRun run =
      RunTool({TOOL_RACESIM, "--track", "Cortavento", "--riders", "5", "--laps", "1", "--no-human"}, 0, GAME_FOLDER);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("track Cortavento, 6 bikes, 1 laps"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(": finished after"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("falls 0 "), std::string::npos) << run.output;
  size_t finished = 0;
  for (size_t at = run.output.find("  finished"); at != std::string::npos; at = run.output.find("  finished", at + 1))
    ++finished;
  EXPECT_EQ(finished, 6u) << run.output;
}

// A full field races three laps of every sample track: 26 computer riders
// and the autopiloted human, the race ends when the human takes the flag,
// and every rider is classified (finished, or by estimate). Riders keep
// their distance in the packs and follow the racing line, so few fall; the
// bounds hold the field at its tuning, catch a rider who falls again and
// again (a bike put back facing the wrong way once fell thirty times a
// race) and a field that wanders off the line. One race a case, so that
// the table runs in shards beside the other tests.
struct FullFieldCase {
  const char* track;
  const char* seed;
  int maxFalls;
};

void PrintTo(const FullFieldCase& c, std::ostream* os) { *os << c.track << " seed " << c.seed; }

class RacesimFullField : public Tools, public ::testing::WithParamInterface<FullFieldCase> {};

TEST_P(RacesimFullField, ClassifiesEveryRider) {
  const FullFieldCase& c = GetParam();
  const ToolRun run =
      RunTool({TOOL_RACESIM, "--track", c.track, "--riders", "26", "--laps", "3", "--seed", c.seed}, 0, GAME_FOLDER);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(": finished after"), std::string::npos) << run.output;
  size_t classified = 0;
  for (const char* result : {"  finished", "  estimated"})
    for (size_t at = run.output.find(result); at != std::string::npos; at = run.output.find(result, at + 1))
      ++classified;
  EXPECT_EQ(classified, 27u) << run.output;
  int falls = -1, most = -1;
  float average = -1.0f;
  const size_t at = run.output.find("\nfalls ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "\nfalls %d (at most %d of one bike)", &falls, &most), 2);
  const size_t mean = run.output.find(" m on average", at);
  ASSERT_NE(mean, std::string::npos);
  ASSERT_EQ(std::sscanf(run.output.c_str() + run.output.rfind(", ", mean) + 2, "%f", &average), 1);
  EXPECT_LE(falls, c.maxFalls);
  EXPECT_LE(most, 1);
  // Overtaking riders ride their passing lane, about two metres aside.
  EXPECT_LT(average, 2.0f) << "metres from the racing line on average";
}

// Riders fall only when they touch at speed; the field keeps its distance
// in the lane and gives way, so a race has a fall or two at most.
INSTANTIATE_TEST_SUITE_P(EveryTrack, RacesimFullField,
                         ::testing::Values(FullFieldCase{"TestRing", "1", 2}, FullFieldCase{"TestRing", "2", 2},
                                           FullFieldCase{"Valverde", "1", 2}, FullFieldCase{"Valverde", "2", 2},
                                           FullFieldCase{"LagoNero", "1", 2}, FullFieldCase{"LagoNero", "2", 2},
                                           FullFieldCase{"Cortavento", "1", 2}, FullFieldCase{"Cortavento", "2", 2}),
                         [](const ::testing::TestParamInfo<FullFieldCase>& info) {
                           return std::string(info.param.track) + "_seed" + info.param.seed;
                         });

// occlusionpic writes the contact-patch picture: opaque in the middle,
// clear in the corners, white throughout; sizes out of range are refused.
TEST_F(Tools, OcclusionpicWritesASoftRoundPatch) {
  ASSERT_EQ(RunTool({TOOL_OCCLUSIONPIC, At("patch.tga"), "32"}).exitCode, 0);
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("patch.tga", &argb));
  ASSERT_EQ(argb.surfaces[0].width, 32u);
  const auto pixel = [&argb](unsigned x, unsigned y) { return PixelOf(argb, x, y); };
  EXPECT_GE(pixel(16, 16) >> 24, 0xF0u) << "the middle";
  EXPECT_EQ(pixel(0, 0) >> 24, 0u) << "a corner";
  EXPECT_GT(pixel(16, 16) >> 24, pixel(16, 8) >> 24) << "falls off outwards";
  EXPECT_EQ(pixel(16, 8) & 0xFFFFFFu, 0xFFFFFFu);
  for (const char* size : {"0", "5000", "ten"}) EXPECT_EQ(RunTool({TOOL_OCCLUSIONPIC, At("bad.tga"), size}).exitCode, 2) << size;
  EXPECT_FALSE(fs::exists(At("bad.tga")));
}

// effectpics paints the listed particle pictures: round sprites, opaque in
// the middle and clear at the corners, the grainy one broken into clumps;
// a name with ".dds" is written as a DDS (the ground marks' pictures); a
// malformed list is refused with its line and writes nothing.
TEST_F(Tools, EffectpicsPaintsSoftRoundSpritesAndRefusesBadLists) {
  Write("list.txt", "# name size shape colour\nsmoke 32 soft FFFFFFFF\ndirt 32 grainy FFFFFFFF\n"
                    "spark 16 spark FFFFFFFF\nfire 16 flame FFFFFFFF\nstamp.dds 32 stamp FFFFFFFF\n");
  fs::create_directories(At("out"));
  const ToolRun run = RunTool({TOOL_EFFECTPICS, At("list.txt"), At("out")});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* name : {"smoke.tga", "dirt.tga", "spark.tga", "fire.tga", "stamp.dds"}) {
    pl::gfx::Image argb;
    ASSERT_TRUE(ReadPicture(std::string("out/") + name, &argb)) << name;
    const unsigned size = argb.surfaces[0].width;
    const auto alpha = [&argb](unsigned x, unsigned y) {
      return static_cast<unsigned>(argb.surfaces[0].data[size_t(y) * argb.surfaces[0].pitch + x * 4 + 3]);
    };
    EXPECT_EQ(alpha(0, 0), 0u) << name << ": a corner";
    // The grainy sprite's middle may fall between its clumps.
    if (std::string(name) != "dirt.tga") {
      EXPECT_GT(alpha(size / 2, size / 2), alpha(size / 2, size / 8)) << name << ": falls off outwards";
    }
  }
  // Near the middle a soft sprite is at least half opaque; the grainy one
  // has gaps between its clumps there.
  const auto gaps = [this](const char* name) {
    pl::gfx::Image argb;
    EXPECT_TRUE(ReadPicture(std::string("out/") + name + ".tga", &argb));
    unsigned n = 0;
    for (int y = 8; y < 24; ++y)
      for (int x = 8; x < 24; ++x)
        if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 64)
          n += argb.surfaces[0].data[size_t(y) * argb.surfaces[0].pitch + size_t(x) * 4 + 3] < 100;
    return n;
  };
  EXPECT_EQ(gaps("smoke"), 0u);
  EXPECT_GT(gaps("dirt"), 0u) << "clumps";
  const struct {
    const char* list;
    const char* message;
  } bad[] = {
      {"smoke 32 soft\n", "line 1: expected"},
      {"\nsmoke 0 soft FFFFFFFF\n", "line 2: the size must be"},
      {"smoke 2000 soft FFFFFFFF\n", "line 1: the size must be"},
      {"smoke 32 square FFFFFFFF\n", "line 1: unknown shape"},
      {"smoke 32 soft white\n", "line 1: a colour is 8 hex digits"},
      {"smoke 32 soft FFFFFFFF\nsmoke 8 spark FFFFFFFF\n", "line 2: a second picture"},
      {"smoke.png 32 soft FFFFFFFF\n", "line 1: a picture file is a .tga or a .dds"},
  };
  for (const auto& b : bad) {
    Write("bad.txt", b.list);
    fs::create_directories(At("none"));
    const ToolRun refused = RunTool({TOOL_EFFECTPICS, At("bad.txt"), At("none")});
    EXPECT_EQ(refused.exitCode, 1) << b.list;
    EXPECT_NE(refused.output.find(b.message), std::string::npos) << refused.output;
    EXPECT_TRUE(fs::is_empty(At("none"))) << b.list;
  }
  EXPECT_EQ(RunTool({TOOL_EFFECTPICS, At("list.txt")}).exitCode, 2);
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

namespace {

// The drawing page built from its source, its picture library built by
// gfxbuild, rendered by menuview on the headless OpenGL device: the PNG
// shows the colours the source names.
TEST_F(Tools, MenuviewDrawsTheDrawingPage) {
  Write("drawing.mws", [] {
    std::ifstream in(DRAWING_SOURCE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }());
  fs::create_directories(At("GfxPak"));
  ASSERT_EQ(RunTool({TOOL_MWFBUILD, "drawing.mws", "drawing.mwf"}, 0, m_root).exitCode, 0);
  const ToolRun gfx =
      RunTool({TOOL_GFXBUILD, "GfxPak", "drawing", "--list", "GfxPak/Common.xml", "checker=solid:64x64:FF10E010"}, 0, m_root);
  ASSERT_EQ(gfx.exitCode, 0) << gfx.output;
  const ToolRun view = RunTool({TOOL_MENUVIEW, "--size", "640x360", "drawing.mwf", "out.png"}, 0, m_root);
  if (view.exitCode != 0 && view.output.find("no device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL here: " << view.output;
  ASSERT_EQ(view.exitCode, 0) << view.output;

  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("out.png", &argb));
  const pl::gfx::Image::Level& level = argb.surfaces[0];
  ASSERT_EQ(level.width, 640u);
  ASSERT_EQ(level.height, 360u);
  // Points in menu-screen units (the picture is half their size).
  struct Probe {
    const char* what;
    int x, y;
    int r, g, b;
  } probes[] = {
      {"solid panel", 240, 160, 200, 30, 30},
      {"linear gradient, start", 484, 160, 0, 0, 255},
      {"linear gradient, end", 876, 160, 0, 255, 0},
      {"radial gradient, centre", 924, 44, 255, 255, 255},
      {"radial gradient, far corner", 1236, 356, 0, 0, 0},
      {"stroked outline", 40, 440, 255, 255, 0},
      {"inside the outline", 240, 440, 0, 0, 0},
      {"library picture", 608, 448, 16, 224, 16},
      {"masked shape inside the mask", 1000, 520, 0, 160, 255},
      {"masked shape outside the mask", 1200, 660, 0, 0, 0},
  };
  for (const Probe& p : probes) {
    const uint8_t* px = level.data.data() + size_t(p.y / 2) * level.pitch + size_t(p.x / 2) * 4;
    const int b = px[0], g = px[1], r = px[2];
    const int tolerance = 16;
    EXPECT_NEAR(r, p.r, tolerance) << p.what;
    EXPECT_NEAR(g, p.g, tolerance) << p.what;
    EXPECT_NEAR(b, p.b, tolerance) << p.what;
  }
}

// The text page with the project's dictionaries and fonts: the title's
// white glyphs inside its centred box, nothing beside it.
TEST_F(Tools, MenuviewDrawsTheTextPageWithDictionariesAndFonts) {
  Write("text_page.mws", [] {
    std::ifstream in(TEXT_PAGE_SOURCE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }());
  ASSERT_EQ(RunTool({TOOL_MWFBUILD, "text_page.mws", "text_page.mwf"}, 0, m_root).exitCode, 0);
  const std::string data = MENU_DATA_BUILT;
  const ToolRun view = RunTool({TOOL_MENUVIEW, "--frames", "3", "--dict", data + "Text/CommonMenu.ztd", "--fonts",
                                data + "Font/", "text_page.mwf", "out.png"},
                               0, m_root);
  if (view.exitCode != 0 && view.output.find("no device") != std::string::npos)
    GTEST_SKIP() << "no headless OpenGL here: " << view.output;
  ASSERT_EQ(view.exitCode, 0) << view.output;
  pl::gfx::Image argb;
  ASSERT_TRUE(ReadPicture("out.png", &argb));
  const pl::gfx::Image::Level& level = argb.surfaces[0];
  ASSERT_EQ(level.width, 1280u);
  auto whiteIn = [&](unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
    int count = 0;
    for (unsigned y = y0; y < y1; ++y)
      for (unsigned x = x0; x < x1; ++x) {
        const uint8_t* px = level.data.data() + size_t(y) * level.pitch + size_t(x) * 4;
        count += px[0] > 200 && px[1] > 200 && px[2] > 200;
      }
    return count;
  };
  // The title field: 400 x 40 at (440, 80), "Main menu" centred in it;
  // its last letter reaches past where the text of a missing key
  // ("#UNDEF#") would end.
  EXPECT_GT(whiteIn(440, 80, 840, 120), 100);
  EXPECT_GT(whiteIn(745, 80, 760, 120), 0);
  EXPECT_EQ(whiteIn(0, 80, 430, 120), 0);
  EXPECT_EQ(whiteIn(850, 80, 1280, 120), 0);
}

}  // namespace
