// A paged table over a page built from a checked-in source: rows filled
// from the model, clips with no row behind them hidden, highlighted rows,
// the arrows and the "page of pages" texts, and refreshes driven by the
// model's change notification only.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldVectorListModel.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Memory.h"

using namespace menutest;

namespace {

// Rows "name<i>" with a score i * 10; rows listed in `highlighted` answer
// style 5.
class ScoreModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return 2; }
  // This is the index of the last row and not a count, so an empty model answers -1.
  int GetLast() override { return rows - 1; }
  int GetItemStyle(int row) override { return row == highlighted ? kHighlightStyle : kNormalStyle; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override {
    // Counted before the range check, so requests for rows that do not exist show up as well. The
    // quiet frame test compares this count before and after.
    ++asked;
    if (row < 0 || row >= rows || column > 1) return false;
    if (column == 0) {
      // The row becomes a single digit, which holds for rows 0 to 9 only; a larger model would
      // need real number formatting.
      const std::u16string name = u"name" + std::u16string(1, static_cast<char16_t>(u'0' + row));
      text.SetString(name.c_str(), true);
    } else {
      text.SetNumber(row * 10, 0, 999);
    }
    return true;
  }
  // Tests write these fields directly. The table learns of it only through NotifyChanged followed
  // by Refresh, or when a page is set again.
  int rows = 7;
  // No row has index -1, so nothing is highlighted until a test picks a row.
  int highlighted = -1;
  int asked = 0;
};

// The table keeps a pointer to the model and the paged table one to the table. Members are
// destroyed in reverse order, so declaring them as model, table, paged table keeps each target
// alive longer than its user.
class TableScreen : public CVOS_ZView {
 public:
  explicit TableScreen(CKD_ZFlashFile* movie)
      : CVOS_ZView(movie),
        m_oTable(3, 2, 0, 0, true, false, "MOV_hgl", "BTN_row", "MOV_table"),
        m_oPaged(nullptr, false, "TXT_page", "TXT_pages", "BTN_prev", "BTN_next") {
    m_oTable.SetTextName(0, "TXT_name");
    m_oTable.SetTextName(1, "TXT_score");
    m_oTable.SetModel(&model);
    // The paged table was built with a null table and gets the real one here, after the table has
    // its text names and its model.
    m_oPaged.SetTable(&m_oTable);
    // Only the paged table is added as a plug-in; the inner table is worked through it.
    AddPlugin(&m_oPaged);
  }
  ScoreModel model;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPaged;
};

// Set when Load calls MakeTableScreen, so S() can be used only after SetUp has loaded the page.
TableScreen* g_tableScreen = nullptr;
CKD_ZView* MakeTableScreen(CKD_ZFlashFile* movie, const char*) {
  return g_tableScreen = ORV::GMemNew<TableScreen>(ORV::gmem, "", 0, "", movie);
}

