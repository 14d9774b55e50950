// Texts: a page of 50 texts that do not change against the same page whose
// texts change every frame (each laid out again), and a dictionary look-up
// against std::lower_bound over the same sorted keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZFontWriter.h"
#include "libs/plyxplayer/ZGfxText.h"
#include "libs/plyxplayer/ZGlyphPainter.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZtdWriter.h"

namespace {

// Adding up one corner coordinate per glyph gives the drawing a result that the benchmarks hand to
// DoNotOptimize.
class CountingPainter : public IKD_ZGlyphPainter {
 public:
  void SetWorldTransform(const ORV::GMatrix&) override {}
  void DrawGlyph(ORV::ITexture*, const ORV::GVector2 corners[4], const ORV::GVector2*, const uint32_t*) override {
    sum += corners[3].x;
  }
  float sum = 0.0f;
};

struct Page {
  Page() : characters(nullptr), font(1, nullptr) {
    std::vector<SZFontGlyphRect> glyphs;
    // Codes 32 to 126 fill cells of 16 by 20 pixels, sixteen to a row, with glyphs of 12 by 18.
    // 'A' (65) is index 33, so column 1 and row 2: left 16, top 40, right 28, bottom 58. The last
    // row ends at 118, within the 256 by 128 texture given to ReadMet.
    for (uint32_t c = 32; c < 127; ++c)
      glyphs.push_back({c, static_cast<int>((c - 32) % 16) * 16, static_cast<int>((c - 32) / 16) * 20,
                        static_cast<int>((c - 32) % 16) * 16 + 12, static_cast<int>((c - 32) / 16) * 20 + 18});
    const std::string met = CZFontWriter::MetText(glyphs);
    font.ReadMet(reinterpret_cast<const uint8_t*>(met.data()), met.size(), 256, 128);
    font.IncreaseReference();  // the page's own
    characters.SetNFlashDefinedChars(1);
    field = new CKD_ZEditText(1, &characters, nullptr);
    field->SetFontObject(&font);
    field->SetBox({0, 0, 300, 40});
    for (int i = 0; i < 50; ++i) {
      texts.emplace_back(static_cast<CKD_ZGfxText*>(new CKD_ZGfxSemistaticText));
      texts.back()->Init(field);
      // Text i starts as "Lap 0 of 12" to "Lap 9 of 12" by its last digit, so all strings have the
      // same length.
      strings.push_back(u"Lap " + std::u16string(1, char16_t(u'0' + i % 10)) + u" of 12");
      texts.back()->SetText(strings.back().c_str(), 1);
    }
  }
  // Members are destroyed in reverse order, so the texts go while the font and the character
  // manager still exist. Keep texts declared after both.
  CKD_ZCharacterMng characters;
  CKD_ZFont font;
  CKD_ZEditText* field;
  std::vector<std::unique_ptr<CKD_ZGfxText>> texts;
  std::vector<std::u16string> strings;
  CountingPainter painter;
};

void BM_StillPage(benchmark::State& state) {
  Page page;
  const ORV::GMatrix identity(ORV::IdentityFlag);
  // Only Draw is timed; the strings were set once while the page was built.
  for (auto _ : state)
    for (auto& t : page.texts) t->Draw(&page.painter, identity, false, SKD_ZColorTransform());
  benchmark::DoNotOptimize(page.painter.sum);
}
BENCHMARK(BM_StillPage);

void BM_ChangingPage(benchmark::State& state) {
  Page page;
  const ORV::GMatrix identity(ORV::IdentityFlag);
  for (auto _ : state)
    for (size_t i = 0; i < page.texts.size(); ++i) {
      // The index wraps round, so text 49 takes string 0.
      page.texts[i]->SetText(page.strings[(i + 1) % page.strings.size()].c_str(), 1);
      page.texts[i]->Draw(&page.painter, identity, false, SKD_ZColorTransform());
    }
  benchmark::DoNotOptimize(page.painter.sum);
}
BENCHMARK(BM_ChangingPage);

// Both look-ups get the same 5000 keys: the dictionary holds them as entries, sorted as plain
// numbers. Hashing the names happens here, outside the timed loops.
struct Keys {
  Keys() {
    CZtdWriter w;
    for (int i = 0; i < 5000; ++i) w.Add("KEY_" + std::to_string(i), u"x");
    std::vector<uint8_t> bytes;
    w.Build(&bytes, nullptr);
    dictionary = CKD_ZTextDictionary::FromBytes(nullptr, false, nullptr, bytes.data(), bytes.size());
    for (int i = 0; i < 5000; ++i) {
      // 7919 shares no factor with 5000, so each key is wanted exactly once per round but in
      // scattered order: 0, 2919, 838 and so on. The largest product, about 39.6 million, fits an
      // int.
      wanted.push_back(CKD_ZID::Compute(("KEY_" + std::to_string((i * 7919) % 5000)).c_str()));
      // Stored as signed numbers, so an ID with its top bit set sorts before the others.
      sorted.push_back(static_cast<int32_t>(CKD_ZID::Compute(("KEY_" + std::to_string(i)).c_str())));
    }
    std::sort(sorted.begin(), sorted.end());
  }
  ~Keys() { dictionary->Free(); }
  CKD_ZTextDictionary* dictionary;
  std::vector<uint32_t> wanted;
  std::vector<int32_t> sorted;
};

void BM_FindEntry(benchmark::State& state) {
  Keys keys;
  size_t i = 0;
  // The running index goes through the wanted keys again and again, and each of them is in the
  // dictionary.
  for (auto _ : state) benchmark::DoNotOptimize(keys.dictionary->FindEntry(keys.wanted[i++ % keys.wanted.size()]));
}
BENCHMARK(BM_FindEntry);

void BM_LowerBound(benchmark::State& state) {
  Keys keys;
  size_t i = 0;
  for (auto _ : state) {
    // The cast has to match the signed order of the sorted keys, or the binary search would go the
    // wrong way for IDs with the top bit set.
    const int32_t k = static_cast<int32_t>(keys.wanted[i++ % keys.wanted.size()]);
    benchmark::DoNotOptimize(std::lower_bound(keys.sorted.begin(), keys.sorted.end(), k));
  }
}
BENCHMARK(BM_LowerBound);

}  // namespace
