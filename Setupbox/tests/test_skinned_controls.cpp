// The toolkit's skinned window and controls, headless: a host drives them
// with synthetic input, and the drawn frame is read pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/ComboBox.h"
#include "Setupbox/toolkit/DialogSK.h"
#include "Setupbox/toolkit/Edit.h"
#include "Setupbox/toolkit/SkinButton.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/TransparentCheckBox.h"
#include "Setupbox/toolkit/WindowHost.h"

namespace {

using namespace sbx;

constexpr Color kNormal = 0x202080, kPressed = 0x802020, kHover = 0x208020, kBack = 0x505050, kWhite = 0xFFFFFF;

// A dialog on a plain grey picture that records its controls' commands.
class TestDialog : public CDialogSK {
 public:
  bool OnCommand(int id, int code, CWnd* from) override {
    commands.push_back({id, code});
    return CDialogSK::OnCommand(id, code, from);
  }
  std::vector<std::pair<int, int>> commands;
};

class SkinnedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.Create(nullptr, 100, RectXYWH(0, 0, 200, 100), kWsVisible);
    dialog.SetBitmap(Surface(200, 100, kBack));
    host = std::make_unique<WindowHost>(&dialog);
    normal = Surface(40, 20, kNormal);
    pressed = Surface(40, 20, kPressed);
    hover = Surface(40, 20, kHover);
    // The mask's top-left quarter is white: not part of the button.
    mask = Surface(40, 20, 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) mask.Set(x, y, kWhite);
  }
  CxSkinButton& MakeButton(CxSkinButton& b, int id, int x, int y, uint32_t style = 0) {
    b.Create(&dialog, id, RectXYWH(x, y, 10, 10), kWsChild | kWsVisible | style, u"&Go");
    b.SetFont(DialogArt().Font(kFontLarge));
    b.SetSkinBitmaps(&normal, &pressed, &hover, &mask);
    b.m_TextColor = kWhite;
    b.m_HoverTextColor = 0x820707;
    return b;
  }
  Color At(int x, int y) {
    host->Paint();
    return host->Frame().At(x, y);
  }

  TestDialog dialog;
  std::unique_ptr<WindowHost> host;
  Surface normal, pressed, hover, mask;
};

TEST_F(SkinnedControls, ButtonDrawsItsStates) {
  CxSkinButton b;
  MakeButton(b, 10, 50, 40);
  // Sized to the mask; the white quarter shows the dialog below.
  EXPECT_EQ(b.GetRect(), RectXYWH(50, 40, 40, 20));
  const int px = 50 + 35, py = 40 + 17;  // a corner away from the text
  EXPECT_EQ(At(px, py), kNormal);
  EXPECT_EQ(At(50 + 2, 40 + 2), kBack);
  host->MouseMove(px, py);
  EXPECT_TRUE(b.IsHovering());
  EXPECT_EQ(At(px, py), kHover);
  host->MouseDown(px, py);
  EXPECT_EQ(At(px, py), kPressed);
  // Held and dragged out: drawn up; back in: down again.
  host->MouseMove(5, 5);
  EXPECT_EQ(At(px, py), kNormal);
  host->MouseMove(px, py);
  EXPECT_EQ(At(px, py), kPressed);
  host->MouseUp(px, py);
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{10, kNotifyClicked}}));
  host->MouseLeft();
  EXPECT_FALSE(b.IsHovering());
  EXPECT_EQ(At(px, py), kNormal);
  // Disabled: the normal picture, and no clicks.
  b.EnableWindow(false);
  EXPECT_EQ(At(px, py), kNormal);
  host->MouseDown(px, py);
  host->MouseUp(px, py);
  EXPECT_EQ(dialog.commands.size(), 1u);
  // Its text is drawn in the middle: some pixel there is neither picture.
  b.EnableWindow(true);
  host->Paint();
  bool text = false;
  for (int x = 50 + 10; x < 50 + 30; ++x)
    for (int y = 40 + 10; y < 40 + 20; ++y) text |= host->Frame().At(x, y) != kNormal;
  EXPECT_TRUE(text);
}

