// List models: rows, stepping at the ends and the texts they answer; the
// bounded item list with its normalising, its visible rows and a full list
// or a bad position refusing the item.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/menus/toolkit/CKD_ZItemList.h"
#include "gamelib/menus/toolkit/ZTK_BoxAdviceListModel.h"
#include "gamelib/menus/toolkit/ZTK_DefaultListModel.h"
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldMapListModel.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldVectorListModel.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

// Drives the list models and the bounded item list directly, with no movie loaded. A model writes
// a row's text into a CKD_ZTextEntry, which holds either a literal or a dictionary key with a
// column. Literal reads the first kind and gives an empty string for the second, so a keyed entry
// cannot pass for an expected number or time. The item list is checked by address as well as by
// value, since it may hold the caller's pointer or a copy of its own.
std::u16string Literal(const CKD_ZTextEntry& e) { return e.IsLiteral() && e.GetText() ? e.GetText() : u""; }

TEST(ListModels, DefaultModelStepsWithinItsEnds) {
  // A step that would pass an end is not taken at all, rather than cut short: in 0..10 by 3,
  // Next(9) would be 12 and stays 9, not 10, and Prev(2) would be -1 and stays 2.
  const struct {
    int min, max, step, from, next, prev;
  } cases[] = {
      {0, 100, 1, 100, 100, 99}, {0, 100, 1, 0, 1, 0}, {0, 10, 3, 9, 9, 6}, {0, 10, 3, 2, 5, 2}, {5, 5, 1, 5, 5, 5},
  };
  for (const auto& c : cases) {
    ZTK_DefaultListModel m(c.min, c.max, c.step);
    EXPECT_EQ(c.next, m.Next(c.from)) << c.min << ".." << c.max << " step " << c.step << " from " << c.from;
    EXPECT_EQ(c.prev, m.Prev(c.from)) << c.min << ".." << c.max << " step " << c.step << " from " << c.from;
  }
  ZTK_DefaultListModel m(0, 100, 1);
  CKD_ZTextEntry text;
  ASSERT_TRUE(m.GetItemText(42, 0, text));
  EXPECT_EQ(u"42", Literal(text));
  EXPECT_FALSE(m.GetItemText(42, 1, text));
}

TEST(ListModels, MapModelListsItsKeysInOrder) {
  ZTK_TextfieldMapListModel m;
  // Key 0 is a valid key, so an empty model has to answer -1.
  EXPECT_EQ(-1, m.GetFirst());
  EXPECT_EQ(-1, m.GetLast());
  // Asking for an absent key creates its entry, so GetEntry cannot serve as a mere lookup.
  m.GetEntry(7);
  EXPECT_EQ(7, m.GetFirst());
  EXPECT_EQ(7, m.GetLast());
  m.Clear();
  // The keys go in unsorted, and each entry's column repeats its key, so a text read back shows
  // which entry it came from.
  for (uint8_t k : {9, 2, 5}) m.GetEntry(k).SetId("MENU_ITEM", k);
  // The ends differ: Next at the last key stays (9 gives 9), while Prev at the first gives -1. A
  // key that is not in the model, such as 4, answers itself both ways.
  const struct {
    int key, next, prev;
  } cases[] = {{5, 9, 2}, {9, 9, 5}, {2, 5, -1}, {4, 4, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.next, m.Next(c.key)) << c.key;
    EXPECT_EQ(c.prev, m.Prev(c.key)) << c.key;
  }
  CKD_ZTextEntry text;
  ASSERT_TRUE(m.GetItemText(5, 0, text));
  EXPECT_EQ(CKD_ZID("MENU_ITEM").Get(), text.GetKey());
  EXPECT_EQ(5, text.GetColumn());
  EXPECT_FALSE(m.GetItemText(4, 0, text));
  EXPECT_FALSE(m.GetItemText(5, 1, text));
  // Every key fits, in order.
  for (int k = 255; k >= 0; --k) m.GetEntry(static_cast<uint8_t>(k));
  // Keys 2, 5 and 9 were there already and are reused, so the count is 256 and not 259.
  EXPECT_EQ(256u, m.GetCount());
  EXPECT_EQ(0, m.GetFirst());
  EXPECT_EQ(255, m.GetLast());
  // Entry 9 keeps the text it had before the other keys were put in around it.
  ASSERT_TRUE(m.GetItemText(9, 0, text));
  EXPECT_EQ(9, text.GetColumn());
}

