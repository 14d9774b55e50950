/*
 * Runs a list of eleven display settings that scrolls past a fixed edited line, working on copies
 * that reach the options record only on confirm. A line shows entry line + m_uOffset, so scrolling
 * changes the offset and redraws the lines instead of moving rows. Up or down goes through OnInput
 * to Step, which locks the movie's input and lets frame labels choose m_uTarget, then commit it at
 * FRM_start. Widgets must be read before the offset changes, since they are reused for other
 * entries. Cancel reloads the copies.
 */
#include "gamelib/menus/options/CVOS_ZVTabOptVideo.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/options/CKD_VideoOptions.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {

// The display record's switch behind each switch entry (1 to 11, the
// opacity entry 10 aside); -1: the riders' names, kept on their own.
const int kVideoEntrySwitch[CVOS_ZVTabOptVideo::kEntries + 1] = {-1, 0, 2, 3, 4, 1, 10, 7, 5, 6, -1, -1};
// Entry 11 is stored in RidersNames rather than in m_abSwitches, so loading and confirming handle
// it after their table loops.
constexpr int kVideoRidersNamesEntry = 11;

// Keeps the percentage in 0 to 100, so the slider's tenths stay in 0 to 10: 130 loads as 100, -5
// as 0.
int32_t VideoOpacityOf(int32_t percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

}  // namespace

CVOS_ZVTabOptVideo::CVOS_ZVTabOptVideo(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie), m_oUp("BTN_up"), m_oDown("BTN_down") {
  for (int r = 0; r < kLines; ++r) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_option%d", r + 1);
    m_aoOptionRows[r].SetName(name);
    m_aoOptionRows[r].SetTextName("TXT_op_name");
    m_aoSwitches[r].SetNames("BTN_dx", "BTN_sx", "TXT_op_value");
    m_aoOptionRows[r].Append(&m_aoSwitches[r]);
    std::snprintf(name, sizeof name, "MC_option%d", r + 1);
    m_aoOptionClips[r].SetRow(name, &m_aoSwitches[r]);
    std::snprintf(name, sizeof name, "BTN_slider_opt%d", r + 1);
    m_aoSliderRows[r].SetName(name);
    m_aoSliderRows[r].SetTextName("TXT_op_name_ls");
    m_aoSliders[r].SetNames("BTN_dx", "BTN_sx", "MOV_barra", false, false);
    m_aoSliders[r].SetValueTextName("TXT_op_value_ls");
    m_aoSliders[r].SetRange(0, 10, 0, 10);
    m_aoSliderRows[r].Append(&m_aoSliders[r]);
    std::snprintf(name, sizeof name, "MC_slider_opt%d", r + 1);
    m_aoSliderClips[r].SetRow(name, &m_aoSliders[r]);
    AddControl(&m_aoOptionRows[r]);
    AddControl(&m_aoSliderRows[r]);
    AddPlugin(&m_aoOptionRows[r]);
    AddPlugin(&m_aoSliderRows[r]);
    AddPlugin(&m_aoOptionClips[r]);
    AddPlugin(&m_aoSliderClips[r]);
  }
  // The arrows are pressed from the pad only: the focus never rests on them.
  m_oUp.SetEnabled(false);
  m_oDown.SetEnabled(false);
  // A click on an arrow moves the list as up or down do.
  ClickStandsFor(m_oUp, CKD_ZInputMng::kPovUp);
  ClickStandsFor(m_oDown, CKD_ZInputMng::kPovDown);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  // The working values must be loaded before ShowPcButtons, which draws the lines from them.
  LoadFromOptions();
  ShowPcButtons();
}

int32_t CVOS_ZVTabOptVideo::GetWorking(int entry) const {
  if (entry == kOpacityEntry) return m_iOpacity;
  return entry >= 1 && entry <= kEntries ? m_aValues[entry] : 0;
}

bool CVOS_ZVTabOptVideo::IsSwitchLine(int line) const {
  const int entry = line + m_uOffset;
  return line >= 0 && line < kLines && entry >= 1 && entry <= kEntries && entry != kOpacityEntry;
}

bool CVOS_ZVTabOptVideo::IsSliderLine(int line) const {
  return line >= 0 && line < kLines && line + m_uOffset == kOpacityEntry;
}

// Without an options instance the working values stay as they were.
void CVOS_ZVTabOptVideo::LoadFromOptions() {
  const CDB_Options* options = CDB_Options::Instance();
  if (!options) return;
  const CKD_VideoOptions& video = options->m_oVideo;
  for (int e = 1; e <= kEntries; ++e)
    if (kVideoEntrySwitch[e] >= 0) m_aValues[e] = video.m_abSwitches[kVideoEntrySwitch[e]] ? 1 : 0;
  // The unit entry shows 0 for km/h.
  m_aValues[1] = m_aValues[1] ? 0 : 1;
  m_aValues[kVideoRidersNamesEntry] = video.RidersNames ? 1 : 0;
  m_iOpacity = VideoOpacityOf(video.HudAlpha);
}