TEST_F(SkinnedControls, ClicksOnTheWhiteOfTheMaskReachTheWindowBelow) {
  CxSkinButton below, above;
  MakeButton(below, 11, 50, 40);
  below.SetSkinBitmaps(&normal, &pressed, &hover, nullptr);  // rectangular
  MakeButton(above, 12, 50, 40);
  EXPECT_EQ(host->WindowFromPoint(52, 42), &below);
  // The body drags the dialog; its controls do not.
  EXPECT_TRUE(host->IsDragPoint(5, 5));
  EXPECT_FALSE(host->IsDragPoint(80, 55));
  dialog.m_DragByBody = 0;
  EXPECT_FALSE(host->IsDragPoint(5, 5));
  EXPECT_EQ(host->WindowFromPoint(80, 55), &above);
  host->MouseDown(52, 42);
  host->MouseUp(52, 42);
  host->MouseDown(80, 55);
  host->MouseUp(80, 55);
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{11, kNotifyClicked}, {12, kNotifyClicked}}));
}

TEST_F(SkinnedControls, MaskRegionRowsAndRuns) {
  Surface m(5, 3, kWhite);
  // Row 0: a run reaching the last column; row 2: two runs.
  m.Set(3, 0, 0);
  m.Set(4, 0, 0);
  m.Set(0, 2, 0x123456);
  m.Set(2, 2, 0xFFFFFE);
  m.Set(3, 2, 0);
  std::vector<Rect> r = CxSkinButton::RegionFromMask(m);
  EXPECT_EQ(r, (std::vector<Rect>{{0, 2, 1, 3}, {2, 2, 4, 3}, {3, 0, 5, 1}}));
  // A mask of another size, or none, leaves the button rectangular.
  CxSkinButton b;
  MakeButton(b, 13, 10, 10);
  Surface small(8, 8, 0);
  b.SetSkinBitmaps(&normal, &pressed, &hover, &small);
  EXPECT_TRUE(b.GetWindowRgn().empty());
  EXPECT_EQ(b.GetRect(), RectXYWH(10, 10, 40, 20));
  EXPECT_EQ(At(11, 11), kNormal);
  b.SetSkinBitmaps(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(At(11, 11), kNormal);  // the face colour
}

TEST_F(SkinnedControls, KindFromStyleAndChecking) {
  const struct {
    uint32_t style;
    int kind;
  } kKinds[] = {{0x0, 0}, {0x2, 0}, {0x3, 2}, {0x4, 0}, {0x9, 4}, {0x7, 2}, {0xB, 2}, {0x1, 0}};
  for (const auto& k : kKinds) {
    CxSkinButton b;
    b.Create(&dialog, 1, RectXYWH(0, 0, 5, 5), kWsChild | k.style);
    EXPECT_EQ(b.GetKind(), k.kind) << k.style;
    b.SendMessage(kMsgSetCheck, 1);
    EXPECT_EQ(b.SendMessage(kMsgGetCheck), k.kind == 0 ? 0 : 1) << k.style;
  }
  // A radio group: the first carries the group style, a new group starts later.
  CxSkinButton r1, r2, r3, other;
  MakeButton(r1, 21, 0, 0, 0x9 | kWsGroup);
  MakeButton(r2, 22, 0, 30, 0x9);
  MakeButton(r3, 23, 0, 60, 0x9);
  MakeButton(other, 24, 100, 0, 0x9 | kWsGroup);
  other.SetCheck(1);
  r1.SetCheck(1);
  r2.SendMessage(kMsgSetCheck, 1);  // posts the uncheck to its group
  host->RunDue();
  EXPECT_EQ(r1.GetCheck(), 0);
  EXPECT_EQ(r2.GetCheck(), 1);
  EXPECT_EQ(r3.GetCheck(), 0);
  EXPECT_EQ(other.GetCheck(), 1);
  // Clicking r3 checks it (a radio button never unchecks itself by a click).
  host->MouseDown(35, 60 + 15);
  host->MouseUp(35, 60 + 15);
  host->MouseDown(35, 60 + 15);
  host->MouseUp(35, 60 + 15);
  host->RunDue();
  EXPECT_EQ(r2.GetCheck(), 0);
  EXPECT_EQ(r3.GetCheck(), 1);
  EXPECT_EQ(At(35, 60 + 17), kPressed);  // checked shows the pressed picture
  // A check box toggles with clicks and with Space.
  CxSkinButton box;
  MakeButton(box, 25, 140, 60, 0x3);
  host->MouseDown(175, 75);
  host->MouseUp(175, 75);
  EXPECT_EQ(box.GetCheck(), 1);
  box.SetFocus();
  host->KeyDown(kVkSpace);
  EXPECT_EQ(box.GetCheck(), 0);
}

// A plain check box or radio button draws a white box; on, it shows a dark
// tick or dot that leaves the box's corners white, so it cannot be read as
// the hollow frame of a box that is off.
TEST_F(SkinnedControls, APlainBoxThatIsOnShowsAMarkOnItsWhiteBox) {
  const struct {
    uint32_t style;
    Point mark;  // a pixel of the mark, from the box's top left
  } kBoxes[] = {{0x3, {5, 9}}, {0x9, {6, 6}}};
  for (const auto& k : kBoxes) {
    CTransparentCheckBox box;
    box.Create(&dialog, 30, RectXYWH(20, 20, 60, 13), kWsChild | kWsVisible | k.style, u"Fog");
    const int left = 20, top = 20;
    for (int on = 0; on < 2; ++on) {
      box.SetCheck(on);
      int dark = 0;
      for (int y = top + 1; y < top + 12; ++y)
        for (int x = left + 1; x < left + 12; ++x) dark += At(x, y) != kWhite;
      EXPECT_EQ(dark > 0, on == 1) << k.style;
      EXPECT_LT(dark, 11 * 11 / 3) << k.style << ": the mark covers most of the box";
      EXPECT_EQ(At(left + 3, top + 3), kWhite) << k.style << " " << on;
      EXPECT_EQ(At(left + k.mark.x, top + k.mark.y) != kWhite, on == 1) << k.style << " " << on;
    }
    box.DestroyWindow();
  }
}

TEST_F(SkinnedControls, SkipEraseRule) {
  host->Paint();
  EXPECT_EQ(host->Frame().At(5, 5), kBack);
  dialog.SetBitmap(Surface(200, 100, 0x0000FF));
  // The dialog timer sets the flag: the old picture stays.
  dialog.SetTimer(1, 33);
  dialog.OnTimer(1);
  EXPECT_TRUE(dialog.GetSkipErase());
  host->Invalidate();
  EXPECT_EQ(At(5, 5), kBack);
  // A non-client paint clears it; the next erase draws.
  dialog.OnNcPaint();
  host->Invalidate();
  EXPECT_EQ(At(5, 5), 0x0000FFu);
  EXPECT_TRUE(host->HasTimer(&dialog, 1));
}

TEST_F(SkinnedControls, BackgroundModesAndFitting) {
  Surface pic(3, 2, 0);
  pic.Set(0, 0, 0xFF0000);
  const struct {
    int mode;
    Point probe;
    Color expected;
  } kModes[] = {
      {CDialogSK::kUnscaled, {0, 0}, 0xFF0000}, {CDialogSK::kUnscaled, {3, 2}, kBack},
      {CDialogSK::kTiled, {3, 2}, 0xFF0000},    {CDialogSK::kTiled, {4, 2}, 0},
      {CDialogSK::kCentred, {98, 49}, 0xFF0000}, {CDialogSK::kStretched, {60, 40}, 0xFF0000},
      {CDialogSK::kStretched, {70, 40}, 0},     {CDialogSK::kUnscaledToo, {0, 0}, 0xFF0000},
  };
  for (const auto& m : kModes) {
    dialog.SetBitmap(Surface(200, 100, kBack));
    host->Invalidate();
    host->Paint();
    dialog.SetBitmap(pic);
    dialog.m_BackgroundMode = m.mode;
    EXPECT_EQ(At(m.probe.x, m.probe.y), m.expected) << "mode " << m.mode;
  }
  EXPECT_FALSE(dialog.SetBitmap(Surface()));
  EXPECT_FALSE(dialog.SetBitmap(999u));
  dialog.SetBitmap(136u);
  dialog.FitToBitmap();
  EXPECT_EQ(dialog.GetRect(), RectXYWH(0, 0, 844, 514));
  // No system window: no shaping, and the green stays in the picture.
  EXPECT_FALSE(dialog.SetTransparentColor(Rgb(0, 255, 0)));
  dialog.m_BackgroundMode = CDialogSK::kUnscaled;
  EXPECT_EQ(At(0, 0), 0x00FF00u);
}

TEST_F(SkinnedControls, LabelsCheckBoxesAndKeys) {
  const struct {
    uint32_t style;
    uint32_t flags;
  } kStyles[] = {
      {kSsLeft, kTextWordBreak},
      {kSsCenter, kTextCenter | kTextWordBreak},
      {kSsRight | kSsCenterImage, kTextRight | kTextVCenter | kTextSingleLine},
      {kSsLeft | kSsNoPrefix | kSsEndEllipsis, kTextNoPrefix | kTextEndEllipsis},
      {kSsSimple, kTextSingleLine},
  };
  for (const auto& s : kStyles) EXPECT_EQ(CStatic::TextFlags(s.style), s.flags) << s.style;
  // A transparent label leaves the skin around its text.
  CTransparentStatic label;
  label.Create(&dialog, 30, RectXYWH(10, 10, 100, 20), kWsChild | kWsVisible, u"Label");
  label.SetFont(DialogArt().Font(kFontSmall));
  label.textColor = kWhite;
  EXPECT_EQ(At(105, 28), kBack);
  bool drawn = false;
  for (int x = 10; x < 60; ++x) drawn |= host->Frame().At(x, 20) != kBack;
  EXPECT_TRUE(drawn);

  CTransparentCheckBox check;
  EXPECT_EQ(check.m_Value, 9u);
  check.Create(&dialog, 31, RectXYWH(10, 40, 100, 20), kWsChild | kWsVisible | kBsAutoCheckBox, u"Box");
  EXPECT_EQ(At(105, 58), kBack);
  host->MouseDown(15, 50);
  host->MouseUp(15, 50);
  EXPECT_EQ(check.GetCheck(), 1);
  // Tab moves the focus; Enter and Escape end the dialog as OK and Cancel.
  CEdit edit;
  edit.Create(&dialog, 32, RectXYWH(10, 70, 100, 20), kWsChild | kWsVisible);
  EXPECT_EQ(host->Focus(), &check);  // the click focused it
  host->KeyDown(kVkTab);
  EXPECT_EQ(host->Focus(), &edit);
  host->KeyDown(kVkTab);
  EXPECT_EQ(host->Focus(), &check);
  host->KeyDown(kVkTab, true);
  EXPECT_EQ(host->Focus(), &edit);
  host->KeyDown(kVkReturn);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Result(), kIdOk);
  dialog.ResetEnd();
  edit.SetFocus();
  host->KeyDown(kVkEscape);
  EXPECT_EQ(dialog.Result(), kIdCancel);
}

