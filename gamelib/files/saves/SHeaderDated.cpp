#include "gamelib/files/saves/SHeaderDated.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

void CKD_SHeaderDated::BuildDateTexts() {
  // An unused slot shows the no-time display (-1 s - 1 min - 1 h). The
  // fields come from a save file: summed wide, so that no value overflows.
  const int64_t seconds =
      m_bUsed ? int64_t(m_iSecond) + 60 * int64_t(m_iMinute) + 3600 * int64_t(m_iHour) : int64_t(-3661);
  m_oTime.FormatTime(static_cast<float>(seconds), 0x07, nullptr);
  if (m_iDay == -1 && m_iMonth == -1 && m_iYear == -1)
    SetEmpty(m_oDate, 3);
  else
    m_oDate.FormatDate(static_cast<uint32_t>(m_iDay), static_cast<uint32_t>(m_iMonth),
                       static_cast<uint32_t>(m_iYear), 0xE0);
}