class Tables : public MenuFixture {
 public:
  void SetUp() override {
    MenuFixture::SetUp();
    const int id = Player().Load(Movie("table").c_str(), 0, &MakeTableScreen, 0, 0);
    ASSERT_NE(0, id);
    m_movie = Player().GetFlashFile(id);
    // The clips are bound while frames run. The check below stops the test before its body if the
    // table clip is still missing, since Clip() and the clicks depend on it.
    Frame();
    Frame();
    ASSERT_NE(nullptr, S().m_oTable.GetPlacedObj());
  }
  TableScreen& S() { return *g_tableScreen; }
  // What row clip j shows: "-" hidden, else its name and score, with "*"
  // for the highlighted look.
  std::string Clip(int j) {
    ZTK_TableRow* row = S().m_oTable.GetRow(j);
    // The row state is looked at first: without a row there is no need for a clip. Current() then
    // gives the normal or the highlighted set, whichever the row is using.
    if (row->GetState() == ZTK_TableRow::kNoRow) return "-";
    ZTK_AbstractObjectSet& set = row->Current();
    CKD_ZPlacedObj* clip = set.GetPlacedObj();
    // A row with data but no visible clip gets its own word, so it cannot pass for a row that is
    // rightly hidden.
    if (!clip || !clip->IsVisible()) return "unbound";
    std::string out = row->GetState() == ZTK_TableRow::kShowHighlight ? "*" : "";
    for (int i = 0; i < 2; ++i) {
      CKD_ZPlacedObj* text = set.GetText(i)->GetPlacedObj();
      if (!text) return out + "no text";
      const char16_t* s = text->GetTextEntry() ? text->GetTextEntry()->GetText() : nullptr;
      // Each character is cut to one byte, which is enough for the plain letters and digits the
      // model writes.
      for (; s && *s; ++s) out += static_cast<char>(*s);
      if (i == 0) out += ":";
    }
    return out;
  }
  std::string Page() { return Literal(S().m_oPaged, "TXT_page") + "/" + Literal(S().m_oPaged, "TXT_pages"); }
  std::string Literal(ZTK_PagedTable&, const char* name) {
    // Looked up in the movie by name, so the result is what the placed text holds and not what the
    // paged table believes it set. A missing text gives an empty string.
    CKD_ZPlacedObj* o = m_movie->GetDisplayList()->FindByName(name);
    const char16_t* s = o && o->GetTextEntry() ? o->GetTextEntry()->GetText() : nullptr;
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
  }
  bool Shown(CKD_ZOTextButton& b) { return b.IsShown(true); }
  CKD_ZFlashFile* m_movie = nullptr;
};

TEST_F(Tables, PagesOfAModelWithArrowsAndPageTexts) {
  // Seven rows over three clips make three pages, and clip j of page p shows row p * 3 + j: page
  // 1, clip 2 is row 5. The last page has row 6 alone, so its other two clips hide.
  const struct {
    int page;
    const char* clips[3];
    bool prev, next;
    const char* pages;
  } cases[] = {
      {0, {"name0:0", "name1:10", "name2:20"}, false, true, "1/3"},
      {1, {"name3:30", "name4:40", "name5:50"}, true, true, "2/3"},
      {2, {"name6:60", "-", "-"}, true, false, "3/3"},
  };
  for (const auto& c : cases) {
    S().m_oPaged.SetPage(c.page, false);
    // No frame runs between setting the page and reading the clips, so SetPage itself must fill
    // the rows.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c.clips[j], Clip(j)) << "page " << c.page << " clip " << j;
    EXPECT_EQ(c.prev, Shown(S().m_oPaged.PrevButton())) << c.page;
    EXPECT_EQ(c.next, Shown(S().m_oPaged.NextButton())) << c.page;
    EXPECT_EQ(c.pages, Page()) << c.page;
  }
  EXPECT_EQ(3, S().m_oPaged.GetPageCount());
}

TEST_F(Tables, DownOnTheLastRowTurnsThePageWhileTheArrowShows) {
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(1, S().m_oPaged.GetPage());
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(2, S().m_oPaged.GetPage());
  Press(CKD_ZInputMng::kPovDown);  // the next arrow is hidden: nothing turns
  EXPECT_EQ(2, S().m_oPaged.GetPage());
  Press(CKD_ZInputMng::kPovUp);
  EXPECT_EQ(1, S().m_oPaged.GetPage());
  EXPECT_EQ("name3:30", Clip(0));
}

TEST_F(Tables, ClickedArrowsTurnThePagesAsUpAndDownDo) {
  // The clicks build on each other, from page 0 up to 2 and back to 0. Their order matters,
  // because the previous arrow is hidden on the first page and the next arrow on the last.
  const struct {
    bool next;
    int page;
  } clicks[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}};
  for (const auto& c : clicks) {
    CKD_ZOTextButton& arrow = c.next ? S().m_oPaged.NextButton() : S().m_oPaged.PrevButton();
    ASSERT_TRUE(Click(arrow.GetPlacedObj()));
    EXPECT_EQ(c.page, S().m_oPaged.GetPage());
  }
  // The paged table uses up the arrow clicks itself; none may reach the flow as a raised
  // transition.
  EXPECT_TRUE(m_flow.raised.empty());
}