TEST_F(SkinnedControls, EditBox) {
  CEdit edit;
  edit.Create(&dialog, 40, RectXYWH(0, 0, 60, 20), kWsChild | kWsVisible);
  edit.SetFont(DialogArt().Font(kFontSmall));
  edit.SetLimitText(50);
  edit.SetFocus();
  const std::u16string typed = u"someone@example.org and a long tail that scrolls!";
  ASSERT_EQ(typed.size(), 49u);
  for (char16_t c : typed) host->Char(c);
  EXPECT_EQ(edit.GetWindowText(), typed);
  EXPECT_GT(edit.GetFirstVisible(), 0u);  // scrolled to keep the caret in view
  host->Char(U'x');
  host->Char(U'y');  // past the limit
  EXPECT_EQ(edit.GetWindowText().size(), 50u);
  host->KeyDown(kVkHome);
  EXPECT_EQ(edit.GetFirstVisible(), 0u);
  host->KeyDown(kVkDelete);
  host->KeyDown(kVkEnd);
  host->KeyDown(kVkBack);
  EXPECT_EQ(edit.GetWindowText(), u"omeone@example.org and a long tail that scrolls!");
  edit.SetPasswordChar(u'*');
  EXPECT_EQ(edit.ShownText(), std::u16string(edit.GetWindowText().size(), u'*'));
  edit.SetWindowText(std::u16string(80, u'a'));
  EXPECT_EQ(edit.GetWindowText().size(), 50u);
  size_t changes = 0;
  for (auto& c : dialog.commands) changes += c.first == 40 && c.second == kNotifyEditChange;
  EXPECT_EQ(changes, 52u);  // 50 typed (one past the limit ignored), Delete, Backspace
}

