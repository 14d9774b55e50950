// The highlights list: candidates kept by score within their window, the
// capacity by race length, and the segments built at the race's end.
#include <gtest/gtest.h>

#include "gamelib/vehicles/replay/CKD_HighlightList.h"

namespace {

CKD_HighlightList::SKD_Config SixSecondWindow() {
  CKD_HighlightList::SKD_Config c;
  c.m_fBeforeEventTime = 2.0f;
  c.m_fAfterEventTime = 4.0f;
  c.m_iNumberOfItems = 10;
  c.m_iMaxNumberOfItems = 20;
  c.m_aiRepeat[1] = 1;  // overtakes play twice
  return c;
}

TEST(Highlights, CapacityRisesWithTheLaps) {
  CKD_HighlightList h;
  h.SetConfig(SixSecondWindow());
  struct Case {
    int laps, capacity;
  };
  for (const Case c : {Case{1, 10}, Case{3, 10}, Case{10, 13}, Case{14, 15}, Case{25, 20}, Case{40, 20}}) {
    h.SetCapacityForLaps(c.laps);
    EXPECT_EQ(h.GetCapacity(), c.capacity) << c.laps;
  }
}

TEST(Highlights, ACandidateInsideTheWindowReplacesOnlyWithAHigherScore) {
  struct Case {
    int secondScore;
    int keptScore;
  };
  for (const Case c : {Case{50, 80}, Case{80, 80}, Case{120, 120}}) {
    CKD_HighlightList h;
    h.SetConfig(SixSecondWindow());
    h.SetCapacityForLaps(3);
    h.Add(1, 80, 30.0f, CKD_HighlightList::KIND_OVERTAKE);
    h.Add(2, c.secondScore, 31.0f, CKD_HighlightList::KIND_OVERTAKE);
    ASSERT_EQ(h.GetCount(), 1) << c.secondScore;
    EXPECT_EQ(h.GetItem(0).m_iScore, c.keptScore);
    EXPECT_EQ(h.GetItem(0).m_iRepeat, 1);
  }
  // Beyond the capacity the lowest score drops out.
  CKD_HighlightList h;
  h.SetConfig(SixSecondWindow());
  h.SetCapacityForLaps(1);
  for (int i = 0; i < 12; ++i) h.Add(i, 100 + i, 10.0f * static_cast<float>(i), CKD_HighlightList::KIND_FALL);
  ASSERT_EQ(h.GetCount(), 10);
  for (int i = 0; i < h.GetCount(); ++i) EXPECT_GE(h.GetItem(i).m_iScore, 102);
}

TEST(Highlights, SegmentsWithStartAndFinish) {
  CKD_HighlightList h;
  h.SetConfig(SixSecondWindow());
  h.SetCapacityForLaps(3);
  h.Add(4, 90, 3.0f, CKD_HighlightList::KIND_FALL);       // overlaps the start
  h.Add(5, 70, 40.0f, CKD_HighlightList::KIND_OVERTAKE);
  h.Build(100.0f, 0, 80.0f, 7);  // the race began at manager time 100
  ASSERT_EQ(h.GetCount(), 3);
  // The start absorbs the overlapping fall.
  EXPECT_EQ(h.GetItem(0).m_iKind, CKD_HighlightList::KIND_START);
  EXPECT_FLOAT_EQ(h.GetItem(0).m_fStart, 98.0f);
  EXPECT_FLOAT_EQ(h.GetItem(0).m_fEnd, 108.0f);
  EXPECT_EQ(h.GetItem(1).m_iKind, CKD_HighlightList::KIND_OVERTAKE);
  EXPECT_FLOAT_EQ(h.GetItem(1).m_fStart, 138.0f);
  EXPECT_FLOAT_EQ(h.GetItem(1).m_fEnd, 144.0f);
  EXPECT_EQ(h.GetItem(2).m_iKind, CKD_HighlightList::KIND_FINISH);
  EXPECT_EQ(h.GetItem(2).m_iVehicle, 7);
  EXPECT_FLOAT_EQ(h.GetItem(2).m_fStart, 178.0f);
  EXPECT_FLOAT_EQ(h.GetItem(2).m_fEnd, 184.0f);

  // A retired player's race has no finish segment and nothing moves by 500 s.
  CKD_HighlightList r;
  r.SetConfig(SixSecondWindow());
  r.SetCapacityForLaps(3);
  r.Add(5, 70, 40.0f, CKD_HighlightList::KIND_OVERTAKE);
  r.Build(100.0f, 0, -1.0f, 7);
  ASSERT_EQ(r.GetCount(), 2);
  EXPECT_EQ(r.GetItem(1).m_iKind, CKD_HighlightList::KIND_OVERTAKE);
  EXPECT_FLOAT_EQ(r.GetItem(1).m_fStart, 138.0f);
}

}  // namespace
