// The cockpit instruments on scene objects made in the test: digit groups
// with their blank leading zeros, the segment table, the rev bar's lit
// share and its first gap, the needle's turn, floor and rest matrix, and
// the out-of-range calls that must only be reported.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/cockpit/CKD_3DNeedle.h"
#include "gamelib/racerender/cockpit/CKD_Digital3DDisplay.h"
#include "gamelib/racerender/cockpit/CKD_Digital3DNumber.h"
#include "gamelib/racerender/cockpit/CKD_RPM_DigitalBar.h"
#include "gamelib/racerender/cockpit/CockpitInstrumentOps.h"
#include "orv/ClassIds.h"
#include "orv/Report.h"

namespace {

// The report handler takes only a text and has no context argument, so this global points at the
// running test's list. While it is null, reports are dropped.
std::vector<std::string>* g_instrumentReports = nullptr;
void NoteInstrumentReport(const char* text) {
  if (g_instrumentReports) g_instrumentReports->push_back(text);
}

class InstrumentTest : public ::testing::Test {
 protected:
  // The list is connected before the handler goes in, so a report raised straight afterwards is
  // already caught.
  void SetUp() override {
    ORV::RegisterSceneClasses();
    g_instrumentReports = &reports_;
    previous_ = ORV::SetReportHandler(NoteInstrumentReport);
  }
  // Runs after the test body has returned, so instruments that are locals there are gone before
  // their objects are released. The old handler is put back first, and then the pointer to the
  // fixture's list is cleared.
  void TearDown() override {
    ORV::SetReportHandler(previous_);
    g_instrumentReports = nullptr;
    for (ORV::CObject3d* o : objects_) o->Release();
  }
  // The fixture keeps the reference that Create returns and gives it up in TearDown, so tests must
  // not release these objects themselves.
  ORV::CObject3d* Object() {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(ORV::ClassId::CNullObject);
    objects_.push_back(o);
    return o;
  }
  // A group of n digits with all seven segments of each digit.
  std::vector<std::vector<ORV::CObject3d*>> FillDisplay(CKD_Digital3DDisplay& display, int n) {
    // The result always has five slots and the group sits at the right end: n = 3 fills slots 2, 3
    // and 4 and leaves 0 and 1 empty. Only filled slots may go to Shown, which indexes seven
    // segments.
    std::vector<std::vector<ORV::CObject3d*>> segments(5);
    for (int slot = 5 - n; slot < 5; ++slot) {
      for (int s = 0; s < 7; ++s) {
        segments[slot].push_back(Object());
        display.SetElement(segments[slot].back(), slot, s);
      }
    }
    return segments;
  }
  // The digit a slot shows, read back from its segments: '-' blank, '?'
  // a pattern of no digit.
  static char Shown(const std::vector<ORV::CObject3d*>& segments) {
    // Reads back through the same table the display uses, so a wrong table row would go unnoticed
    // here; SegmentTableAndBadIndices checks the rows against literal patterns. Value 10 is the
    // blank pattern.
    CKD_Digital3DNumber table;
    for (int value = 0; value <= 10; ++value) {
      bool same = true;
      for (int s = 0; s < 7; ++s) same = same && CockpitOps::IsElementShown(segments[s]) == table.IsLit(value, s);
      if (same) return value == 10 ? '-' : static_cast<char>('0' + value);
    }
    return '?';
  }
  std::vector<std::string> reports_;
  std::vector<ORV::CObject3d*> objects_;
  ORV::ReportHandler previous_ = nullptr;
};

TEST_F(InstrumentTest, DigitGroupsBlankTheirLeadingZeros) {
  // Zeros are blanked only in front of the number: 105 keeps its middle zero, and 0 still shows
  // its last digit. A single digit shows the units of a larger value (17 gives 7), while five
  // digits stop at 99999 and a negative value shows as 0.
  const struct {
    int digits, value;
    const char* shown;  // the group's slots, left to right
  } cases[] = {
      {3, 0, "--0"},     {3, 105, "105"},   {3, 20, "-20"},   {3, 7, "--7"},    {1, 5, "5"},
      {1, 17, "7"},      {5, 10000, "10000"}, {5, 10203, "10203"}, {5, 304, "--304"}, {5, 99999, "99999"},
      {5, 123456, "99999"}, {5, -8, "----0"},  {4, 1000, "1000"},
  };
  for (const auto& c : cases) {
    CKD_Digital3DDisplay display(c.digits);
    auto segments = FillDisplay(display, c.digits);
    display.SetValue(c.value);
    std::string shown;
    for (int slot = 5 - c.digits; slot < 5; ++slot) shown += Shown(segments[slot]);
    EXPECT_EQ(shown, c.shown) << c.digits << " digits, value " << c.value;
    // Slots left of the group hold no digit at all, as opposed to a blank one.
    for (int slot = 0; slot < 5 - c.digits; ++slot) EXPECT_EQ(display.GetDigit(slot), nullptr);
  }
}

TEST_F(InstrumentTest, SegmentTableAndBadIndices) {
  // Segments: 0 lower left, 1 upper left, 2 top, 3 upper right, 4 lower
  // right, 5 bottom, 6 middle.
  CKD_Digital3DNumber digit;
  // One row per value, with the column as segment number; the last row is the blank, value 10. Row
  // 1, "0001100", lights segments 3 and 4, the two on the right.
  const char* rows[] = {"1111110", "0001100", "1011011", "0011111", "0101101", "0110111",
                        "1110111", "0011100", "1111111", "0111111", "0000000"};
  for (int v = 0; v <= 10; ++v)
    for (int s = 0; s < 7; ++s) EXPECT_EQ(digit.IsLit(v, s), rows[v][s] == '1') << v << " " << s;

  std::vector<ORV::CObject3d*> segs;
  // Segment 6 is left out on purpose, so that SetValue meets an incomplete digit.
  for (int s = 0; s < 6; ++s) {
    segs.push_back(Object());
    digit.SetElement(segs.back(), s);
  }
  // 7 and -1 lie just outside the segment range 0 to 6 and must not add to the count.
  digit.SetElement(Object(), 7);
  digit.SetElement(Object(), -1);
  EXPECT_EQ(digit.GetSegmentCount(), 6);
  // Drops whatever the setup calls reported, so the count below belongs to SetValue alone.
  reports_.clear();
  // The missing segment is reported once, yet the segments present are still set: a 1 shows
  // segment 3 and hides segment 0.
  digit.SetValue(1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("incomplete number!!"), std::string::npos);
  EXPECT_TRUE(CockpitOps::IsElementShown(segs[3]));
  EXPECT_FALSE(CockpitOps::IsElementShown(segs[0]));

  CKD_Digital3DDisplay display(2);
  reports_.clear();
  // Two different failures: slot 5 is past the last slot, while slot 0 is a valid index that a
  // two-digit group, using slots 3 and 4, leaves without a digit.
  display.SetElement(Object(), 5, 0);
  display.SetElement(Object(), 0, 0);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_[0].find("wrong index"), std::string::npos);
  EXPECT_NE(reports_[1].find("No digit"), std::string::npos);
  display.SetVisible(false);
  display.Destroy();
  EXPECT_EQ(display.GetDigit(4), nullptr);
}

