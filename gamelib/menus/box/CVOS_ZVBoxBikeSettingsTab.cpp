/*
 * Provides the common tab for editing one area of the bike set-up. The constructor picks the
 * area's controls from the shared table and makes a row for each, both basic and advanced, and
 * ShowModeRows then shows the kind that fits the current mode. BeginEdit loads the player's bike
 * record into the sliders and ConfirmEdit writes them back, while cancelling writes nothing. The
 * area classes at the end differ only in the area number they pass.
 */
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettingsTab.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/BikeSetupAreas.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettings.h"
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

// The column titles of an area: the first key column in metric units and
// in imperial ones, and how many titles the area has.
struct SKD_SetupTitles {
  // Null for an area without titles, whose count is then 0, so the key is not used.
  const char* key;
  uint16_t metric, imperial;
  int count;
};

// The imperial titles follow the metric ones in the same key: the suspension's second title is
// column 0 + 1 = 1 in metric units and 4 + 1 = 5 in imperial ones.
SKD_SetupTitles TitlesOf(int32_t area) {
  switch (area) {
    case KDBikeSetup::SUSPENSION: return {"BOX_SUSPENSION_LABELS", 0, 4, 4};
    case KDBikeSetup::STEERING: return {"BOX_HANDLEBAR_LABELS", 0, 2, 2};
    case KDBikeSetup::GEARS: return {"BOX_GEARS_LABELS", 0, 1, 1};
    case KDBikeSetup::CHAIN: return {"BOX_CHAIN_LABELS", 0, 1, 1};
    default: return {nullptr, 0, 0, 0};
  }
}

}  // namespace

CVOS_ZVBoxBikeSettingsTab::CVOS_ZVBoxBikeSettingsTab(CKD_ZFlashFile* movie, int32_t area)
    : CKD_ZVTabView(movie), m_oEdit(area) {
  int32_t n = 0;
  const KDBikeSetup::SKD_SetupControl* controls = KDBikeSetup::SetupControls(&n);
  // The tyres get no rows from the control table here.
  if (area != KDBikeSetup::TYRES) {
    for (int32_t i = 0; i < n; ++i) {
      const KDBikeSetup::SKD_SetupControl& c = controls[i];
      // The table holds the controls of more than one area, so those of other areas are passed
      // over.
      if (c.area != area) continue;
      CKD_PropScaleSlider* slider = m_oEdit.FindSlider(c.button);
      CKD_ZOMultiStateTextButton* row = AddRow(c.button, c.basic, c.labelKey, c.labelColumn, slider);
      // A control without a slider still keeps its row, but gets no description or captions.
      if (!row || !slider) continue;
      if (c.basic) {
        // The basic controls describe what they move in their captions.
        row->SetDescriptionKey(c.labelKey, 1);
        slider->LeftCaption().SetId(c.labelKey, 2);
        slider->RightCaption().SetId(c.labelKey, 3);
      } else if (c.descriptionKey) {
        row->SetDescriptionKey(c.descriptionKey, c.descriptionColumn);
      }
    }
  }
  const SKD_SetupTitles titles = TitlesOf(area);
  // The options' unit flag: set for metric units.
  const CDB_Options* options = CDB_Options::Instance();
  // Metric is also the choice when there are no options to ask.
  const bool metric = !options || options->m_oVideo.m_abSwitches[0];
  for (int t = 0; t < kTitles; ++t) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "TXT_title%d", t + 1);
    m_aoTitles[t].SetName(name);
    // Titles past the area's count still get a name and a text, so with two titles the third and
    // later ones take "EMPTY_STRING".
    if (t < titles.count)
      m_aoTitles[t].SetId(titles.key, static_cast<uint16_t>((metric ? titles.metric : titles.imperial) + t));
    else
      m_aoTitles[t].SetId("EMPTY_STRING", 0);
  }
  // Tips are the engineer's: a time attack has none.
  if (KD_BoxGameMode() == DB::TIMEATTACK) {
    m_oAdvice.SetVisible(false);
    m_oAdvice.SetActive(false);
  } else {
    m_oAdvice.Refresh();
  }
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra2).SetEnabled(true);
  // The movie may not have placed the two groups yet; then only the rows are set here, and Update
  // tries the groups again.
  ShowModeRows(SetupMode());
}

