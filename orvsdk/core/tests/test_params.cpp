/*
 * Checks handlers that change a caller's variable through steps, analog input or a set value, and
 * the manager that collects them in named groups. Handlers work on the variable through a pointer,
 * so the variable must outlive them, and a handler must outlive any manager that still lists it.
 * The handler tests read the variable back after each action. The manager tests run in a fixture
 * with a temporary working folder and a file system, because a manager also writes its parameters
 * to a file when it is destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "orv/FileSystemPC.h"
#include "orv/ParamHandler.h"
#include "orv/ParamManager.h"

namespace fs = std::filesystem;
using namespace ORV;

namespace {

// Counts apply calls on top of a real handler.
template <class H>
struct Counted : H {
  using H::H;
  // The handler's actions reach this override through virtual dispatch, so the count shows how
  // often a change was announced.
  void apply() override {
    H::apply();
    ++applied;
  }
  int applied = 0;
};

TEST(ParamHandlers, LinearStepsStopAtTheRange) {
  int32_t i = 4;
  Counted<GParamHandlerGInt32> hi(&i, 2, 0, 5);
  // 4 + 2 = 6 passes the maximum and becomes 5; below, 1 - 2 = -1 becomes 0.
  hi.incAction(0);
  EXPECT_EQ(i, 5);
  i = 1;
  hi.decAction(0);
  EXPECT_EQ(i, 0);

  uint32_t u = 3;
  GParamHandlerGUInt32 hu(&u, 5, 0, 100);
  hu.decAction(0);
  EXPECT_EQ(u, 0u);
  u = 3;
  hu.analogAction(0, -1, 0, 0, 0);  // delta -25
  EXPECT_EQ(u, 0u);

  // The value 200 is refused and i keeps its 0. The count of 3 comes from the two steps and this
  // call.
  hi.SetValue(GVariant(200));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(hi.applied, 3);  // out of range, still applied
}

// Ranges that reach the limits of the value's type: steps stop there
// instead of wrapping round.
TEST(ParamHandlers, StepsAtTheTypeLimitsDoNotWrap) {
  int32_t i = INT32_MAX - 2;
  GParamHandlerGInt32 hi(&i, 5, INT32_MIN, INT32_MAX);
  hi.incAction(0);
  EXPECT_EQ(i, INT32_MAX);
  hi.analogAction(0, 1, 0, 0, 0);
  EXPECT_EQ(i, INT32_MAX);
  i = INT32_MIN + 2;
  hi.decAction(0);
  EXPECT_EQ(i, INT32_MIN);
  // The delta is far outside int32_t, so it has to be limited before the conversion to an integer.
  hi.analogAction(0, -1e12f, 0, 0, 0);
  EXPECT_EQ(i, INT32_MIN);

  uint32_t u = UINT32_MAX - 2;
  GParamHandlerGUInt32 hu(&u, 5, 0, UINT32_MAX);
  hu.incAction(0);
  EXPECT_EQ(u, UINT32_MAX);
  hu.analogAction(0, 1e12f, 0, 0, 0);
  EXPECT_EQ(u, UINT32_MAX);
  // Works on the same u as hu. A step of 5 from UINT32_MAX would pass the minimum, which lies only
  // 3 below.
  GParamHandlerGUInt32 top(&u, 5, UINT32_MAX - 3, UINT32_MAX);
  top.decAction(0);
  EXPECT_EQ(u, UINT32_MAX - 3);  // never below the minimum
  u = UINT32_MAX;
  top.analogAction(0, -1, 0, 0, 0);
  EXPECT_EQ(u, UINT32_MAX - 3);

  int64_t l = INT64_MAX - 1;
  GParamHandlerGInt64 hl(&l, 10, INT64_MIN, INT64_MAX);
  hl.incAction(0);
  EXPECT_EQ(l, INT64_MAX);
  uint64_t q = 7;
  GParamHandlerGUInt64 hq(&q, 10, 0, UINT64_MAX);
  // 7 - 10 would wrap to a huge unsigned number; it stops at 0.
  hq.decAction(0);
  EXPECT_EQ(q, 0u);

  uint8_t b = 100;
  GParamHandlerGUInt8 hb(&b);
  hb.analogAction(0, 1e10f, 0, 0, 0);
  EXPECT_EQ(b, 255);
}

TEST(ParamHandlers, AnalogActionScalesByTheStep) {
  float f = 0.0f;
  GParamHandlerGReal h(&f, 0.1f, -10.0f, 10.0f);
  // The first axis counts five steps per unit, 0.1 * 5 = 0.5. The third counts a fifth of a step,
  // 0.1 * 0.2 = 0.02.
  h.analogAction(0, 1, 0, 0, 0);
  EXPECT_NEAR(f, 0.5f, 1e-6);
  f = 0.0f;
  h.analogAction(0, 0, 0, 1, 0);
  EXPECT_NEAR(f, 0.02f, 1e-6);
}

TEST(ParamHandlers, ColourBytesWrapAndVectorsScale) {
  GColor white(255, 255, 255, 255);
  GParamHandlerGColor hc(&white);
  // Index 4 steps all four channels at once, and each goes from 255 round to 0.
  hc.incAction(4);
  EXPECT_EQ(white.Get(), 0u);
  // The last argument picks the channel. The amount -2.7 loses its fraction, and 256 - 2 = 254.
  hc.analogAction(0, -2.7f, 0, 0, 1);  // green: 0 - 2 wraps
  EXPECT_EQ(white.GetGreen(), 254);
  EXPECT_EQ(white.GetRed(), 0);

  struct Case {
    float before, after;
  } cases[] = {{0.0f, 0.1f}, {1.0f, 1.15f}, {-1.0f, -0.85f}};
  // The step grows with the size of the value, whatever its sign: 0.1 at 0, but 0.15 at both 1 and
  // -1.
  for (const Case& c : cases) {
    GVector3 v(c.before, 0, 0);
    GParamHandlerGVector3 hv(&v);
    hv.incAction(0);
    EXPECT_NEAR(v.x, c.after, 1e-6) << c.before;
    hv.incAction(7);  // no such component: nothing changes
    EXPECT_NEAR(v.x, c.after, 1e-6);
  }
}

TEST(ParamHandlers, AngleWrapsAfterEachChange) {
  float a = 170.0f;
  GParamHandlerDegAngle h(&a, 20.0f);
  // 170 + 20 = 190, which is the same angle as -170.
  h.incAction(0);
  EXPECT_FLOAT_EQ(a, -170.0f);
}

TEST(ParamHandlers, UInt8SaturatesAndBoolToggles) {
  uint8_t b = 250;
  GParamHandlerGUInt8 h(&b);
  h.analogAction(0, 10, 0, 0, 0);
  EXPECT_EQ(b, 255);
  h.incAction(0);
  EXPECT_EQ(b, 255);
  h.analogAction(0, -300, 0, 0, 0);
  EXPECT_EQ(b, 0);
  bool flag = false;
  GParamHandlerGBool hb(&flag);
  // A bool has no direction, so a decrement flips it just as well.
  hb.decAction(0);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(hb.GetValue().GetBool());
}

// Runs in a folder of its own: a manager that goes away writes "Params.txt"
// into the working folder.
class Params : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("orv_params_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    m_previousDir = fs::current_path();
    fs::current_path(dir);
    m_fs.Initialize();
    SetCurrentFileSystem(&m_fs);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the global pointer is cleared before the file system is destroyed,
    // and the working folder is left before it is deleted. Managers local to a test body are gone
    // by now, so the files they wrote are removed too.
    SetCurrentFileSystem(nullptr);
    m_fs.Destroy();
    fs::current_path(m_previousDir);
    fs::remove_all(dir);
  }
  fs::path dir;
  fs::path m_previousDir;
  CFileSystem m_fs;
};

TEST_F(Params, GroupsMergeAndParametersReplace) {
  ParamManager m;
  int32_t x = 1, y = 2, x2 = 3;
  GParamHandlerGInt32 hx(&x, 1, 0, 10), hy(&y, 1, 0, 10), hx2(&x2, 1, 0, 10);
  GParamGroup a("A", 7);
  a.AddParam(GParam("x", false, &hx));
  a.AddParam(GParam("y", true, &hy));
  m.AddParamGroup(a);
  // Same name, other class id: the groups merge and the first id, 7, stays.
  GParamGroup more("A", 99);
  more.AddParam(GParam("x", false, &hx2));
  m.AddParamGroup(more);

  GParamGroup* g = m.GetParamGroup("A");
  ASSERT_NE(g, m.end());
  EXPECT_EQ(g->GetClassId(), 7u);
  ASSERT_EQ(g->size(), 2u);
  // Replacing x drops the old entry and appends the new one, so x moves behind y.
  EXPECT_EQ(std::string(g->at(0).GetParamName().c_str()), "y");
  EXPECT_EQ(std::string(g->at(1).GetParamName().c_str()), "x");
  EXPECT_EQ(m.GetParamValue("A", "x").GetInt32(), 3);

  // A parameter of the group itself, and the group merged into itself.
  g->AddParam(g->at(0));
  // Re-adding y above moved it to the end, giving x, y. Merging the group into itself reads
  // entries while they are being replaced, and must keep both, their order and their handlers.
  m.AddParamGroup(*g);
  ASSERT_EQ(g->size(), 2u);
  EXPECT_EQ(std::string(g->at(0).GetParamName().c_str()), "x");
  EXPECT_EQ(std::string(g->at(1).GetParamName().c_str()), "y");
  EXPECT_EQ(g->at(1).GetHandler(), &hy);

  m.SetParamValue("A", "y", GVariant(9));  // read-only
  EXPECT_EQ(y, 2);
  EXPECT_EQ(m.GetParamGroup("none"), m.end());
  EXPECT_EQ(m.GetParam("none", "x"), nullptr);

  m.AddParamGroup(GParamGroup("B", 7));
  m.AddParamGroup(GParamGroup("C", 8));
  EXPECT_FALSE(m.RemoveParamGroup("nothing"));
  // Removal by class id takes every group with that id, here A and B. Only the empty C remains, so
  // when m is destroyed, after the handlers declared below it, it lists none of them.
  EXPECT_TRUE(m.RemoveParamGroup(7u));
  ASSERT_NE(m.GetParamGroup("C"), m.end());
  EXPECT_EQ(m.GetParamGroup("A"), m.end());
  EXPECT_EQ(m.GetParamGroup("B"), m.end());
}

TEST_F(Params, DumpWritesNineLines) {
  const std::string file = (dir / "Params.txt").string();
  int32_t x = 5;
  float y = 0.5f;
  GVector3 z(1, 2, 3);
  GParamHandlerGInt32 hx(&x, 1, 0, 10);
  GParamHandlerGReal hy(&y, 0.1f, 0, 1);
  GParamHandlerGVector3 hz(&z);
  {
    // This scope ends before the file is read. The manager's own dump on destruction goes to the
    // same path, since dir is the working folder, and must leave the same text.
    ParamManager m;
    GParamGroup a("A", 1), b("B", 2);
    a.AddParam(GParam("x", false, &hx));
    a.AddParam(GParam("y", false, &hy));
    b.AddParam(GParam("z", false, &hz));
    m.AddParamGroup(a);
    m.AddParamGroup(b);
    ASSERT_TRUE(m.SaveParams(file.c_str()));
  }
  // Binary mode keeps the "\r\n" line ends as written.
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::string stars(40, '*');
  // Each group takes three header lines and one per parameter: 3 + 2 for A and 3 + 1 for B make
  // nine. Values go through GVariant::ToString, so number formatting is not fixed here.
  const std::string expected = stars + "\r\n* A\r\n" + stars + "\r\nx : " + GVariant(5).ToString().c_str() +
                               "\r\ny : " + GVariant(0.5f).ToString().c_str() + "\r\n" + stars + "\r\n* B\r\n" +
                               stars + "\r\nz : " + GVariant(z).ToString().c_str() + "\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

TEST_F(Params, ManagerWritesParamsTxtWhenItGoes) {
  bool on = true;
  GParamHandlerGBool h(&on);
  {
    ParamManager empty;  // no group: nothing to write
  }
  EXPECT_FALSE(fs::exists(dir / "Params.txt"));
  {
    // The handler is declared outside this scope because the manager reads it while being
    // destroyed.
    ParamManager m;
    GParamGroup g("Flags", 3);
    g.AddParam(GParam("on", false, &h));
    m.AddParamGroup(g);
  }
  std::ifstream in(dir / "Params.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("* Flags\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("on : "), std::string::npos) << text;
}

}  // namespace
