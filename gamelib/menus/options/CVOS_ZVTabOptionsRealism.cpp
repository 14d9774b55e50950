/*
 * Edits a set of riding-aid and rule settings, either by choosing a ready-made style or by
 * changing single rows, which turns the choice into the custom style. m_oWorking is what the rows
 * show and m_oCustom is the custom set being built; the options are written only in ConfirmEdit.
 * Widgets merely flag a change, and ProcessChanges, run from Update while the page is shown, picks
 * the flags up, moves the data between the two sets and redraws the rows. CancelEdit rebuilds both
 * sets from the stored options.
 */
#include "gamelib/menus/options/CVOS_ZVTabOptionsRealism.h"

#include <cstdio>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"

namespace {

// The on/off rows and the field each edits (null: not an on/off row).
bool CKD_OptionsRealism::* const kRealismBoolFields[CVOS_ZVTabOptionsRealism::kRows] = {
    &CKD_OptionsRealism::BrakeHelp,
    nullptr,
    nullptr,
    &CKD_OptionsRealism::AdvancedPhysics,
    &CKD_OptionsRealism::HelpOutOfTrack,
    &CKD_OptionsRealism::ManualRiderMovement,
    &CKD_OptionsRealism::RiderHealth,
    &CKD_OptionsRealism::BikeDamages,
    &CKD_OptionsRealism::TiresWear,
    &CKD_OptionsRealism::HelpOnStart,
    &CKD_OptionsRealism::AutomaticDrive,
    &CKD_OptionsRealism::SteeringAssistance,
    nullptr,
    &CKD_OptionsRealism::Rules,
    &CKD_OptionsRealism::ShootLap,
    &CKD_OptionsRealism::BrakeJoin,
    &CKD_OptionsRealism::JumpStart,
    &CKD_OptionsRealism::SegnalationArrows,
    &CKD_OptionsRealism::DrivePath,
};

// The result is used as an index into m_aoPresets, so it has to be a valid style.
int32_t RealismStyleOf(const CDB_Options& options) {
  // A stored style outside the table reads as Basic.
  const int32_t style = options.m_iChosenPreset;
  return style >= 0 && style < DB::REALISM_COUNT ? style : 0;
}

// A three-value row shows its field when it is one of the values, else 0.
int32_t RealismThreeWay(int32_t value) { return value >= 0 && value <= 2 ? value : 0; }

}  // namespace

// Lowers the value first when it lies above the new maximum: with value 4 and maximum 3 the switch
// ends on 3. The range starts at 0, hence maximum + 1 values.
void CKD_ZORealismStyleSwitch::SetMaximum(int32_t maximum) {
  const int32_t value = m_iValue > maximum ? maximum : m_iValue;
  SetKeyRange(nullptr, maximum + 1, value, false, 0, maximum, 1);
}

// Clamps to the current range, so the range must be widened before a higher value is set. With
// markChange false the text and arrows are redrawn without going through Changed(), which lets the
// page move the switch without ProcessChanges reading it as the player's choice.
void CKD_ZORealismStyleSwitch::SetValue(int32_t value, bool markChange) {
  if (value < m_iMinimum) value = m_iMinimum;
  if (value > m_iMaximum) value = m_iMaximum;
  const bool differs = value != m_iValue;
  m_iValue = value;
  if (markChange && differs) {
    Changed();
    return;
  }
  UpdateText();
  UpdateArrows();
}

