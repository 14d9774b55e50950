// CKD_VideoInfo: the graphics adapters of the machine, each with its
// OpenGL limits, whether the renderer can run on it, and, for the usable
// ones, the full-screen display modes, listed by pixel format.
#pragma once

#include <cstdint>
#include <vector>

#include "devprobe/DevprobeBackend.h"
#include "devprobe/DevprobeExport.h"
#include "devprobe/VideoAdapter.h"

class DPB_API CKD_VideoInfo {
 public:
  explicit CKD_VideoInfo(IDevprobeBackend* backend = nullptr);
  virtual ~CKD_VideoInfo();

  // Lists the adapters; true when one could be named and one is usable.
  bool Init();
  uint32_t GetVideoAdaptersNumber() const { return static_cast<uint32_t>(m_Adapters.size()); }
  // Null for an index at or past the number.
  SKD_VideoAdapter* GetVideoAdapter(uint32_t index);
  const SKD_VideoAdapter* GetVideoAdapter(uint32_t index) const;
  // Fills the modes of the listed adapter at index; true when one was added.
  bool EnumerateVideoModes(uint32_t index);

 private:
  IDevprobeBackend* m_Backend;
  std::vector<SKD_VideoAdapter> m_Adapters;
  std::vector<pl::gfx::DisplayMode> m_DisplayModes;
  bool m_ModesRead = false;
};