// Takes the next free row and returns it, or null when the rows are used up or there is no button
// name. The same index serves the row, its basic flag, its clip and the clip's name, so these must
// be filled together.
CKD_ZOMultiStateTextButton* CVOS_ZVBoxBikeSettingsTab::AddRow(const char* button, bool basic, const char* labelKey,
                                                              uint16_t labelColumn, CKD_ZPlugin* control) {
  if (m_iRows >= kRows || !button) return nullptr;
  const int r = m_iRows++;
  CKD_ZOMultiStateTextButton& row = m_aoRows[r];
  row.SetName(button);
  row.SetTextName("TXT_op_name");
  row.SetTextKey(labelKey, labelColumn);
  m_abBasic[r] = basic;
  // The clip's name is "MC_" put before the button's name, cut to fit if it is too long. It must
  // be ready before SetRow uses it below.
  std::snprintf(m_aszClipNames[r], sizeof m_aszClipNames[r], "MC_%s", button);
  // A row without a control leaves its clip unnamed, though the clip is still added as a plug-in.
  if (control) {
    row.Append(control);
    m_aoClips[r].SetRow(m_aszClipNames[r], control);
  }
  AddControl(&row);
  AddPlugin(&row);
  AddPlugin(&m_aoClips[r]);
  return &row;
}

// Compares the name of the row's first state button, ignoring case; a null name finds nothing.
CKD_ZOMultiStateTextButton* CVOS_ZVBoxBikeSettingsTab::FindRow(const char* button) {
  for (int r = 0; button && r < m_iRows; ++r)
    if (ZEqualNoCase(m_aoRows[r].StateButton(0).GetName(), button)) return &m_aoRows[r];
  return nullptr;
}

CDB_VehicleSettings* CVOS_ZVBoxBikeSettingsTab::PlayerBikeSettings() {
  return CDB_TechnicalMeetingTree::CurrentBikeSettings();
}

// Advanced, mode 1, is the answer when there is no settings manager.
int32_t CVOS_ZVBoxBikeSettingsTab::SetupMode() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_VehicleSettingsMng* bikes = db ? db->m_poVehicleSettings : nullptr;
  return bikes ? bikes->GetMode() : 1;
}

// Only mode 0 counts as basic; any other value shows the advanced rows. The group clips and the
// single rows are switched separately, and the rows are set even while the groups are not yet
// placed.
void CVOS_ZVBoxBikeSettingsTab::ShowModeRows(int32_t mode) {
  const bool basic = mode == 0;
  // A group hidden before its clip is placed would never place its rows:
  // the groups are switched only once the movie has placed them.
  if (m_oBasic.GetPlacedObj() && m_oAdvanced.GetPlacedObj()) {
    m_oBasic.SetVisible(basic);
    m_oBasic.SetActive(basic);
    m_oAdvanced.SetVisible(!basic);
    m_oAdvanced.SetActive(!basic);
    m_bGroupsShown = true;
  }
  for (int r = 0; r < m_iRows; ++r) {
    // A row shows only when its kind fits the mode and it is not kept hidden: in mode 0 an
    // advanced row is reset, and so is a basic one marked by KeepRowHidden.
    if (m_abBasic[r] == basic && !m_abKeptHidden[r])
      m_aoRows[r].RefreshStates();
    else
      m_aoRows[r].ResetStates();
  }
}

// Resetting the row alone would not last, since the next ShowModeRows would bring it back; the
// flag prevents that. A pointer that is not one of this tab's rows changes nothing.
void CVOS_ZVBoxBikeSettingsTab::KeepRowHidden(CKD_ZOMultiStateTextButton* row) {
  for (int r = 0; r < m_iRows; ++r)
    if (&m_aoRows[r] == row) {
      m_abKeptHidden[r] = true;
      row->ResetStates();
    }
}

void CVOS_ZVBoxBikeSettingsTab::Update(float dt) {
  // Repeats each frame until both groups are placed. After that the rows are switched by the edit
  // methods, not from here.
  if (!m_bGroupsShown) ShowModeRows(SetupMode());
  // The advanced sliders' value texts are renewed each frame, before the base update.
  for (int32_t i = 0; i < m_oEdit.GetAdvancedCount(); ++i) m_oEdit.AdvancedSlider(i)->UpdateValueText();
  CKD_ZVTabView::Update(dt);
}