// Sets both rows of the line in one call, so a line that turns from slider to switch does not keep
// the old row; two false flags leave it blank.
void CVOS_ZVTabOptVideo::ShowLine(int line, bool option, bool slider) {
  if (option)
    m_aoOptionRows[line].RefreshStates();
  else
    m_aoOptionRows[line].ResetStates();
  if (slider)
    m_aoSliderRows[line].RefreshStates();
  else
    m_aoSliderRows[line].ResetStates();
  m_aoOptionClips[line].GetInterface().SetVisible(option);
  m_aoSliderClips[line].GetInterface().SetVisible(slider);
}

void CVOS_ZVTabOptVideo::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  for (int r = 0; r < kLines; ++r) {
    const int e = r + m_uOffset;
    if (e < 1 || e > kEntries) {
      ShowLine(r, false, false);
      continue;
    }
    // Text columns count from 0 and entries from 1: entry 3 takes column 2.
    const uint16_t column = static_cast<uint16_t>(e - 1);
    if (e == kOpacityEntry) {
      ShowLine(r, false, true);
      m_aoSliderRows[r].SetTextKey("OPTIONS_VIDEO", column);
      m_aoSliderRows[r].SetDescriptionKey("OPTIONS_VIDEO_DESC", column);
      // The slider works in tenths and the division drops the units: 57 percent shows as 5.
      m_aoSliders[r].SetPosition(m_iOpacity / 10);
      continue;
    }
    ShowLine(r, true, false);
    m_aoOptionRows[r].SetTextKey("OPTIONS_VIDEO", column);
    m_aoOptionRows[r].SetDescriptionKey("OPTIONS_VIDEO_DESC", column);
    m_aoSwitches[r].SetKeyRange(e == 1 ? "OPT_VIDEO_METRIC" : "OFF_ON", 2, m_aValues[e] ? 1 : 0, true, 0, 1, 1);
    // The value just set came from the page, so ReadLines must not take it for a click.
    m_aoSwitches[r].ClearChanged();
  }
  Info().SetId("TAB_OPTIONS_VIDEO_DESC", 0);
  if (m_uOffset != 0)
    m_oUp.Show();
  else
    m_oUp.Hide();
  if (m_uOffset == kLastOffset)
    m_oDown.Hide();
  else
    m_oDown.Show();
}

bool CVOS_ZVTabOptVideo::BeginEdit() {
  CKD_ZVTabView::BeginEdit();
  m_uOffset = m_uTarget = 0;
  ShowPcButtons();
  if (CKD_ZNavigationObj* look = m_aoOptionRows[1].Current().GetNavigationObj())
    if (m_poNavigation) m_poNavigation->SetFocus(look);
  return true;
}

void CVOS_ZVTabOptVideo::ReadLines() {
  // The keys edit line 1; a click edits any line shown, which the other
  // lines then hold as changed.
  for (int line = 0; line < kLines; ++line) {
    const int entry = m_uOffset + line;
    if (IsSliderLine(line)) {
      const int32_t tenths = m_aoSliders[line].GetValue();
      if (line == 1 || tenths != m_iOpacity / 10) m_iOpacity = tenths * 10;
    } else if (IsSwitchLine(line) && (line == 1 || m_aoSwitches[line].IsChanged())) {
      m_aValues[entry] = m_aoSwitches[line].GetValue() != 0 ? 1 : 0;
    }
  }
}

// The swap labels only choose the target, kept within 0 to kLastOffset; the lines keep their
// content until FRM_start commits it.
void CVOS_ZVTabOptVideo::OnFrameLabel(const char* label) {
  if (!label) return CKD_ZVTabView::OnFrameLabel(label);
  if (std::strcmp(label, "FRM_swap_down") == 0) {
    if (m_uOffset < kLastOffset) m_uTarget = static_cast<uint8_t>(m_uOffset + 1);
  } else if (std::strcmp(label, "FRM_swap_up") == 0) {
    if (m_uOffset > 0) m_uTarget = static_cast<uint8_t>(m_uOffset - 1);
  } else if (std::strcmp(label, "FRM_start") == 0) {
    // The buttons' input comes back at the end of every step the page began.
    if (m_bStepping && m_poMovie) m_poMovie->SetInputEnabled(true);
    m_bStepping = false;
    ReadLines();
    const uint8_t previous = m_uOffset;
    m_uOffset = m_uTarget;
    ShowPcButtons();
    // Line 1 holds the slider only at offset 9; the focus follows the row
    // that is shown there.
    CKD_ZOMultiStateTextButton& row = m_uOffset + 1 == kOpacityEntry ? m_aoSliderRows[1] : m_aoOptionRows[1];
    if (previous != m_uOffset)
      if (CKD_ZNavigationObj* look = row.Current().GetNavigationObj())
        if (m_poNavigation) m_poNavigation->SetFocus(look);
  } else {
    CKD_ZVTabView::OnFrameLabel(label);
  }
}