TEST(ListModels, VectorAndKeyColumnModels) {
  ZTK_TextfieldVectorListModel v;
  EXPECT_EQ(-1, v.GetFirst());
  EXPECT_EQ(-1, v.GetLast());
  CKD_ZTextEntry e;
  for (int i = 0; i < 40; ++i) {
    // One entry is refilled for every row; row 33 still reading "33" below means the model keeps
    // its own copy.
    e.SetNumber(i, 0, 99);
    v.AddItem(e);
  }
  EXPECT_EQ(39, v.GetLast());
  ASSERT_TRUE(v.GetItemText(33, 0, e));
  EXPECT_EQ(u"33", Literal(e));
  EXPECT_FALSE(v.GetItemText(40, 0, e));

  // Both tyre models share one key: dry takes columns 0 to 2, and wet goes on with 3 and 4.
  const struct {
    const char* what;
    ZTK_ListModel* model;
    const char* key;
    int rows, firstColumn;
  } cases[] = {
      {"dry tyres", new ZTK_TireListModel(false), "TIRE_TYPE", 3, 0},
      {"wet tyres", new ZTK_TireListModel(true), "TIRE_TYPE", 2, 3},
      {"weather", new ZTK_WeatherSelectionListModel, "WEATHER_CONDITION", 5, 0},
      {"styles", new ZTK_GameStyleListModel, "REALISM_STYLE", 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rows - 1, c.model->GetLast()) << c.what;
    for (int r = 0; r < c.rows; ++r) {
      ASSERT_TRUE(c.model->GetItemText(r, 0, e)) << c.what;
      EXPECT_EQ(CKD_ZID(c.key).Get(), e.GetKey()) << c.what;
      EXPECT_EQ(c.firstColumn + r, e.GetColumn()) << c.what;
    }
    EXPECT_FALSE(c.model->GetItemText(c.rows, 0, e)) << c.what;
    // Deleting through ZTK_ListModel* relies on that base having a virtual destructor.
    delete c.model;
  }
  ZTK_GameStyleListModel styles;
  styles.SetCustom(true);
  // The custom style adds a sixth row, moving the last index from 4 to 5.
  EXPECT_EQ(5, styles.GetLast());
}

TEST(ItemList, IndicesNormaliseAndVisibleRowsWrap) {
  int values[5] = {10, 11, 12, 13, 14};
  CKD_ZItemList wrap(3, true, 5), clamp(3, false, 5);
  for (int& v : values) {
    ASSERT_TRUE(wrap.Add(&v));
    ASSERT_TRUE(clamp.Add(&v));
  }
  EXPECT_TRUE(wrap.Prev());
  EXPECT_EQ(4, wrap.GetCurrent());
  EXPECT_TRUE(wrap.Next());
  EXPECT_EQ(0, wrap.GetCurrent());
  EXPECT_FALSE(clamp.Prev());
  EXPECT_EQ(0, clamp.GetCurrent());
  // An index past the end is brought back to the last item and still reported as a success, unlike
  // the Prev above that could not move.
  EXPECT_TRUE(clamp.SetIndex(9));
  EXPECT_EQ(4, clamp.GetCurrent());

  // Focus row 1 of 3: the rows around the current item.
  int index = 0;
  // A row shows item current + row - 1. Row 0 at item 0 gives -1, which wraps to 4 or stays -1
  // with a null item; row 2 at item 4 gives 5, which wraps to 0 or becomes -1. kCurrentRow asks
  // for the current item itself.
  const struct {
    CKD_ZItemList* list;
    int current, row, index;
  } cases[] = {
      {&wrap, 0, 0, 4}, {&wrap, 0, 1, 0}, {&wrap, 4, 2, 0}, {&clamp, 0, 0, -1}, {&clamp, 4, 2, -1},
      {&clamp, 2, CKD_ZItemList::kCurrentRow, 2},
  };
  for (const auto& c : cases) {
    c.list->SetIndex(c.current);
    void* item = c.list->Get(c.row, &index);
    EXPECT_EQ(c.index, index) << c.current << " row " << c.row;
    EXPECT_EQ(c.index < 0 ? nullptr : &values[c.index], item);
  }
}