// The tab's own named parts are tried first and the base last; the first one to bind the object
// ends the search.
bool CVOS_ZVBoxBikeSettingsTab::RegisterObj(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText& t : m_aoTitles)
    if (t.Bind(object)) return true;
  if (m_oRemainingTime.Bind(object) || m_oAdvice.Bind(object)) return true;
  if (m_oBasic.Bind(object) || m_oAdvanced.Bind(object)) return true;
  // A row's clip is named: the view offers it to no plug-in by itself.
  for (int r = 0; r < m_iRows; ++r)
    if (m_aoClips[r].GetInterface().Bind(object)) return true;
  return CKD_ZVTabView::RegisterObj(object);
}

int CVOS_ZVBoxBikeSettingsTab::OnTransition(SKD_ZTransition* transition) {
  if (transition && ZEqualNoCase(transition->name, "PCBTN_extra2"))
    if (auto* container = dynamic_cast<CVOS_ZVBoxBikeSettings*>(GetOwner())) container->SwallowNextBack();
  // Back is refused here and does not reach the tab view, while extra2 still goes on to it after
  // the container has been told.
  if (transition && ZEqualNoCase(transition->name, "PCBTN_back")) return 0;
  return CKD_ZVTabView::OnTransition(transition);
}

void CVOS_ZVBoxBikeSettingsTab::LoadControls(CDB_VehicleSettings* record, int32_t mode) {
  // Whether the race is wet is asked anew here and again when storing; the mode comes from the
  // caller.
  m_oEdit.BeginEdit(record, mode, ZTK_TireListModel::IsCurrentRaceWet());
}

void CVOS_ZVBoxBikeSettingsTab::StoreControls(CDB_VehicleSettings* record, int32_t mode) {
  m_oEdit.ConfirmEdit(record, mode, ZTK_TireListModel::IsCurrentRaceWet());
}

// The rows are switched to the current mode before the values are loaded. Without a bike record
// the edit still begins, with the sliders left as they were.
bool CVOS_ZVBoxBikeSettingsTab::BeginEdit() {
  CKD_ZVTabView::BeginEdit();
  const int32_t mode = SetupMode();
  ShowModeRows(mode);
  if (CDB_VehicleSettings* record = PlayerBikeSettings()) LoadControls(record, mode);
  return true;
}

bool CVOS_ZVBoxBikeSettingsTab::ConfirmEdit() {
  const int32_t mode = SetupMode();
  // The values are stored before the base ends the edit. The mode is read once, so the store and
  // the rows shown afterwards use the same one.
  if (CDB_VehicleSettings* record = PlayerBikeSettings()) StoreControls(record, mode);
  CKD_ZVTabView::ConfirmEdit();
  ShowModeRows(mode);
  return true;
}

// The bike record is not written, so it keeps its old values, and the next BeginEdit loads the
// sliders from it again.
bool CVOS_ZVBoxBikeSettingsTab::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  ShowModeRows(SetupMode());
  return true;
}

CVOS_ZVBoxSuspensions::CVOS_ZVBoxSuspensions(CKD_ZFlashFile* movie)
    : CVOS_ZVBoxBikeSettingsTab(movie, KDBikeSetup::SUSPENSION) {}

CVOS_ZVBoxHandlebar::CVOS_ZVBoxHandlebar(CKD_ZFlashFile* movie)
    : CVOS_ZVBoxBikeSettingsTab(movie, KDBikeSetup::STEERING) {}

CVOS_ZVBoxGears::CVOS_ZVBoxGears(CKD_ZFlashFile* movie) : CVOS_ZVBoxBikeSettingsTab(movie, KDBikeSetup::GEARS) {}

CVOS_ZVBoxChain::CVOS_ZVBoxChain(CKD_ZFlashFile* movie) : CVOS_ZVBoxBikeSettingsTab(movie, KDBikeSetup::CHAIN) {}

// The brakes have no entry in TitlesOf, so all their titles take the "EMPTY_STRING" text.
CVOS_ZVBoxBrake::CVOS_ZVBoxBrake(CKD_ZFlashFile* movie) : CVOS_ZVBoxBikeSettingsTab(movie, KDBikeSetup::BRAKES) {}