void CVOS_ZVTabOptVideo::Step(int direction) {
  CKD_ZOImageButton& arrow = direction < 0 ? m_oUp : m_oDown;
  // The pressed look plays only while the arrow is shown, which it is only
  // while the list can move that way.
  if (!arrow.ShowPressed(true)) return;
  if (m_poMovie) m_poMovie->SetInputEnabled(false);
  // Tells FRM_start that the input lock is this page's, so that label lifts it only after a Step.
  m_bStepping = true;
  // The arrow's press plays the movie's swap clip, whose labels step the
  // list; a movie without one steps at once.
  const char* label = direction < 0 ? "FRM_swap_up" : "FRM_swap_down";
  if (HasSwapClip(label)) return;
  OnFrameLabel(label);
  OnFrameLabel("FRM_start");
}

// Both labels are required because a clip without FRM_start would never commit the step or turn
// the input back on. A missing movie, parser, clip or timeline counts as no clip.
bool CVOS_ZVTabOptVideo::HasSwapClip(const char* label) const {
  CKD_ZBinParser* parser = m_poMovie ? m_poMovie->GetParser() : nullptr;
  CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
  CKD_ZPlacedObj* clip = list ? list->FindByName("MOV_swap") : nullptr;
  SKD_ZSpriteState* timeline = clip ? clip->GetSpriteState() : nullptr;
  return parser && timeline && parser->FindLabel(label, timeline) >= 0 && parser->FindLabel("FRM_start", timeline) >= 0;
}

bool CVOS_ZVTabOptVideo::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oUp.Bind(object) || m_oDown.Bind(object)) return true;
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (int r = 0; r < kLines; ++r)
    if (m_aoOptionClips[r].GetInterface().Bind(object) || m_aoSliderClips[r].GetInterface().Bind(object)) return true;
  return false;
}

bool CVOS_ZVTabOptVideo::OnInput(const SInputMessage* message) {
  // While editing, press and release of up and down both stop here, but only the press steps the
  // list.
  if (message && m_bEditing) {
    const int a = message->action;
    const bool up = a == CKD_ZInputMng::kPovUp || a == 6;
    const bool down = a == CKD_ZInputMng::kPovDown || a == 7;
    if (up || down) {
      if (!message->released) Step(up ? -1 : 1);
      return false;
    }
  }
  return CKD_ZVTabView::OnInput(message);
}

void CVOS_ZVTabOptVideo::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  if (!selection) return;
  for (int r = 1; r <= 4; ++r) {
    if (m_aoOptionRows[r].Current().GetNavigationObj() != selection &&
        m_aoSliderRows[r].Current().GetNavigationObj() != selection)
      continue;
    const int e = r + m_uOffset;
    if (e >= 1 && e <= kEntries) Info().SetId("OPTIONS_VIDEO_DESC", static_cast<uint16_t>(e - 1));
    return;
  }
}

bool CVOS_ZVTabOptVideo::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  // Edits made since the last step are still only in the widgets.
  ReadLines();
  if (CDB_Options* options = CDB_Options::Instance()) {
    // Starting from a copy of the stored record keeps the fields this page does not edit.
    CKD_VideoOptions video(options->m_oVideo);
    for (int e = 1; e <= kEntries; ++e)
      if (kVideoEntrySwitch[e] >= 0) video.m_abSwitches[kVideoEntrySwitch[e]] = m_aValues[e] != 0;
    // Replaces what the loop wrote for entry 1 with its inverse, matching the flip in
    // LoadFromOptions: a working 0, km/h, is stored as true.
    video.m_abSwitches[0] = m_aValues[1] == 0;
    video.RidersNames = m_aValues[kVideoRidersNamesEntry] != 0;
    video.HudAlpha = m_iOpacity;
    options->m_oVideo = video;
    options->m_bChanged = true;
    options->NotifyListeners(0, 0);
  }
  Info().SetId("TAB_OPTIONS_VIDEO_DESC", 0);
  return true;
}

bool CVOS_ZVTabOptVideo::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  LoadFromOptions();
  ShowPcButtons();
  return true;
}
