// The settings dialog as the player sees it: every page drawn in every
// language, checked for what a picture shows — no control over a label's
// text, every text inside its box, and text that stands out from what lies
// behind it. The drawn pages are kept as PNG files in
// "setupbox_pictures" below the test's working folder, for eyes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Setupbox/LauncherDialog.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/tests/DialogFixture.h"
#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/Button.h"
#include "Setupbox/toolkit/ComboBox.h"
#include "Setupbox/toolkit/Edit.h"
#include "Setupbox/toolkit/SkinButton.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/gfx/image.h"
#include "pl/utf16.h"

namespace fs = std::filesystem;

namespace {

using namespace sbx;

// Relative luminance and contrast ratio of two colours (0x00RRGGBB), as
// readability guidelines measure them: 1 for the same colour, 21 for black
// on white; 4.5 is the least that body text should have.
double Luminance(Color c) {
  auto lin = [](unsigned v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin((c >> 16) & 0xFF) + 0.7152 * lin((c >> 8) & 0xFF) + 0.0722 * lin(c & 0xFF);
}
double Contrast(Color a, Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lines a text breaks into at spaces when it must fit a width.
std::vector<std::u16string> BreakLines(const GlyphFont& font, const std::u16string& text, int width) {
  std::vector<std::u16string> lines;
  std::u16string line;
  std::u16string word;
  auto flushWord = [&] {
    if (word.empty()) return;
    const std::u16string joined = line.empty() ? word : line + u" " + word;
    if (!line.empty() && font.TextWidth(joined, false) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    word.clear();
  };
  for (char16_t c : text) {
    if (c == u' ') flushWord();
    else word += c;
  }
  flushWord();
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// Where a control draws its text, in its parent's coordinates, and in what
// colour over which background: what the checks below look at.
struct DrawnText {
  const CWnd* control = nullptr;
  std::u16string text;
  Rect box;         // the ink's box
  Rect room;        // the box the text must keep inside
  Color color = 0;
  bool onSkin = true;   // over the page skin (else over backColor)
  Color back = 0;
};

std::string Name(const CWnd* w) {
  std::ostringstream s;
  s << "control " << w->GetDlgCtrlID() << " \"" << pl::ToUtf8(w->GetWindowText().c_str()) << "\"";
  return s.str();
}

class DialogPictures : public DialogFixture {
 protected:
  DialogPictures() : DialogFixture("sbxpic_") {}
  void SetUp() override {
    DialogFixture::SetUp();
    // A machine whose names are as long as real ones.
    machine.outputNames = {"Built-in Audio Analog Stereo", "HDMI / DisplayPort 2 Output"};
    machine.modes.push_back({1920, 1080, 60, pl::gfx::ModeLayout::XRGB8888});
    machine.modes.push_back({1920, 1080, 144, pl::gfx::ModeLayout::XRGB8888});
  }
  void SavePicture(const std::string& name) {
    const Surface& frame = host->Frame();
    pl::gfx::Image image;
    pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, uint32_t(frame.Width()),
                       uint32_t(frame.Height()), 1, 1);
    uint8_t* out = image.At(0, 0).data.data();
    for (uint32_t p : frame.Pixels()) {
      const uint32_t argb = 0xFF000000u | p;
      for (int b = 0; b < 4; ++b) *out++ = uint8_t(argb >> (8 * b));
    }
    std::vector<uint8_t> png;
    ASSERT_EQ(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png), pl::gfx::kOk);
    const fs::path folder = fs::current_path() / "setupbox_pictures";
    fs::create_directories(folder);
    std::ofstream(folder / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                     std::streamsize(png.size()));
  }
};

// The texts a page's visible controls draw, with where they land.
std::vector<DrawnText> TextsOf(const CWnd& page) {
  std::vector<DrawnText> texts;
  for (const CWnd* w : page.Children()) {
    if (!w->IsShown() || !w->GetFont()) continue;
    const GlyphFont& font = *w->GetFont();
    const Rect r = w->GetRect();
    DrawnText t;
    t.control = w;
    if (auto* label = dynamic_cast<const CStatic*>(w)) {
      t.text = w->GetWindowText();
      if (t.text.empty()) continue;
      const uint32_t flags = CStatic::TextFlags(w->GetStyle());
      const bool broken = (flags & kTextWordBreak) != 0;
      const auto lines = broken ? BreakLines(font, t.text, r.Width()) : std::vector<std::u16string>{t.text};
      int width = 0;
      for (const auto& l : lines) width = std::max(width, font.TextWidth(l, !(flags & kTextNoPrefix)));
      const int height = int(lines.size()) * font.lineHeight;
      int x = r.left;
      if (flags & kTextRight) x = r.right - width;
      else if (flags & kTextCenter) x = r.left + (r.Width() - width) / 2;
      const int y = (flags & kTextVCenter) ? r.top + (r.Height() - height) / 2 : r.top;
      t.box = RectXYWH(x, y, width, height);
      t.room = r;
      t.color = label->textColor;
    } else if (auto* box = dynamic_cast<const CButton*>(w); box && (box->IsCheckKind() || box->IsRadioKind())) {
      t.text = w->GetWindowText();
      const int width = font.TextWidth(t.text, true);
      t.box = RectXYWH(r.left + 18, r.top + (r.Height() - font.lineHeight) / 2, width, font.lineHeight);
      t.room = {r.left + 18, r.top, r.right, r.bottom};
      t.color = box->IsWindowEnabled() ? box->textColor : Rgb(160, 160, 160);  // as it paints
    } else if (auto* combo = dynamic_cast<const CComboBox*>(w)) {
      if (combo->GetCurSel() < 0) continue;
      t.text = combo->GetLBText(combo->GetCurSel());
      const int width = font.TextWidth(t.text, false);
      t.box = RectXYWH(r.left + 4, r.top + (r.Height() - font.lineHeight) / 2, width, font.lineHeight);
      t.room = {r.left + 4, r.top, r.right - 18, r.bottom};
      t.color = combo->textColor;
      t.onSkin = false;
      t.back = combo->backColor;
    } else {
      continue;
    }
    texts.push_back(t);
  }
  return texts;
}

// Every page in every language: no visible control lies over a label's
// text, every text fits its box, and every text reads against what is
// behind it (the page skin where the control draws no background).
TEST_F(DialogPictures, EveryPageInEveryLanguageReadsClearly) {
  Open();
  const Surface* skin = DialogArt().Bitmap(140);
  ASSERT_NE(skin, nullptr);
  const char* const kPageNames[] = {"language", "video", "audio", "graphics", "network"};
  for (int language : {9, 16, 7, 10, 12}) {
    dialog->SendMessage(kMsgLanguageChange, uintptr_t(language));
    for (int index = 0; index < CLauncherDialog::kPageCount; ++index) {
      SCOPED_TRACE(std::string("page ") + kPageNames[index] + ", language " + std::to_string(language));
      dialog->SelectTab(index);
      host->Paint();
      SavePicture(std::string(kPageNames[index]) + "_" + std::to_string(language));
      const CWnd* page = dialog->GetPage(index);
      ASSERT_NE(page, nullptr);
      const std::vector<DrawnText> texts = TextsOf(*page);
      ASSERT_FALSE(texts.empty());
      for (const DrawnText& t : texts) {
        const std::string who = Name(t.control);
        // Inside its own box, and inside the page.
        EXPECT_GE(t.box.left, t.room.left) << who;
        EXPECT_LE(t.box.right, t.room.right) << who << " needs " << t.box.Width() << " pixels";
        EXPECT_GE(t.box.top, t.room.top) << who;
        EXPECT_LE(t.box.bottom, t.room.bottom) << who << " needs " << t.box.Height() << " pixels down";
        EXPECT_LE(t.room.right, page->GetRect().Width()) << who;
        EXPECT_LE(t.room.bottom, page->GetRect().Height()) << who;
        // No other visible control over this text (a group box's frame
        // goes round its texts, not over them).
        for (const CWnd* other : page->Children()) {
          if (other == t.control || !other->IsShown()) continue;
          if (auto* b = dynamic_cast<const CButton*>(other); b && b->IsGroupBox()) continue;
          EXPECT_TRUE(other->GetRect().Intersect(t.box).Empty())
              << Name(other) << " covers the text of " << who;
        }
        // The worst contrast between the text and the pixels behind it.
        double worst = 21;
        if (t.onSkin) {
          for (int y = std::max(0, t.box.top); y < std::min(skin->Height(), t.box.bottom); ++y)
            for (int x = std::max(0, t.box.left); x < std::min(skin->Width(), t.box.right); ++x)
              worst = std::min(worst, Contrast(t.color, skin->At(x, y)));
        } else {
          worst = Contrast(t.color, t.back);
        }
        EXPECT_GE(worst, 4.5) << who << " text colour " << std::hex << t.color;
      }
    }
  }
}

}  // namespace
