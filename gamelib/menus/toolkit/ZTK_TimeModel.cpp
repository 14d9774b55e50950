/*
 * Splits a float of seconds into unsigned minutes, seconds and milliseconds plus a sign flag, then
 * answers a text for each column. SetTime must run before the columns are read; GetItemText
 * returns false for a column that has nothing to show.
 */
#include "gamelib/menus/toolkit/ZTK_TimeModel.h"

#include <cstdlib>

#include "libs/plyxplayer/ZTextEntry.h"

void ZTK_TimeModel::SetTime(float x) {
  if (x == kEmpty) {
    // The old parts stay, so ShowsMinutes still goes by the last minutes.
    m_bEmpty = true;
    return;
  }
  m_bEmpty = false;
  // Rounds away from zero before the casts truncate: 65.25 becomes 65.2505, giving 1 minute, 5
  // seconds and 250 milliseconds.
  const float b = x > 0.0f ? x + m_fRounding : x - m_fRounding;
  const int whole = static_cast<int>(b);
  const int minutes = whole / 60;
  m_iMinutes = std::abs(minutes);
  m_iSeconds = std::abs(whole - 60 * minutes);
  m_iMilliseconds = std::abs(static_cast<int>((b - static_cast<float>(whole)) * 1000.0f));
  // Taken from x because the parts lose their sign: -0.25 has zero minutes and zero seconds.
  m_bNegative = !(x >= 0.0f);
}

void ZTK_TimeModel::SignText(CKD_ZTextEntry& text) const { text.SetId(m_bNegative ? "MINUS" : "PLUS", 0); }

bool ZTK_TimeModel::GetItemText(int /*row*/, int column, CKD_ZTextEntry& text) {
  const auto emptyText = [&] { text.SetId("EMPTY_STRING", 6); };
  switch (column) {
    case kMilliseconds:
      if (m_bEmpty)
        emptyText();
      else
        text.SetPaddedNumber(m_iMilliseconds, 0, static_cast<unsigned>(m_iMillisecondDigits));
      return true;
    case kSeconds:
      if (m_bEmpty)
        emptyText();
      else
        text.SetPaddedNumber(m_iSeconds, 0, 2);
      return true;
    case kMinuteBar:
      if (!ShowsMinutes()) return false;
      text.SetId("APOSTROPHE", 0);
      return true;
    case kMinutes:
      if (ShowsMinutes()) {
        if (m_bEmpty)
          emptyText();
        else
          text.SetPaddedNumber(m_iMinutes, 0, 2);
        return true;
      }
      // With zero minutes hidden, the sign moves into the minutes column and kSign stays blank.
      if (!ShowsSign()) return false;
      SignText(text);
      return true;
    case kSign:
      if (!ShowsSign() || !ShowsMinutes()) return false;
      SignText(text);
      return true;
    default:
      return false;
  }
}
