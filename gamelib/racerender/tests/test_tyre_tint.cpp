// How dirty a tyre looks: the interpolator that paces the tint, and the
// record that follows the terrain under the tyre.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/racerender/marks/CKD_LinearInterpolator.h"
#include "gamelib/racerender/marks/CKD_TyreTintRecord.h"

namespace {

TEST(LinearInterpolatorTest, RunsForwardsOrBackwardsAndStopsAtTheEnds) {
  const struct Case {
    bool reversed;
    std::vector<float> values;  // returned by successive Advance(1)
  } cases[] = {
      {false, {10, 20, 30, 40, 50, 50, 50}},
      {true, {50, 40, 30, 20, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    CKD_LinearInterpolator li;
    li.Restart(10.0f, 50.0f, 4.0f, c.reversed);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(c.values[i], li.Advance(1.0f)) << c.reversed << " " << i;
    EXPECT_FALSE(li.IsRunning());
  }
  CKD_LinearInterpolator idle;
  EXPECT_FLOAT_EQ(0.0f, idle.Advance(1.0f));
  idle.Restart(5.0f, 9.0f, 0.0f, false);  // no duration: stays at its start
  EXPECT_FLOAT_EQ(5.0f, idle.Advance(1.0f));
}

// Runs a record over a terrain for `steps` updates with level steps of 1.
int Drive(CKD_TyreTintRecord& r, int terrain, int steps, bool wet) {
  int tint = 0;
  for (int i = 0; i < steps; ++i) {
    r.Update(terrain);
    tint = r.UpdateLevel(wet, 1.0f);
  }
  return tint;
}

TEST(TyreTintRecordTest, LeavingThePavedSurfaceDirtiesTheTyreAndTarmacCleansIt) {
  const int kTarmac = 0, kGrass = 1, kGravel = 2;
  const struct Case {
    bool wet;
    int most;
  } cases[] = {{true, 255}, {false, 150}};
  for (const Case& c : cases) {
    CKD_TyreTintRecord r;
    Drive(r, kTarmac, 3, c.wet);
    EXPECT_EQ(kTarmac, r.GetSurface());
    // Leaving tarmac takes effect at once: the previous contact was paved.
    r.Update(kGrass);
    EXPECT_EQ(kGrass, r.GetSurface());
    r.UpdateLevel(c.wet, 1.0f);
    EXPECT_EQ(c.most, Drive(r, kGrass, 10, c.wet)) << c.wet;
    // Another unpaved surface changes nothing.
    EXPECT_EQ(c.most, Drive(r, kGravel, 30, c.wet)) << c.wet;
    // Back on tarmac the tint falls to nothing over 40 steps.
    const int early = Drive(r, kTarmac, 5, c.wet);
    EXPECT_GT(early, 0);
    EXPECT_LT(early, c.most);
    EXPECT_EQ(0, Drive(r, kTarmac, 40, c.wet)) << c.wet;
  }
}

TEST(TyreTintRecordTest, SurfacesTakeEffectAsTheirRunsAllow) {
  CKD_TyreTintRecord r;
  // After a reset the first paved contact counts on the second update.
  r.Update(3);
  EXPECT_EQ(CKD_TyreTintRecord::kNoSurface, r.GetSurface());
  r.Update(3);
  EXPECT_EQ(3, r.GetSurface());
  // Leaving tarmac takes effect at once; moving from one unpaved surface
  // to another needs more than 20 contacts in a row.
  r.Update(5);
  EXPECT_EQ(5, r.GetSurface());
  r.Update(6);  // unpaved after unpaved: not yet
  EXPECT_EQ(5, r.GetSurface());
  for (int i = 0; i < 20; ++i) r.Update(6);
  EXPECT_EQ(5, r.GetSurface());
  r.Update(6);
  EXPECT_EQ(6, r.GetSurface());
  const struct {
    int terrain;
    bool paved;
  } table[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, false}, {7, true},
               {10, true}, {11, false}, {12, false}, {13, true}, {18, true}, {19, false}, {21, false}, {22, false},
               {-1, false}, {1000, false}};
  for (const auto& t : table) EXPECT_EQ(t.paved, CKD_TyreTintRecord::IsPaved(t.terrain)) << t.terrain;
}

}  // namespace