TEST(ItemList, AFullListAndABadPositionRefuseTheItem) {
  plyxtest::ReportLog log;
  int a = 1, b = 2, c = 3;
  CKD_ZItemList list(1, false, 2);
  EXPECT_TRUE(list.Add(&a, true, sizeof a));  // an owned copy
  EXPECT_TRUE(list.Add(&b));
  EXPECT_FALSE(list.Add(&c));
  EXPECT_TRUE(log.Contains("too much items!"));
  EXPECT_EQ(2, list.GetCount());
  EXPECT_FALSE(list.SetItem(2, &c));
  EXPECT_FALSE(list.SetItem(-1, &c));
  EXPECT_TRUE(log.Contains("invalid item index!"));
  // An owned copy of size 0 is refused before the old item is touched, so position 0 still reads 1
  // below.
  EXPECT_FALSE(list.SetItem(0, &c, true, 0));
  EXPECT_TRUE(log.Contains("i_iCopySize"));
  int index = 0;
  EXPECT_EQ(1, *static_cast<int*>(list.Get(CKD_ZItemList::kCurrentRow, &index)));  // kept
  EXPECT_NE(&a, list.Get(CKD_ZItemList::kCurrentRow, &index));                     // a copy
  EXPECT_TRUE(list.SetItem(0, &c));  // the owned copy is given back first
  EXPECT_EQ(&c, list.Get(CKD_ZItemList::kCurrentRow, &index));

  // Sorting keeps owned copies with their items.
  CKD_ZItemList sorted(1, false, 3);
  sorted.Add(&c, true, sizeof c);
  sorted.Add(&a);
  sorted.Add(&b, true, sizeof b);
  // The comparator receives pointers to the list's item pointers, hence the two dereferences to
  // reach each int.
  ASSERT_TRUE(sorted.Sort([](const void* x, const void* y) {
    return **static_cast<int* const*>(x) - **static_cast<int* const*>(y);
  }));
  for (int i = 0; i < 3; ++i) {
    sorted.SetIndex(i);
    EXPECT_EQ(i + 1, *static_cast<int*>(sorted.Get(CKD_ZItemList::kCurrentRow, &index)));
  }
  // The comma sets the index before the read. The item added without a copy still has the caller's
  // address after moving from second place to first.
  EXPECT_EQ(&a, (sorted.SetIndex(0), sorted.Get(CKD_ZItemList::kCurrentRow, &index)));
  CKD_ZItemList empty(1, false, 1);
  EXPECT_FALSE(empty.Sort(nullptr));
  EXPECT_FALSE(empty.Sort([](const void*, const void*) { return 0; }));
  EXPECT_TRUE(log.Contains("cannot find items"));
}

}  // namespace

namespace {

TEST(ListModels, AdviceTimesShowHoursMinutesAndSeconds) {
  // Hours, minutes and seconds each take two digits: 3725 is 1 * 3600 + 2 * 60 + 5, shown as
  // 01:02:05.
  const struct {
    float seconds;
    const char16_t* shown;
  } cases[] = {
      {65.0f, u"00:01:05"}, {3599.0f, u"00:59:59"}, {3725.0f, u"01:02:05"}, {7322.0f, u"02:02:02"},
  };
  for (const auto& c : cases) {
    CKD_ZTextEntry text;
    ZTK_BoxAdviceListModel::FormatAdviceTime(c.seconds, text);
    EXPECT_EQ(std::u16string(c.shown), Literal(text)) << c.seconds;
  }
  // Without an advice queue the model is empty.
  ZTK_BoxAdviceListModel advices;
  CKD_ZTextEntry text;
  // The advice queue is shared by the whole process, so the empty case is checked only when none
  // exists.
  if (!CDB_RaceAdviceMng::Existing()) {
    EXPECT_EQ(-1, advices.GetLast());
    EXPECT_FALSE(advices.GetItemText(0, 1, text));
  }
}

// An advice of a weekend names its session; outside a weekend it has none,
// and the list names the mode it came in rather than the first session.
TEST(ListModels, AdviceSessionsNameTheWeekendsSessionOrTheMode) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  ASSERT_NE(nullptr, db);
  const struct {
    int32_t mode, session;
    const char* key;
    uint16_t column;
  } cases[] = {
      {DB::WEEKEND, DB::FREE_PRACTICE_1, "RACE_SESSION_TITLE", 0},
      {DB::WEEKEND, DB::FREE_PRACTICE_2, "RACE_SESSION_TITLE", 1},
      {DB::CHAMPIONSHIP, DB::RACE_1, "RACE_SESSION_TITLE", 8},
      {DB::TIMEATTACK, DB::SESSION_NONE, "TIME_ATTACK", 0},
      {DB::QUICKRACE, DB::SESSION_NONE, "QUICKRACE", 0},
      {DB::ONLINE_QUICKRACE, DB::SESSION_NONE, "QUICKRACE", 0},
  };
  for (const auto& c : cases) {
    // The formatter gets only the session and takes the mode from the database, so the mode must
    // be set before the call.
    db->m_eGameMode = c.mode;
    CKD_ZTextEntry text;
    ZTK_BoxAdviceListModel::FormatAdviceSession(c.session, text);
    EXPECT_EQ(CKD_ZID(c.key).Get(), text.GetKey()) << c.mode << " " << c.session;
    EXPECT_EQ(c.column, text.GetColumn()) << c.mode << " " << c.session;
  }
  CDB_QRBDatabase::Destroy();
}

}  // namespace
