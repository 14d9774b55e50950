// ZTK_TimeModel: a time split into minutes, seconds and milliseconds,
// offered as a five-column list model (milliseconds, seconds, the minute
// bar, minutes, sign) for a ZTK_Time display. -9999 empties it.
#pragma once

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class ZTK_TimeModel : public ZTK_ListModel {
 public:
  static constexpr float kEmpty = -9999.0f;
  enum eColumn { kMilliseconds = 0, kSeconds, kMinuteBar, kMinutes, kSign, kColumns };

  int GetTextColumnCount() override { return kColumns; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;

  void SetTime(float seconds);
  void SetShowSign(bool show) { m_bShowSign = show; }
  void SetHideZeroMinutes(bool hide) { m_bHideZeroMinutes = hide; }
  void SetMillisecondDigits(int digits) { m_iMillisecondDigits = digits; }

  int GetMinutes() const { return m_iMinutes; }
  int GetSeconds() const { return m_iSeconds; }
  int GetMilliseconds() const { return m_iMilliseconds; }
  bool IsNegative() const { return m_bNegative; }
  bool IsEmptyTime() const { return m_bEmpty; }

 private:
  bool ShowsMinutes() const { return !m_bHideZeroMinutes || m_iMinutes != 0; }
  bool ShowsSign() const { return m_bShowSign && !m_bEmpty; }
  void SignText(CKD_ZTextEntry& text) const;

  int m_iMinutes = 0, m_iSeconds = 0, m_iMilliseconds = 0;
  bool m_bShowSign = false;
  bool m_bNegative = false;
  bool m_bEmpty = true;
  bool m_bHideZeroMinutes = false;
  int m_iMillisecondDigits = 3;
  float m_fRounding = 0.0005f;
};
