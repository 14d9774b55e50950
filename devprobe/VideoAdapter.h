// SKD_VideoAdapter and SKD_VideoMode: one graphics adapter as the settings
// dialog sees it, and one full-screen mode of it.
//
// Format codes are the classic surface-format numbers the dialog sorts by:
// 21 32-bit ARGB, 22 32-bit XRGB, 35 10-bit ARGB, 23 RGB565, 24 XRGB1555,
// 25 ARGB1555. They stay inside the process: only list positions are stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devprobe/DevprobeExport.h"
#include "pl/gfx/adapters.h"

enum : uint32_t {
  DPB_FMT_A8R8G8B8 = 21,
  DPB_FMT_X8R8G8B8 = 22,
  DPB_FMT_R5G6B5 = 23,
  DPB_FMT_X1R5G5B5 = 24,
  DPB_FMT_A1R5G5B5 = 25,
  DPB_FMT_A2R10G10B10 = 35,
};

struct SKD_VideoMode {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t RefreshRate = 0;  // hertz; 0 when the display does not say
  uint32_t Format = 0;
  uint32_t Bpp = 0;          // 32 or 16
};

struct DPB_API SKD_VideoAdapter {
  std::string m_Description;           // the renderer's name
  uint32_t m_Ordinal = 0;              // position in the machine's adapter list
  uint32_t m_ModeCount = 0;            // modes found for the last format enumerated
  uint8_t m_DeviceIdentifier[16] = {}; // stable across runs: made from vendor and renderer
  uint8_t m_CapsFailed = 0;            // no context could be made
  uint8_t m_ShaderModelInsufficient = 0;  // the renderer cannot run here
  pl::gfx::GLLimits m_Caps;
  std::vector<SKD_VideoMode> m_Modes;

  uint32_t GetVideoModesNumber() const { return static_cast<uint32_t>(m_Modes.size()); }
  // Null for an index at or past the number.
  const SKD_VideoMode* GetVideoMode(uint32_t index) const {
    return index < m_Modes.size() ? &m_Modes[index] : nullptr;
  }
  // Appends a copy; a null mode is ignored.
  void AddVideoMode(const SKD_VideoMode* mode) {
    if (mode) m_Modes.push_back(*mode);
  }
};

// The 16-byte identifier of an adapter with these names.
DPB_API void DevprobeAdapterIdentifier(const std::string& vendor, const std::string& renderer, uint8_t out[16]);
