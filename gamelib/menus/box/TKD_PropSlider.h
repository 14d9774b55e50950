// TKD_PropSlider: the bike set-up's slider for one adjustable setting.
// Unbound it is a plain slider over the real range -1 to 1; bound to a
// setting it gets one notch per step of the setting's range in the
// player's units, spread over -1 to 1, and shows the setting's display
// value with three decimals. CKD_PropSlider sits on the notched bar,
// CKD_PropScaleSlider on the scale bar; they differ in nothing else.
#pragma once

#include <cstdint>

#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/menus/widgets/CVOS_ZOScaleSlider.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

namespace KDBikeSetup {
// The notch count of a range in its own step: (max - min) / step, truncated,
// plus one. A step that is not positive, or a range that is not, gives the
// single notch; the count is capped so no outside range can ask for more.
int32_t NotchCount(float minimum, float maximum, float step);
// The normalised value of a notch: -1 + 2 n / (count - 1); a single notch
// stands for the middle of the range, 0.
float NotchValue(int32_t notch, int32_t count);
// The notch nearest to a normalised value (clamped to the notches).
int32_t NearestNotch(float value, int32_t count);
// The display value's text: three decimals, no plus sign, never "-0.000".
void FormatDisplayValue(float value, char16_t* out, int capacity);
}  // namespace KDBikeSetup

template <class Base>
class TKD_PropSlider : public Base {
 public:
  static constexpr int32_t kUnboundNotches = 11;
  static constexpr int kValueChars = 24;

  TKD_PropSlider(const char* button, bool arrows, const char* bar)
      : Base(arrows ? "BTN_dx" : "BTN_txtinfodx", arrows ? "BTN_sx" : "BTN_txtinfosx", bar, false, false),
        m_oButtonName(button) {
    SetNotches(kUnboundNotches);
    // The value field carries only the glyphs a number needs.
    m_oNumber.SetTextMode(1, u" -0123456789.");
    m_oNumber.SetString(u"0", false);
  }

  // Takes the setting's range and step in the player's units; null unbinds.
  void BindSetting(CDB_VehicleSettings::CKD_RealSetting* setting) {
    m_poSetting = setting;
    if (!setting) {
      SetNotches(kUnboundNotches);
      return;
    }
    float value, lo, hi;
    setting->GetDisplayValues(&value, &lo, &hi);
    SetNotches(KDBikeSetup::NotchCount(lo, hi, setting->GetStep()));
    ShowValue(setting->GetValue());
  }
  // An unbound slider over its own notches (the tyre sliders' compounds).
  void SetUnboundNotches(int32_t count) {
    if (!m_poSetting) SetNotches(count < 1 ? 1 : count);
  }
  // Moves to value; a bound slider moves to its setting's value instead.
  void ShowValue(float value) {
    if (m_poSetting) value = m_poSetting->GetValue();
    this->SetPosition(KDBikeSetup::NearestNotch(value, m_iNotches));
    if (m_poSetting) ShowSettingAt(value);
  }
  // Each frame: the shown number follows the notch the player moved to.
  void UpdateValueText() {
    if (!m_poSetting) return;
    const float value = GetSettingValue();
    if (value != m_fShown) ShowSettingAt(value);
  }
  // The normalised value of the current notch, what a confirm writes.
  float GetSettingValue() const { return KDBikeSetup::NotchValue(this->GetPosition(), m_iNotches); }

  int32_t GetNotchCount() const { return m_iNotches; }
  CDB_VehicleSettings::CKD_RealSetting* GetSetting() const { return m_poSetting; }
  const char* GetButtonName() const { return m_oButtonName; }
  CVOS_ZOText& LeftCaption() { return m_oLeftCaption; }
  CVOS_ZOText& RightCaption() { return m_oRightCaption; }
  CVOS_ZOText& Number() { return m_oNumber; }

  bool ViewRegisterObj(CKD_ZPlacedObj* object) override {
    for (CVOS_ZOText* t : {&m_oLeftCaption, &m_oRightCaption, &m_oNumber})
      if (t->Bind(object)) return true;
    return Base::ViewRegisterObj(object);
  }

 private:
  void SetNotches(int32_t count) {
    m_iNotches = count;
    this->SetRealRange(-1.0f, 1.0f, count);
  }
  // The setting's display value at a normalised value, leaving the
  // setting itself as it is (only a confirm writes).
  void ShowSettingAt(float value) {
    m_fShown = value;
    CDB_VehicleSettings::CKD_RealSetting probe = *m_poSetting;
    probe.SetValue(value);
    float shown, lo, hi;
    probe.GetDisplayValues(&shown, &lo, &hi);
    ShowNumber(shown);
  }
  void ShowNumber(float number) {
    char16_t text[kValueChars];
    KDBikeSetup::FormatDisplayValue(number, text, kValueChars);
    m_oNumber.SetString(text, true);
  }

  const char* m_oButtonName;
  CDB_VehicleSettings::CKD_RealSetting* m_poSetting = nullptr;
  float m_fShown = 0.0f;
  int32_t m_iNotches = kUnboundNotches;
  CVOS_ZOText m_oLeftCaption{"TXT_infosx"};
  CVOS_ZOText m_oRightCaption{"TXT_infodx"};
  CVOS_ZOText m_oNumber{"TXT_op_value"};
};

class CKD_PropSlider : public TKD_PropSlider<CVOS_ZORealSlider> {
 public:
  CKD_PropSlider(const char* button, bool arrows, const char* bar = nullptr)
      : TKD_PropSlider(button, arrows, bar ? bar : "MOV_barra") {}
};

class CKD_PropScaleSlider : public TKD_PropSlider<CVOS_ZORealScaleSlider> {
 public:
  CKD_PropScaleSlider(const char* button, bool arrows, const char* bar = nullptr)
      : TKD_PropSlider(button, arrows, bar ? bar : "IMG_barra") {}
};
