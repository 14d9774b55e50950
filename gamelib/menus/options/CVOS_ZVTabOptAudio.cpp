/*
 * Edits the audio settings through two sliders and a switch, working on the copy in m_oAudio.
 * PutControls moves values from the copy to the controls, and WriteControls takes them back and
 * applies them. BeginEdit fetches a new copy, sideways input writes while the player moves a
 * control, and ConfirmEdit or CancelEdit then commits or reverts what has already been applied.
 */
#include "gamelib/menus/options/CVOS_ZVTabOptAudio.h"

#include "libs/plyxplayer/ZInputMng.h"

namespace {

const char* const kAudioRowNames[CVOS_ZVTabOptAudio::kRows] = {"BTN_s_ingame", "BTN_m_menu", "BTN_m_race"};
const char* const kAudioClipNames[CVOS_ZVTabOptAudio::kRows] = {"MC_s_ingame", "MC_m_menu", "MC_m_race"};
const char* const kAudioLabelNames[CVOS_ZVTabOptAudio::kRows] = {"TXT_op_name_ls", "TXT_op_name_ls", "TXT_op_name"};

bool AudioIsSideways(const SInputMessage* message) {
  if (!message) return false;
  switch (message->action) {
    case CKD_ZInputMng::kPovLeft:
    case CKD_ZInputMng::kPovRight:
    case 8:
    case 9:
      return true;
    default:
      return false;
  }
}

// Clamps to the slider's range before narrowing to a byte: -3 gives 0, 7 stays 7 and 14 gives 10.
// Without the clamp a negative value would wrap to a large one.
uint8_t Tenths(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 10 ? 10 : value); }

}  // namespace

CVOS_ZVTabOptAudio::CVOS_ZVTabOptAudio(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie),
      m_oEffects("BTN_dx", "BTN_sx", "MOV_barra", false, false),
      m_oMusic("BTN_dx", "BTN_sx", "MOV_barra", false, false),
      m_oRaceMusic("BTN_dx", "BTN_sx", "TXT_op_value") {
  // The order is that of eRow. The same index picks the control, the row, the clip and the text
  // number, so a row that moves must move in all of these tables.
  CKD_ZPlugin* controls[kRows] = {&m_oEffects, &m_oMusic, &m_oRaceMusic};
  for (int r = 0; r < kRows; ++r) {
    m_aoRows[r].SetName(kAudioRowNames[r]);
    m_aoRows[r].SetTextName(kAudioLabelNames[r]);
    m_aoRows[r].SetTextKey("OPTIONS_AUDIO", static_cast<uint16_t>(r));
    m_aoRows[r].SetDescriptionKey("OPTIONS_AUDIO_DESC", static_cast<uint16_t>(r));
    m_aoRows[r].Append(controls[r]);
    m_aoClips[r].SetRow(kAudioClipNames[r], controls[r]);
    AddControl(&m_aoRows[r]);
    AddPlugin(&m_aoRows[r]);
    AddPlugin(&m_aoClips[r]);
  }
  for (CVOS_ZOSlider* slider : {&m_oEffects, &m_oMusic}) {
    slider->SetValueTextName("TXT_op_value_ls");
    slider->SetRange(0, 10, 0, 10);
  }
  Info().SetId("TAB_OPTIONS_AUDIO_DESC", 0);
  m_oAudio = OptionsServices().BeginAudioEdit();
  PutControls();
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabOptAudio::PutControls() {
  m_oEffects.SetPosition(Tenths(m_oAudio.bytes[SKD_OptionsAudio::kEffects]));
  m_oMusic.SetPosition(Tenths(m_oAudio.bytes[SKD_OptionsAudio::kMusic]));
  // Any stored value other than zero counts as on; WriteControls stores it back as 1.
  m_oRaceMusic.SetKeyRange("OFF_ON", 2, m_oAudio.bytes[SKD_OptionsAudio::kRaceMusic] ? 1 : 0, true, 0, 1, 1);
  m_oRaceMusic.UpdateText();
  m_oRaceMusic.UpdateArrows();
}

void CVOS_ZVTabOptAudio::WriteControls() {
  // One slider drives three effects entries, which are kept equal; PutControls reads only the
  // first back. Entries not written here keep what the edit began with.
  const uint8_t effects = Tenths(m_oEffects.GetValue());
  m_oAudio.bytes[SKD_OptionsAudio::kEffects] = effects;
  m_oAudio.bytes[SKD_OptionsAudio::kEffects2] = effects;
  m_oAudio.bytes[SKD_OptionsAudio::kEffects4] = effects;
  m_oAudio.bytes[SKD_OptionsAudio::kMusic] = Tenths(m_oMusic.GetValue());
  m_oAudio.bytes[SKD_OptionsAudio::kRaceMusic] = m_oRaceMusic.GetValue() != 0 ? 1 : 0;
  OptionsServices().WriteAudio(m_oAudio);
  OptionsServices().ApplySettings();
}

bool CVOS_ZVTabOptAudio::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

bool CVOS_ZVTabOptAudio::OnInput(const SInputMessage* message) {
  // The base class handles the message first, so that WriteControls reads the controls after the
  // step and not before it.
  const bool result = CKD_ZVTabView::OnInput(message);
  if (AudioIsSideways(message)) WriteControls();
  return result;
}

bool CVOS_ZVTabOptAudio::BeginEdit() {
  CKD_ZVTabView::BeginEdit();
  // The backups are taken again on entering: a revert then puts back only
  // what this visit changed, never what another tab confirmed meanwhile.
  m_oAudio = OptionsServices().BeginAudioEdit();
  PutControls();
  return true;
}

bool CVOS_ZVTabOptAudio::ConfirmEdit() {
  CKD_ZVTabView::ConfirmEdit();
  // The values were applied while the player moved the controls, so confirming only has to commit
  // them.
  OptionsServices().CommitEdit();
  Info().SetId("TAB_OPTIONS_AUDIO_DESC", 0);
  return true;
}

bool CVOS_ZVTabOptAudio::CancelEdit() {
  CKD_ZVTabView::CancelEdit();
  // The copy is replaced by what the revert returns, and the controls must be set from it
  // afterwards, or they would go on showing the abandoned values.
  m_oAudio = OptionsServices().RevertEdit();
  PutControls();
  Info().SetId("TAB_OPTIONS_AUDIO_DESC", 0);
  return true;
}
