/*
 * Turns the backend's sound outputs into device records, keeping those that a trial opening
 * accepts; a failed listing, or a list where nothing opens, leaves the backend's error text for
 * GetFailure.
 */
#include "devprobe/AudioInfo.h"

CKD_AudioInfo::CKD_AudioInfo(IDevprobeBackend* backend)
    : m_Backend(backend ? backend : &SystemDevprobeBackend()) {}

CKD_AudioInfo::~CKD_AudioInfo() = default;

bool CKD_AudioInfo::Init() {
  m_Failure.clear();
  std::vector<pl::audio::AudioOutput> outputs;
  if (!m_Backend->ListOutputs(&outputs)) {
    m_Failure = m_Backend->OutputError();
    return false;
  }
  bool opened = false;
  for (const auto& o : outputs) {
    AudioDevice d;
    d.m_HasId = !o.isDefault;
    d.m_Id = o.isDefault ? std::string() : o.name;
    // A default output named Speakers reads "Default sound output (Speakers)".
    d.m_Description = o.isDefault ? (o.name.empty() ? "Default sound output" : "Default sound output (" + o.name + ")")
                                  : o.name;
    if (m_Backend->OpenOutput(o)) {
      opened = true;
      m_Devices.push_back(d);
    }
  }
  if (!opened) {
    m_Devices.clear();
    m_Failure = m_Backend->OutputError();
  }
  return opened;
}
