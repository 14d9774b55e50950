/*
 * Turns the locale set in the environment into the number the string tables select a language by,
 * cutting the language code out of the locale name and looking it up in a constant table.
 */
#include "Setupbox/SystemLanguage.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace sbx {

namespace {

const struct {
  const char code[4];
  uint32_t id;
} kSystemLanguageIds[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},
    {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"hu", 14}, {"is", 15}, {"it", 16},
    {"ja", 17}, {"ko", 18}, {"nl", 19}, {"nb", 20}, {"nn", 20}, {"no", 20}, {"pl", 21}, {"pt", 22},
    {"ro", 24}, {"ru", 25}, {"hr", 26}, {"sk", 27}, {"sq", 28}, {"sv", 29}, {"th", 30}, {"tr", 31},
    {"ur", 32}, {"id", 33}, {"uk", 34}, {"be", 35}, {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39},
    {"fa", 41}, {"vi", 42}, {"hy", 43}, {"eu", 45}, {"mk", 47}, {"af", 54}, {"ka", 55}, {"hi", 57},
};

}  // namespace

uint32_t PrimaryLanguageIdOfLocale(const char* locale) {
  if (!locale) return 0;
  // The language is the letters before "_", ".", "@" or the end.
  char code[4] = {};
  size_t n = 0;
  while (locale[n] && std::isalpha(static_cast<unsigned char>(locale[n]))) {
    // A fourth letter is refused before the last byte of code is written, so code stays
    // zero-terminated for strcmp: "POSIX" ends here at its "I".
    if (n >= 3) return 0;
    code[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[n])));
    ++n;
  }
  if (n < 2 || (locale[n] && locale[n] != '_' && locale[n] != '.' && locale[n] != '@' && locale[n] != '-')) return 0;
  for (const auto& e : kSystemLanguageIds)
    if (std::strcmp(e.code, code) == 0) return e.id;
  return 0;
}

uint32_t SystemPrimaryLanguageId() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first variable that is not empty decides alone: LC_ALL set to "C" gives 0 even when LANG
    // names a listed language.
    if (v && *v) return PrimaryLanguageIdOfLocale(v);
  }
  return 0;
}

}  // namespace sbx
