/*
 * Moves voice between the audio devices and two ring queues. RequestStart and RequestStop only set
 * flags; Update acts on them and then polls the devices. Outbound, CaptureStep takes an encoded
 * packet and PushOutgoing queues it until ReadOutgoing serialises it. Inbound, AddIncoming parses
 * bytes into the other ring and PlayIncoming hands them to the playback object, whose Fill mixes
 * them. The mutexes are not recursive, so a method that locks must be called with that lock free.
 * The functions at the end forward to one shared instance, made by OLSVoiceManagerCreate.
 */
#include "gamelib/onlineservices/voice/OLSVoiceManager.h"

#include <cstring>

#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/audio/voice.h"

namespace OnlineSvc {

namespace {

constexpr uint32_t kVoiceDeviceCheckMs = 2500;
constexpr int kVoiceSampleRate = 8000;
constexpr int kVoiceCodecType = 4;
constexpr size_t kVoiceMaxDevices = 10;

OLSVoiceManager* g_voiceManager = nullptr;

// The device with the highest score: +1 default, +1 in use; the first wins ties.
int VoicePick(const pl::audio::VoiceDeviceInfo* list, size_t count, const uint8_t* inUse) {
  // The score starts below the lowest possible 0, so a device that is neither default nor in use
  // can still be picked, and -1 means an empty list. If a new default at index 0 and the device in
  // use at index 1 both score 1, index 0 wins.
  int best = -1, bestScore = -1;
  for (size_t i = 0; i < count; ++i) {
    const int score = (list[i].isDefault ? 1 : 0) + (std::memcmp(list[i].id, inUse, 16) == 0 ? 1 : 0);
    if (score > bestScore) best = static_cast<int>(i), bestScore = score;
  }
  return best;
}

}  // namespace

OLSVoiceManager::OLSVoiceManager() = default;

OLSVoiceManager::~OLSVoiceManager() { Shutdown(); }

OLSVoiceManager* OLSVoiceManager::GetInstance() { return g_voiceManager; }

// Closes both devices and forgets the selection, but leaves the queues, the volume and the capture
// multiplier alone. It takes m_deviceLock itself, so Update calls it before its own locked block.
void OLSVoiceManager::Shutdown() {
  std::lock_guard<std::mutex> g(m_deviceLock);
  m_capture.reset();
  m_playback.reset();
  m_active = false;
  std::memset(m_captureId, 0, sizeof(m_captureId));
  std::memset(m_playbackId, 0, sizeof(m_playbackId));
  m_captureName = m_playbackName = "none";
}

void OLSVoiceManager::SetPlaybackVolume(float volume) {
  m_volume = volume;
  std::lock_guard<std::mutex> g(m_deviceLock);
  if (m_playback) m_playback->SetVolume(volume);
}

int OLSVoiceManager::Update() {
  const uint32_t now = OlsTickNow();
  // Start is handled before stop, so with both flags set the manager starts and shuts down in one
  // call. A start request is used up even if the codec cannot be described.
  if (m_startRequest) {
    m_startRequest = false;
    if (!m_active && VoiceCodecDescribe(kVoiceCodecType, kVoiceSampleRate, &m_codec)) {
      m_active = true;
      m_lastUpdate = m_lastDeviceCheck = m_lastCapture = now;
      SelectDevices();
    }
  }
  if (m_stopRequest) {
    m_stopRequest = false;
    Shutdown();
  }
  if (!m_active) return 0;
  {
    // Only the device object goes here; its id and name stay, and SelectDevices treats the null
    // pointer as a change at its next check.
    std::lock_guard<std::mutex> g(m_deviceLock);
    // A device that went away is dropped; the next selection finds another.
    if (m_capture && pl::audio::VoiceLost(m_capture->Device())) m_capture.reset();
    if (m_playback && pl::audio::VoiceLost(m_playback->Device())) m_playback.reset();
    if (m_playback) m_playback->Fill(now);
  }
  m_lastUpdate = now;
  if (now - m_lastDeviceCheck >= kVoiceDeviceCheckMs) {
    m_lastDeviceCheck = now;
    SelectDevices();
  }
  // The two checks release the device lock before returning, so both steps lock and test the
  // pointer again. Without a playback device the incoming ring is not drained.
  if (HasPlaybackDevice()) PlayIncoming();
  if (HasCaptureDevice() && now - m_lastCapture >= static_cast<uint32_t>(m_multiplier * 5.0f)) {
    m_lastCapture = now;
    CaptureStep();
  }
  return 0;
}

void OLSVoiceManager::SelectDevices() {
  pl::audio::VoiceDeviceInfo capture[kVoiceMaxDevices], playback[kVoiceMaxDevices];
  const size_t nc = pl::audio::VoiceEnumerate(pl::audio::kVoiceCapture, capture, kVoiceMaxDevices);
  const size_t np = pl::audio::VoiceEnumerate(pl::audio::kVoicePlayback, playback, kVoiceMaxDevices);
  const int c = VoicePick(capture, nc, m_captureId);
  const int p = VoicePick(playback, np, m_playbackId);
  // With no device listed, the name test catches one that Update already dropped, so that its name
  // and id are cleared too. With one listed, a null pointer counts as a change, which retries a
  // failed open at the next check.
  const bool captureChanged = c < 0 ? m_capture != nullptr || m_captureName != "none"
                                    : std::memcmp(capture[c].id, m_captureId, 16) != 0 || !m_capture;
  const bool playbackChanged = p < 0 ? m_playback != nullptr || m_playbackName != "none"
                                     : std::memcmp(playback[p].id, m_playbackId, 16) != 0 || !m_playback;
  // A change on either side reopens both, so swapping only the microphone also rebuilds the
  // playback object, and its talkers start afresh.
  if (!captureChanged && !playbackChanged) return;
  std::lock_guard<std::mutex> g(m_deviceLock);
  m_capture.reset();
  m_playback.reset();
  std::memset(m_captureId, 0, 16);
  std::memset(m_playbackId, 0, 16);
  m_captureName = m_playbackName = "none";
  if (c >= 0) {
    if (pl::audio::VoiceDevice* d = pl::audio::VoiceOpen(capture[c].id, pl::audio::kVoiceCapture, m_codec.sampleRate,
                                                         kVoiceCaptureBufferMs)) {
      m_capture = std::make_unique<OLSVoiceCapture>(d, m_codec, m_threshold);
      m_capture->Start();
      std::memcpy(m_captureId, capture[c].id, 16);
      m_captureName = capture[c].name;
    }
  }
  if (p >= 0) {
    if (pl::audio::VoiceDevice* d = pl::audio::VoiceOpen(playback[p].id, pl::audio::kVoicePlayback,
                                                         m_codec.sampleRate, kVoicePlaybackBufferMs)) {
      m_playback = std::make_unique<OLSVoicePlayback>(d, m_codec);
      m_playback->SetVolume(m_volume);
      m_playback->Start();
      // The first Fill writes no audio: it only notes the play position and the time that later
      // fills measure from.
      m_playback->Fill(OlsTickNow());
      std::memcpy(m_playbackId, playback[p].id, 16);
      m_playbackName = playback[p].name;
    }
  }
}

void OLSVoiceManager::CaptureStep() {
  OLSVoiceFrame f;
  bool got;
  {
    std::lock_guard<std::mutex> g(m_deviceLock);
    got = m_capture && m_capture->CapturePacket(&f, kVoiceMaxEncoded);
  }
  if (!got) {
    m_multiplier *= 0.5f;
    if (m_multiplier < 1.0f) m_multiplier = 1.0f;
    return;
  }
  m_capturedFrames += static_cast<uint64_t>(f.length / m_codec.encodedFrameSize);
  m_capturedBytes += f.length;
  // From 1 the multiplier goes to 2, 4, 8, 16 and then 20, since 32 is capped.
  m_multiplier *= 2.0f;
  if (m_multiplier > 20.0f) m_multiplier = 20.0f;
  if (m_localEcho) {
    std::lock_guard<std::mutex> g(m_deviceLock);
    if (m_playback) m_playback->AddPacket(0, f.index, f.data, f.length);
  }
  PushOutgoing(f);
}

void OLSVoiceManager::PushOutgoing(const OLSVoiceFrame& f) {
  std::lock_guard<std::mutex> g(m_outLock);
  if (m_outCount == kVoiceRingFrames) {
    // Full: the oldest frame gives way.
    m_outHead = (m_outHead + 1) % kVoiceRingFrames;
    --m_outCount;
  }
  m_out[(m_outHead + m_outCount) % kVoiceRingFrames] = f;
  ++m_outCount;
}

void OLSVoiceManager::PlayIncoming() {
  // The lock order is m_inLock, then m_deviceLock; code that needs both must keep it, or two
  // threads could wait on each other.
  std::lock_guard<std::mutex> g(m_inLock);
  std::lock_guard<std::mutex> d(m_deviceLock);
  while (m_inCount > 0) {
    const Incoming& e = m_in[m_inHead];
    if (e.frame.length > kVoiceMaxEncoded) break;
    if (m_playback) m_playback->AddPacket(e.source, e.frame.index, e.frame.data, e.frame.length);
    m_inHead = (m_inHead + 1) % kVoiceRingFrames;
    --m_inCount;
  }
}

void OLSVoiceManager::ResetQueues() {
  {
    std::lock_guard<std::mutex> g(m_outLock);
    m_outHead = m_outCount = 0;
  }
  std::lock_guard<std::mutex> g(m_inLock);
  m_inHead = m_inCount = 0;
}

int OLSVoiceManager::ReadOutgoing(uint8_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::mutex> g(m_outLock);
  int written = 0;
  while (m_outCount > 0) {
    const OLSVoiceFrame& f = m_out[m_outHead];
    const int need = kVoiceFrameHeader + f.length;
    // Only whole frames are written; one that does not fit stays queued for the next call. With 40
    // encoded bytes each, a 100-byte buffer takes two frames of 43 bytes and 86 is returned.
    if (written + need > size) break;
    buffer[written] = f.length;
    buffer[written + 1] = static_cast<uint8_t>(f.index);
    buffer[written + 2] = static_cast<uint8_t>(f.index >> 8);
    std::memcpy(buffer + written + 3, f.data, f.length);
    written += need;
    m_outHead = (m_outHead + 1) % kVoiceRingFrames;
    --m_outCount;
  }
  return written;
}

int OLSVoiceManager::AddIncoming(const uint8_t* data, int length, uint64_t source) {
  if (!data || length <= 0) return 0;
  std::lock_guard<std::mutex> g(m_inLock);
  int taken = 0;
  // Unlike the outgoing ring, a full one here keeps its old frames and stops the parse; the
  // returned count tells the caller how many bytes were used up.
  while (length - taken >= kVoiceFrameHeader && m_inCount < kVoiceRingFrames) {
    const int n = data[taken];
    if (length - taken - kVoiceFrameHeader < n) break;  // a frame cut short: nothing more
    // A zero length also lands here and skips just its 3 header bytes, so the loop still advances.
    if (n == 0 || n > kVoiceMaxEncoded) {
      // Longer than any frame: dropped.
      taken += kVoiceFrameHeader + n;
      continue;
    }
    Incoming& e = m_in[(m_inHead + m_inCount) % kVoiceRingFrames];
    e.source = source;
    e.frame.length = static_cast<uint8_t>(n);
    e.frame.index = static_cast<uint16_t>(data[taken + 1] | data[taken + 2] << 8);
    std::memcpy(e.frame.data, data + taken + kVoiceFrameHeader, static_cast<size_t>(n));
    ++m_inCount;
    taken += kVoiceFrameHeader + n;
  }
  return taken;
}

bool OLSVoiceManager::HasOutgoing() {
  std::lock_guard<std::mutex> g(m_outLock);
  return m_outCount > 0;
}

bool OLSVoiceManager::HasCaptureDevice() {
  std::lock_guard<std::mutex> g(m_deviceLock);
  return m_capture != nullptr;
}

bool OLSVoiceManager::HasPlaybackDevice() {
  std::lock_guard<std::mutex> g(m_deviceLock);
  return m_playback != nullptr;
}

OLSVoiceManager* OLSVoiceManagerCreate() {
  if (!g_voiceManager) g_voiceManager = new (std::nothrow) OLSVoiceManager;
  return g_voiceManager;
}

void OLSVoiceManagerShutdown() {
  if (g_voiceManager && g_voiceManager->Active()) g_voiceManager->Shutdown();
}

void OLSVoiceManagerDestroy() {
  delete g_voiceManager;
  g_voiceManager = nullptr;
}

// From here on, the calls do nothing, or answer 0 or false, while no instance exists.
void OLSVoiceManagerResetQueues() {
  if (g_voiceManager) g_voiceManager->ResetQueues();
}
int OLSVoiceManagerReadOutgoing(uint8_t* buffer, int size) {
  return g_voiceManager ? g_voiceManager->ReadOutgoing(buffer, size) : 0;
}
int OLSVoiceManagerAddIncoming(const uint8_t* data, int length, uint64_t source) {
  return g_voiceManager ? g_voiceManager->AddIncoming(data, length, source) : 0;
}
bool OLSVoiceManagerHasOutgoing() { return g_voiceManager && g_voiceManager->HasOutgoing(); }
bool OLSVoiceManagerHasCaptureDevice() { return g_voiceManager && g_voiceManager->HasCaptureDevice(); }
bool OLSVoiceManagerHasPlaybackDevice() { return g_voiceManager && g_voiceManager->HasPlaybackDevice(); }
void OLSVoiceManagerSetLocalEcho(bool on) {
  if (g_voiceManager) g_voiceManager->SetLocalEcho(on);
}

}  // namespace OnlineSvc
