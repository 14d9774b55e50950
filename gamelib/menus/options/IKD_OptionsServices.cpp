/*
 * Keeps a single level of backup for the audio bytes, the screen offset and the changed flag, so a
 * page can edit live and then commit or revert. A second BeginEdit overwrites the first backup.
 */
#include "gamelib/menus/options/IKD_OptionsServices.h"

#include <cstring>

namespace {
IKD_OptionsServices* g_poOptionsServices = nullptr;
}  // namespace

SKD_OptionsAudio IKD_OptionsServices::BeginAudioEdit() {
  BeginEdit();
  return m_oAudio;
}

void IKD_OptionsServices::BeginEdit() {
  m_oBackup = m_oAudio;
  m_bChangedBackup = m_bChanged;
  m_iOffsetXBackup = m_iOffsetX;
  m_iOffsetYBackup = m_iOffsetY;
}

void IKD_OptionsServices::WriteAudio(const SKD_OptionsAudio& audio) {
  const uint8_t changed = m_oAudio.bytes[SKD_OptionsAudio::kChanged];
  m_oAudio = audio;
  m_oAudio.bytes[SKD_OptionsAudio::kChanged] = changed;
}

void IKD_OptionsServices::CommitEdit() {
  // The length is kChanged, 8, so bytes 0 to 7 are compared and the marker itself never counts as
  // a difference.
  if (std::memcmp(m_oAudio.bytes, m_oBackup.bytes, SKD_OptionsAudio::kChanged) != 0) {
    m_oAudio.bytes[SKD_OptionsAudio::kChanged] = 1;
    m_bChanged = true;
  }
  if (m_iOffsetX != m_iOffsetXBackup || m_iOffsetY != m_iOffsetYBackup) m_bChanged = true;
  // Refreshing the backups makes a later RevertEdit return to the committed values.
  m_oBackup = m_oAudio;
  m_bChangedBackup = m_bChanged;
  m_iOffsetXBackup = m_iOffsetX;
  m_iOffsetYBackup = m_iOffsetY;
}

SKD_OptionsAudio IKD_OptionsServices::RevertEdit() {
  m_oAudio = m_oBackup;
  m_bChanged = m_bChangedBackup;
  m_iOffsetX = m_iOffsetXBackup;
  m_iOffsetY = m_iOffsetYBackup;
  return m_oAudio;
}

IKD_OptionsServices& OptionsServices() {
  static IKD_OptionsServices own;
  return g_poOptionsServices ? *g_poOptionsServices : own;
}

IKD_OptionsServices* SetOptionsServices(IKD_OptionsServices* services) {
  IKD_OptionsServices* previous = g_poOptionsServices;
  g_poOptionsServices = services;
  return previous;
}