TEST_F(InstrumentTest, RevBarLightsItsShare) {
  // The lit share is (rpm - min) / (max - min) times 60 or 10 elements. 4990 of 10000 gives 29.94
  // and must light 30, so truncating would fail. 12000 gives 72, more than the bar has, and simply
  // lights everything.
  const struct {
    int elements, gap, minRpm, maxRpm;
    float rpm;
    int lit;
  } cases[] = {
      {60, -1, 0, 10000, 5000.0f, 30}, {60, -1, 0, 10000, 4990.0f, 30}, {60, -1, 2000, 10000, 1999.0f, 0},
      {60, -1, 0, 10000, 12000.0f, 72}, {10, -1, 1000, 11000, 6000.0f, 5}, {60, 10, 0, 10000, 9000.0f, 54},
      {60, -1, 5000, 5000, 5000.0f, 0},  // an empty range lights nothing
  };
  for (const auto& c : cases) {
    CKD_RPM_DigitalBar bar;
    std::vector<ORV::CObject3d*> elements;
    for (int i = 0; i < c.elements; ++i) {
      elements.push_back(Object());
      if (i != c.gap) bar.SetElement(elements.back(), i);
    }
    SKD_InstrumentReadings readings;
    readings.m_bHasRevCounter = true;
    readings.m_iMinRpm = c.minRpm;
    readings.m_iMaxRpm = c.maxRpm;
    readings.m_fEngineRpm = c.rpm;
    // The bar takes its rpm range during this call, so the readings are filled in beforehand.
    bar.SetPhysicsComponent(&readings);
    EXPECT_EQ(bar.GetMinRpm(), c.minRpm);
    // Lit elements start hidden or shown at random: hide them all first.
    bar.SetVisible(true);
    bar.Update();
    const int count = c.gap >= 0 ? c.elements - 1 : c.elements;
    EXPECT_EQ(bar.GetElementCount(), count);
    // Update stops at the first empty slot. With the gap at 10 and a share of 54, elements 0 to 9
    // follow the share, while 54 to 59 stay shown although they lie above it.
    const int stop = c.gap >= 0 ? c.gap : c.elements;
    for (int i = 0; i < c.elements; ++i) {
      if (i == c.gap) continue;
      if (i < stop)
        EXPECT_EQ(CockpitOps::IsElementShown(elements[i]), i < c.lit) << c.rpm << " element " << i;
      else
        EXPECT_TRUE(CockpitOps::IsElementShown(elements[i])) << "past the gap the bar is not touched: " << i;
    }
  }
  CKD_RPM_DigitalBar bar;
  // 60 is the first index past the end, since the cases above fill 0 to 59.
  bar.SetElement(Object(), 60);
  bar.SetElement(Object(), -3);
  EXPECT_EQ(bar.GetElementCount(), 0);
  SKD_InstrumentReadings none;  // no rev-counter record: the range stays
  bar.SetPhysicsComponent(&none);
  EXPECT_EQ(bar.GetMaxRpm(), 10000);
  bar.Update();
}

