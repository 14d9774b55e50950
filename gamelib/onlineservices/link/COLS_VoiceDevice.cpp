/*
 * Forwards the session's voice calls to the voice manager that Init took hold of. Without one,
 * before Init or after Uninit, the queries answer false or 0 and the commands do nothing. Enable
 * is the call that requests the start, while Uninit requests the stop and empties the queues
 * before it lets go.
 */
#include "gamelib/onlineservices/link/COLS_VoiceDevice.h"

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/voice/OLSVoiceManager.h"

namespace OnlineSvc {

bool COLS_VoiceDevice::Init() {
  if (m_voice) return true;
  m_voice = OLSVoiceManager::GetInstance();
  if (!m_voice) m_voice = OLSVoiceManagerCreate();
  if (!m_voice) return false;
  if (m_system) m_system->AddTask(m_voice);
  return true;
}

void COLS_VoiceDevice::Uninit() {
  if (!m_voice) return;
  m_voice->RequestStop();
  m_voice->ResetQueues();
  // The stored system pointer is only compared until it proves to be the current instance, since
  // the destructor may run Uninit after that system is gone.
  if (m_system && COLS_System::GetInstance() == m_system) m_system->RemoveTask(m_voice);
  m_voice = nullptr;
}

void COLS_VoiceDevice::ResetQueues() {
  if (m_voice) m_voice->ResetQueues();
}
bool COLS_VoiceDevice::HasOutgoing() { return m_voice && m_voice->HasOutgoing(); }
bool COLS_VoiceDevice::HasCaptureDevice() { return m_voice && m_voice->HasCaptureDevice(); }
bool COLS_VoiceDevice::HasPlaybackDevice() { return m_voice && m_voice->HasPlaybackDevice(); }
int COLS_VoiceDevice::ReadOutgoing(uint8_t* buffer, int size) {
  return m_voice && buffer && size > 0 ? m_voice->ReadOutgoing(buffer, size) : 0;
}
int COLS_VoiceDevice::AddIncoming(const uint8_t* data, int length, uint64_t source) {
  return m_voice && data && length > 0 ? m_voice->AddIncoming(data, length, source) : 0;
}
void COLS_VoiceDevice::SetLocalEcho(bool on) {
  if (m_voice) m_voice->SetLocalEcho(on);
}
void COLS_VoiceDevice::Enable() {
  if (m_voice) m_voice->RequestStart();
}

}  // namespace OnlineSvc