CVOS_ZVTabOptionsRealism::CVOS_ZVTabOptionsRealism(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie),
      m_oStyleRow("BTN_style", "TXT_op_name", "OPTION_REALISM_STYLE", 0),
      m_oStyle("BTN_dx", "BTN_sx", "TXT_op_value"),
      m_oBrakingPower("BTN_dx", "BTN_sx", "TXT_op_value2") {
  m_oStyleRow.SetDescriptionKey("OPTION_REALISM_STYLE", 1);
  m_oStyleRow.Append(&m_oStyle);
  m_oStyleClip.SetRow("MC_style", &m_oStyle);
  AddControl(&m_oStyleRow);
  AddPlugin(&m_oStyleRow);
  AddPlugin(&m_oStyleClip);
  for (int r = 0; r < kRows; ++r) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_op%d", r + 1);
    m_aoRows[r].SetName(name);
    m_aoRows[r].SetTextName("TXT_op_name2");
    m_aoRows[r].SetTextKey("OPTIONS_REALISM", static_cast<uint16_t>(r));
    m_aoRows[r].SetDescriptionKey("OPTIONS_REALISM_DESC", static_cast<uint16_t>(r));
    m_aoSwitches[r].SetNames("BTN_dx", "BTN_sx", "TXT_op_value2");
    // RowSwitch swaps in m_oBrakingPower for its row, so the array's switch at that index is named
    // but never attached.
    CVOS_ZOLabelSwitch& control = RowSwitch(r);
    m_aoRows[r].Append(&control);
    std::snprintf(name, sizeof name, "MC_op%d", r + 1);
    m_aoClips[r].SetRow(name, &control);
    AddControl(&m_aoRows[r]);
    AddPlugin(&m_aoRows[r]);
    AddPlugin(&m_aoClips[r]);
  }
  // Loading comes first because it sets the style switch's maximum, to which SetValue clamps.
  LoadFromOptions();
  m_oStyle.SetValue(m_iStoredStyle, false);
  RefreshSwitches();
  Info().SetId("TAB_OPTIONS_REALISM_DESC", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

// Gives the control that belongs to a row, so loops need not treat the braking power row apart; an
// index out of range falls back to row 0.
CVOS_ZOLabelSwitch& CVOS_ZVTabOptionsRealism::RowSwitch(int row) {
  if (row == kBrakingPower) return m_oBrakingPower;
  return m_aoSwitches[row >= 0 && row < kRows ? row : 0];
}

// Reads the stored style and its values into the working set. m_oCustom is filled only when a
// custom set is stored, and the style switch can reach kCustomStyle only in that case. Without an
// options instance nothing changes.
void CVOS_ZVTabOptionsRealism::LoadFromOptions() {
  const CDB_Options* options = CDB_Options::Instance();
  if (!options) return;
  m_iStoredStyle = RealismStyleOf(*options);
  m_bStoredCustomExists = options->m_bCustomPresetSet;
  // A custom style without a custom set shows Basic.
  if (m_iStoredStyle == kCustomStyle && !m_bStoredCustomExists) m_iStoredStyle = 0;
  m_oWorking = options->m_aoPresets[m_iStoredStyle];
  if (m_bStoredCustomExists) m_oCustom = options->m_aoPresets[kCustomStyle];
  m_oStyle.SetMaximum(m_bStoredCustomExists ? kCustomStyle : kCustomStyle - 1);
}

// Redraws the rows from m_oWorking, so a value not yet copied there is lost from its control.
void CVOS_ZVTabOptionsRealism::RefreshSwitches() {
  for (int r = 0; r < kRows; ++r) {
    if (kRealismBoolFields[r]) {
      m_aoSwitches[r].SetKeyRange("OFF_ON", 2, m_oWorking.*kRealismBoolFields[r] ? 1 : 0, true, 0, 1, 1);
      continue;
    }
    if (r == kBrakingPower) {
      // The control works in percent and the field is a factor: 1.5 becomes 150. The steps 100,
      // 150, 200 and 250 stand for factors a float holds exactly, so the cast loses nothing on
      // them.
      const int32_t percent = static_cast<int32_t>(m_oWorking.m_fBrakingPower * 100.0f);
      m_oBrakingPower.SetKeyRange(nullptr, 4, percent, true, 100, 250, 50);
    } else if (r == kTractionControl) {
      m_aoSwitches[r].SetKeyRange("FULL_MEDIUM_NONE", 3, RealismThreeWay(m_oWorking.m_iTractionControl), true, 0, 2, 1);
    } else {
      m_aoSwitches[r].SetKeyRange("HIGH_NORMAL_LOW", 3, RealismThreeWay(m_oWorking.m_iDamageLevel), true, 0, 2, 1);
    }
  }
}

// Writes one control's value into the custom set only; the caller copies it to m_oWorking. The row
// must be a valid index, as it is not checked here.
void CVOS_ZVTabOptionsRealism::WriteRow(int row, int32_t value) {
  if (kRealismBoolFields[row]) {
    m_oCustom.*kRealismBoolFields[row] = value != 0;
  } else if (row == kBrakingPower) {
    m_oCustom.m_fBrakingPower = static_cast<float>(value) / 100.0f;
    // A value picked by hand ends the automatic setting.
    m_oCustom.m_bBrakingPowerAuto = false;
  } else if (row == kTractionControl) {
    m_oCustom.m_iTractionControl = value == 1 || value == 2 ? value : 0;
  } else {
    m_oCustom.m_iDamageLevel = value >= 1 && value <= 3 ? value : 0;
  }
}

void CVOS_ZVTabOptionsRealism::ProcessChanges() {
  const CDB_Options* options = CDB_Options::Instance();
  // A new style replaces the whole working set, so it is handled alone and the row loop is not
  // reached in this call. Choosing custom brings back m_oCustom, including edits not yet
  // confirmed.
  if (m_oStyle.IsChanged()) {
    const int32_t style = m_oStyle.GetValue();
    if (style == kCustomStyle)
      m_oWorking = m_oCustom;
    else if (options && style >= 0 && style < kCustomStyle)
      m_oWorking = options->m_aoPresets[style];
    RefreshSwitches();
    m_oStyle.ClearChanged();
    return;
  }
  for (int r = 0; r < kRows; ++r) {
    CVOS_ZOLabelSwitch& control = RowSwitch(r);
    if (!control.IsChanged()) continue;
    // The first row change under a ready-made style starts the custom set as a copy of what is
    // shown, replacing any earlier one. Under style 1, flipping row 0 gives preset 1 with only
    // BrakeHelp changed.
    if (m_oStyle.GetValue() != kCustomStyle) {
      m_oCustom = m_oWorking;
      // The maximum must go up first, or SetValue would clamp to the last ready-made style. The
      // false keeps the next call from treating this as a style choice.
      m_oStyle.SetMaximum(kCustomStyle);
      m_oStyle.SetValue(kCustomStyle, false);
    }
    WriteRow(r, control.GetValue());
    // The copy has to precede RefreshSwitches, which would otherwise put the old value back on the
    // row just changed.
    m_oWorking = m_oCustom;
    RefreshSwitches();
    control.ClearChanged();
  }
}

bool CVOS_ZVTabOptionsRealism::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  if (m_oStyleClip.GetInterface().Bind(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabOptionsRealism::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  LoadFromOptions();
  RefreshSwitches();
}

bool CVOS_ZVTabOptionsRealism::BeginEdit() {
  CKD_ZVTabView::BeginEdit();
  LoadFromOptions();
  return true;
}

void CVOS_ZVTabOptionsRealism::Update(float dt) {
  CKD_ZVTabView::Update(dt);
  // Changes are collected after the base update, and only while the page is shown.
  if (m_bShown) ProcessChanges();
}

// Compares the row's current look with the focus; a row without a navigation object, or a page
// without a navigation manager, counts as not focused.
bool CVOS_ZVTabOptionsRealism::Focused(CKD_ZOMultiStateTextButton& row) const {
  CKD_ZNavigationObj* look = row.Current().GetNavigationObj();
  return look && m_poNavigation && m_poNavigation->IsFocused(look);
}

void CVOS_ZVTabOptionsRealism::Focus(CKD_ZOMultiStateTextButton& row) {
  if (CKD_ZNavigationObj* look = row.Current().GetNavigationObj())
    if (m_poNavigation) m_poNavigation->SetFocus(look);
}

bool CVOS_ZVTabOptionsRealism::OnInput(const SInputMessage* message) {
  if (message && !message->released) {
    const bool up = message->action == CKD_ZInputMng::kPovUp || message->action == 6;
    const bool down = message->action == CKD_ZInputMng::kPovDown || message->action == 7;
    // The rows stand in two columns under the style row; the movie moves
    // within a column, the page wraps between the column ends.
    struct SWrap {
      CKD_ZOMultiStateTextButton* from;
      CKD_ZOMultiStateTextButton* to;
    };
    // The columns are rows 0 to 9 and 10 to 18. Down from row 9 goes to row 10 and down from row
    // 18 to the style row; up runs the same ring backwards, so from the style row it lands on row
    // 18.
    const SWrap ups[] = {{&m_oStyleRow, &m_aoRows[18]}, {&m_aoRows[10], &m_aoRows[9]}, {&m_aoRows[0], &m_oStyleRow}};
    const SWrap downs[] = {{&m_oStyleRow, &m_aoRows[0]}, {&m_aoRows[9], &m_aoRows[10]}, {&m_aoRows[18], &m_oStyleRow}};
    if (up || down) {
      for (const SWrap& w : up ? ups : downs)
        if (Focused(*w.from)) {
          // A wrap consumes the press, so the base page does not also act on it.
          Focus(*w.to);
          return false;
        }
    }
  }
  return CKD_ZVTabView::OnInput(message);
}

void CVOS_ZVTabOptionsRealism::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  if (selection && m_oStyleRow.Current().GetNavigationObj() == selection) {
    Info().SetId("OPTION_REALISM_STYLE", 1);
    return;
  }
  for (int r = 0; r < kRows; ++r)
    if (selection && m_aoRows[r].Current().GetNavigationObj() == selection) {
      Info().SetId("OPTIONS_REALISM_DESC", static_cast<uint16_t>(r));
      return;
    }
  // With no selection, or one that is none of these rows, the page's own description is shown.
  Info().SetId("TAB_OPTIONS_REALISM_DESC", 0);
}

bool CVOS_ZVTabOptionsRealism::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  // A change made in the same frame as the confirm still counts.
  ProcessChanges();
  if (CDB_Options* options = CDB_Options::Instance()) {
    // The stored custom set is replaced only when custom is the chosen style; the ready-made
    // presets are never written here.
    if (m_oStyle.GetValue() == kCustomStyle) {
      options->m_bCustomPresetSet = true;
      options->m_aoPresets[kCustomStyle] = m_oCustom;
    }
    options->m_bChanged = true;
    options->m_iChosenPreset = m_oStyle.GetValue();
    // The stored copies follow the confirmed state, so a later CancelEdit returns to it.
    m_iStoredStyle = options->m_iChosenPreset;
    m_bStoredCustomExists = options->m_bCustomPresetSet;
  }
  Info().SetId("TAB_OPTIONS_REALISM_DESC", 0);
  return true;
}

bool CVOS_ZVTabOptionsRealism::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  const CDB_Options* options = CDB_Options::Instance();
  // The custom set goes back to the stored one; edits made under any style
  // are undone by reloading the stored style's values whole.
  if (m_bStoredCustomExists && options) m_oCustom = options->m_aoPresets[kCustomStyle];
  // Pending flags are dropped so that the next ProcessChanges does not apply the discarded edits
  // again.
  for (int r = 0; r < kRows; ++r) RowSwitch(r).ClearChanged();
  // If custom was reached only during this edit, lowering the maximum takes it off the switch
  // again; SetValue then restores the stored style within that range.
  m_oStyle.SetMaximum(m_bStoredCustomExists ? kCustomStyle : kCustomStyle - 1);
  m_oStyle.SetValue(m_iStoredStyle, false);
  m_oStyle.ClearChanged();
  if (m_iStoredStyle == kCustomStyle)
    m_oWorking = m_oCustom;
  else if (options)
    m_oWorking = options->m_aoPresets[m_iStoredStyle];
  RefreshSwitches();
  Info().SetId("TAB_OPTIONS_REALISM_DESC", 0);
  return true;
}