TEST_F(InstrumentTest, NeedleTurnsFromItsAngleAtMinimum) {
  ORV::CObject3d* element = Object();
  // A tilt plus an offset makes the test sensitive to the order of the matrix product and to a
  // lost position.
  ORV::GMatrix rest(ORV::IdentityFlag);
  rest.BuildRotationOnXAxisDeg(30);
  rest.SetTranslation(ORV::GVector3(1, 2, 3));
  element->SetLocalMatrix(rest);

  SKD_InstrumentReadings readings;
  readings.m_bHasRevCounter = true;
  readings.m_iMinRpm = 1000;
  readings.m_iMaxRpm = 13000;
  readings.m_iAngleAtMin = 120;
  readings.m_iAngleAtMax = -120;
  // The angle is the one at minimum less value times degrees per unit, counted from the minimum:
  // at 7000 rpm, 120 - 6000 * -0.02 = 240. 500 is raised to the minimum of 1000, and 1000.9 is cut
  // to 1000.
  const struct {
    float rpm;
    int32_t value;
    float angle;  // degrees about y before the model's own matrix
  } cases[] = {{7000.0f, 7000, 240.0f}, {500.0f, 1000, 120.0f}, {13000.0f, 13000, 360.0f}, {1000.9f, 1000, 120.0f}};
  for (const auto& c : cases) {
    CKD_3DNeedle needle;
    needle.SetElement(element);
    needle.SetInputType(CKD_3DNeedle::kEngineSpeed);
    needle.SetPhysicsComponent(&readings);
    needle.ReadRange();
    EXPECT_FLOAT_EQ(needle.GetDegreesPerUnit(), -240.0f / 12000.0f);
    // Changed after the readings were attached: the needle reads them through the pointer at each
    // Update, so they must stay alive as long as it uses them.
    readings.m_fEngineRpm = c.rpm;
    needle.Update();
    EXPECT_EQ(needle.GetCurrentValue(), c.value) << c.rpm;
    ORV::GMatrix turn(ORV::IdentityFlag);
    turn.BuildRotationOnYAxisDeg(c.angle);
    ORV::GMatrix base = rest;
    // The offset is taken out before the product and put back after it, so the turn cannot move
    // the needle from its place.
    base.SetTranslation(ORV::GVector3(0, 0, 0));
    ORV::GMatrix expected = turn * base;
    expected.SetTranslation(ORV::GVector3(1, 2, 3));
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(element->GetLocalMatrix()(r, k), expected(r, k), 1e-5f) << c.rpm << " at " << r << "," << k;
    // The cases share one element, so Release must restore the rest matrix or the next needle
    // would start from a turned one.
    needle.Release();
    EXPECT_EQ(element->GetLocalMatrix(), rest) << "the model gets its matrix back";
  }

  // The road-speed needle without a range stays where the model put it;
  // with one it reads km/h, truncating the product.
  CKD_3DNeedle speed;
  speed.SetElement(element);
  speed.SetPhysicsComponent(&readings);
  // 10 m/s is 36 km/h. The value is computed even though the needle does not turn.
  readings.m_fRoadSpeed = 10.0f;
  speed.ReadRange();
  speed.Update();
  EXPECT_EQ(speed.GetCurrentValue(), 36);
  EXPECT_EQ(element->GetLocalMatrix(), rest);
  speed.SetRange(0, 360, 0.0f, -270.0f);
  // Called again so that the needle works with the range just set.
  speed.ReadRange();
  readings.m_fRoadSpeed = 27.7f;  // 99.72 km/h
  speed.Update();
  EXPECT_EQ(speed.GetCurrentValue(), 99);
  EXPECT_NE(element->GetLocalMatrix(), rest);
  // NaN has no defined conversion to an integer in C++, so the needle has to catch it and read 0.
  readings.m_fRoadSpeed = NAN;
  speed.Update();
  EXPECT_EQ(speed.GetCurrentValue(), 0);

  // A second element replaces the first; the rest matrix is the second's.
  ORV::CObject3d* other = Object();
  ORV::GMatrix otherRest(ORV::IdentityFlag);
  otherRest.SetTranslation(ORV::GVector3(5, 5, 5));
  other->SetLocalMatrix(otherRest);
  reports_.clear();
  speed.SetElement(other);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("Overwriting Element!!"), std::string::npos);
  // Turns the second element first, so that the check after Release shows a real restore.
  speed.Update();
  speed.Release();
  EXPECT_EQ(other->GetLocalMatrix(), otherRest);
  speed.Update();  // nothing without an element
}

}  // namespace