TEST_F(Tables, TheModelsNotificationRefreshesAndAQuietFrameFillsNothing) {
  // The last page is chosen so that the removal of rows further down leaves it past the end.
  S().m_oPaged.SetPage(2, false);
  const int asked = S().model.asked;
  Frame();
  Frame();
  EXPECT_EQ(asked, S().model.asked);  // nothing is filled per frame

  // Rows removed so that the page lies past the last row: one page back.
  S().model.rows = 4;
  // Row 1 belongs to page 0, so the highlight is not seen on page 1 and appears only after the
  // page is set back to 0.
  S().model.highlighted = 1;
  S().model.NotifyChanged();
  S().m_oPaged.Refresh();
  // Four rows need two pages, so page 2, which began at row 6, is gone and the table falls back to
  // page 1 with row 3 alone.
  EXPECT_EQ(1, S().m_oPaged.GetPage());
  EXPECT_EQ("name3:30", Clip(0));
  EXPECT_EQ("-", Clip(1));
  EXPECT_EQ("2/2", Page());
  S().m_oPaged.SetPage(0, false);
  Frame();  // the highlighted clip shows and places its texts
  EXPECT_EQ("*name1:10", Clip(1));  // the highlighted look, filled from row 1
  EXPECT_EQ("name0:0", Clip(0));

  // An empty model: no arrows, 0 of 0.
  S().model.rows = 0;
  S().model.NotifyChanged();
  S().m_oPaged.Refresh();
  EXPECT_EQ("-", Clip(0));
  EXPECT_FALSE(Shown(S().m_oPaged.PrevButton()));
  EXPECT_FALSE(Shown(S().m_oPaged.NextButton()));
  // With no rows the page text drops to 0 as well, instead of showing a first page of none.
  EXPECT_EQ("0/0", Page());
}

}  // namespace

namespace {

// Even rows show a picture named after the row; odd rows answer none.
class FaceModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return 1; }
  int GetImageColumnCount() override { return 1; }
  int GetLast() override { return 3; }
  bool GetItemText(int row, int, CKD_ZTextEntry& text) override {
    text.SetNumber(row, 0, 9);
    return true;
  }
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override {
    if (column != 0 || row % 2) return false;
    // Odd rows have already been turned away and the last row is 3, so only rows 0 and 2 get here.
    image.SetTextureName(row == 0 ? "face_0" : "face_2");
    return true;
  }
};

TEST(ObjectSets, ImagesTheModelDoesNotAnswerForAreHidden) {
  FaceModel model;
  ZTK_DummyImageTemplate<1, 1> set("MOV_face");
  set.SetImageName(0, "IMG_face");
  // One set is filled three times on purpose: row 1 must hide the picture left by row 0, and row 2
  // must bring the image back.
  const struct {
    int row;
    bool shown;
    const char* picture;
  } cases[] = {{0, true, "face_0"}, {1, false, nullptr}, {2, true, "face_2"}};
  for (const auto& c : cases) {
    set.FillFromModel(c.row, &model);
    EXPECT_TRUE(set.GetText(0)->IsActiveWish()) << c.row;
    EXPECT_EQ(c.shown, set.GetImage(0)->IsActiveWish()) << c.row;
    if (c.picture) {
      EXPECT_EQ(CKD_ZID(c.picture).Get(), set.GetImageData(0)->id) << c.row;
      // Still one item after several fills, so a new picture replaces the old one and is not added
      // to it.
      EXPECT_EQ(1u, set.GetImage(0)->GetItemCount());
    }
  }
  // A table shares out image items to its rows the same way.
  ZTK_Table table(2, 1, 1, 0, false, false, "MOV_hgl", "MOV_face", "MOV_faces");
  table.SetImageName(0, "IMG_face");
  table.SetModel(&model);
  // Nothing is refreshed and no frame runs first, so SetModel alone must have filled the rows.
  EXPECT_TRUE(table.GetRow(0)->Normal().GetImage(0)->IsActiveWish());
  EXPECT_FALSE(table.GetRow(1)->Normal().GetImage(0)->IsActiveWish());
  // The name given once to the table reaches each row's own image, even on row 1 where the image
  // is hidden.
  EXPECT_STREQ("IMG_face", table.GetRow(1)->Normal().GetImage(0)->GetName());
}

}  // namespace