TEST_F(SkinnedControls, DropDownList) {
  CComboBox sorted;
  sorted.Create(&dialog, 50, RectXYWH(10, 10, 100, 20), kWsChild | kWsVisible | kCbsDropDownList | kCbsSort);
  sorted.SetFont(DialogArt().Font(kFontSmall));
  for (const char16_t* s : {u"Stereo", u"Mono", u"Surround", u"Headphones"}) sorted.AddString(s);
  EXPECT_EQ(sorted.GetLBText(0), u"Headphones");
  EXPECT_EQ(sorted.GetLBText(3), u"Surround");
  EXPECT_EQ(sorted.FindStringExact(-1, u"Stereo"), 2);
  EXPECT_EQ(sorted.FindStringExact(-1, u"None"), kCbErr);
  EXPECT_EQ(sorted.SetCurSel(4), kCbErr);
  EXPECT_EQ(sorted.GetCurSel(), -1);
  EXPECT_EQ(sorted.GetLBText(9), u"");
  // Open with a click, pick the third item: the parent hears of it.
  host->MouseDown(20, 15);
  EXPECT_TRUE(sorted.IsDroppedDown());
  int item = sorted.ItemHeight();
  host->MouseDown(20, 10 + sorted.BoxHeight() + 2 * item + 2);
  EXPECT_FALSE(sorted.IsDroppedDown());
  EXPECT_EQ(sorted.GetCurSel(), 2);
  EXPECT_EQ(dialog.commands.back(), std::make_pair(50, int(kNotifySelChange)));
  host->KeyDown(kVkDown);
  EXPECT_EQ(sorted.GetCurSel(), 3);
  host->KeyDown(kVkDown);
  EXPECT_EQ(sorted.GetCurSel(), 3);
  // As in a dialog template, the rectangle a list is made with holds its
  // open list: the closed box is one line of its font high, and stays so
  // when the font changes.
  CComboBox plain;
  plain.Create(&dialog, 51, RectXYWH(10, 40, 100, 120), kWsChild | kWsVisible | kCbsDropDownList);
  EXPECT_EQ(plain.GetRect(), RectXYWH(10, 40, 100, plain.BoxHeight()));
  plain.SetFont(DialogArt().Font(kFontLarge));
  EXPECT_EQ(plain.GetRect(), RectXYWH(10, 40, 100, plain.BoxHeight()));
  EXPECT_LT(plain.BoxHeight(), 40);
  // Open, the list is as wide as its longest line where the parent has
  // room (a device's long name shows whole), and no wider than the parent.
  CComboBox wide;
  wide.Create(&dialog, 52, RectXYWH(10, 70, 60, 80), kWsChild | kWsVisible | kCbsDropDownList);
  wide.SetFont(DialogArt().Font(kFontSmall));
  wide.AddString(u"Long output");
  wide.ShowDropDown(true);
  EXPECT_EQ(wide.GetRect().left, 10);
  EXPECT_GE(wide.GetRect().Width(), std::min(190, wide.GetFont()->TextWidth(u"Long output", false) + 8));
  EXPECT_GT(wide.GetRect().Width(), 60);
  wide.AddString(u"An output with a name far too long for the dialog");
  wide.ShowDropDown(false);
  wide.ShowDropDown(true);
  EXPECT_EQ(wide.GetRect().right, 200);
  wide.ShowDropDown(false);
  EXPECT_EQ(wide.GetRect(), RectXYWH(10, 70, 60, wide.BoxHeight()));
  plain.AddString(u"b");
  plain.AddString(u"a");
  EXPECT_EQ(plain.GetLBText(0), u"b");
  plain.SetItemData(1, 77);
  EXPECT_EQ(plain.GetItemData(1), 77u);
}

}  // namespace

