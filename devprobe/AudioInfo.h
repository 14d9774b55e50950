// CKD_AudioInfo and AudioDevice: the sound outputs the game can play
// through. The default output comes first, without an id of its own; an
// output that cannot be opened is not kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devprobe/DevprobeBackend.h"
#include "devprobe/DevprobeExport.h"

struct AudioDevice {
  bool m_HasId = false;      // false for the default output
  std::string m_Id;          // the device's name as the sound system knows it
  std::string m_Description; // what the dialog shows
  std::string m_Module;      // the driver, when known
  uint32_t m_Caps = 0;       // kept for the record layout; nothing fills it
};

class DPB_API CKD_AudioInfo {
 public:
  explicit CKD_AudioInfo(IDevprobeBackend* backend = nullptr);
  virtual ~CKD_AudioInfo();

  // Lists the outputs and keeps those that open; false (with an empty list)
  // when none does.
  bool Init();
  uint32_t GetAudioDevicesNumber() const { return static_cast<uint32_t>(m_Devices.size()); }
  // Null for an index at or past the number.
  const AudioDevice* GetAudioDevice(uint32_t index) const {
    return index < m_Devices.size() ? &m_Devices[index] : nullptr;
  }
  // After a failed Init: why, in the sound system's words (may be empty).
  const std::string& GetFailure() const { return m_Failure; }

 private:
  IDevprobeBackend* m_Backend;
  std::vector<AudioDevice> m_Devices;
  std::string m_Failure;
};
