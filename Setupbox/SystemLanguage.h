// The desktop's language as a primary language number, the numbering the
// string tables select languages by (English 9, French 12, German 7, ...).
#pragma once

#include <cstdint>

namespace sbx {

// From LC_ALL, LC_MESSAGES or LANG (the first one set and not empty), e.g.
// "pl_PL.UTF-8" -> 21. A locale the numbering has no entry for, "C" and
// "POSIX" give 0, which no table has, so that the tables fall back to English.
uint32_t SystemPrimaryLanguageId();
// The same for one locale name.
uint32_t PrimaryLanguageIdOfLocale(const char* locale);

}  // namespace sbx
