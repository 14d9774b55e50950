// Wildcard compilation and matching, the wide formatter with outside texts
// in its `%s` arguments, and the scanners, against arbitrary bytes. The
// first byte picks the path and an output capacity; the rest is split into
// two texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "libs/genericlib/CKD_WildcardPattern.h"
#include "libs/genericlib/KDNarrowText.h"
#include "libs/genericlib/KDWideFormat.h"
#include "libs/genericlib/KDWideParse.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <vector>

namespace {

// One input per path: a pattern and a name, a format's texts, numbers to
// scan, and a narrow text.
void WriteSeeds(const char* dir) {
  const std::string seeds[] = {
      std::string(1, '\0') + "Data\\*.t?t\nData\\menu.txt",
      std::string("\x05") + "a name\n" + std::string("w\0i\0d\0e\0", 8),
      std::string("\x02") + "1F\n" + std::string("-\0004\0002\0.\0005\0", 10),
      std::string("\x03") + "plain text %d\n",
  };
  for (size_t i = 0; i < 4; ++i)
    fuzzseeds::Write(dir, "text" + std::to_string(i), std::vector<uint8_t>(seeds[i].begin(), seeds[i].end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = rest.find('\n');
  const std::string first = rest.substr(0, cut);
  const std::string second = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  std::u16string wideFirst, wideSecond;
  for (unsigned char c : first) wideFirst.push_back(c);
  for (size_t i = 0; i + 1 < second.size(); i += 2)
    wideSecond.push_back(static_cast<char16_t>(second[i] | (second[i + 1] << 8)));

  switch (mode % 4) {
    case 0: {
      CKD_WildcardPattern pattern;
      pattern.SetCaseSensitive(mode & 4);
      if (pattern.Compile(first.c_str())) pattern.Match(second.c_str());
      break;
    }
    case 1: {
      static const char16_t* const kFormats[] = {u"%s", u"%s%u%s", u"%s %d%s", u"%-9.4s|%03u", u"--%s--"};
      const char16_t* format = kFormats[(mode >> 2) % 5];
      const size_t capacity = static_cast<size_t>(mode >> 2) * 37 % 1500;
      char16_t* out = new char16_t[capacity ? capacity : 1];
      GenericLib::KD_swprintf(out, capacity, format, wideFirst.c_str(), 7u, wideSecond.c_str());
      delete[] out;
      break;
    }
    case 2: {
      int i;
      unsigned u;
      const char16_t* end;
      GenericLib::KDwscanInt(wideSecond.c_str(), &i);
      GenericLib::KDwscanHex(wideFirst.c_str(), &u);
      GenericLib::KDwcstod(wideSecond.c_str(), &end);
      GenericLib::KDwtoi(wideSecond.c_str());
      GenericLib::KDwtof(wideFirst.c_str());
      char16_t wide[64];
      GenericLib::KDmbstowcs(wide, first.c_str(), 64);
      break;
    }
    default: {
      char out[64];
      std::string text = first;
      GenericLib::KDChangeExtension(out, sizeof out, first.c_str(), second.c_str());
      GenericLib::KDTrim(text.data());
      break;
    }
  }
  return 0;
}