namespace {

// A host kept past its window, and controls destroyed while they hold the
// focus, the capture or a posted message: nothing reaches a dead window.
TEST(WindowLifetimes, NothingReachesADestroyedWindow) {
  std::unique_ptr<sbx::WindowHost> host;
  {
    sbx::CDialogSK dialog;
    dialog.Create(nullptr, 1, sbx::RectXYWH(0, 0, 50, 50), sbx::kWsVisible);
    host = std::make_unique<sbx::WindowHost>(&dialog);
    {
      sbx::CxSkinButton b;
      b.Create(&dialog, 2, sbx::RectXYWH(0, 0, 20, 20), sbx::kWsChild | sbx::kWsVisible | 0x9);
      host->MouseMove(5, 5);
      host->MouseDown(5, 5);  // focus and capture
      b.PostMessage(sbx::kMsgGroupUncheck);
      b.SetTimer(3, 1);
    }
    EXPECT_EQ(host->Focus(), nullptr);
    EXPECT_EQ(host->Capture(), nullptr);
    host->RunDue();
    host->MouseUp(5, 5);
    dialog.SetTimer(1, 1);
  }
  host->Paint();
  host->RunDue();
  host->MouseMove(1, 1);
  host->KeyDown(sbx::kVkTab);
  EXPECT_EQ(host->WindowFromPoint(1, 1), nullptr);
}

}  // namespace
