/*
 * Builds the adapter list from what the backend reports and gives usable adapters their display
 * modes. Init records each identified adapter, then calls EnumerateVideoModes for those with a
 * context and core33. The display's modes are read once and shared, then sorted into the order of
 * the format table.
 */
#include "devprobe/VideoInfo.h"

namespace {

// The order the dialog lists formats in, and the layouts they come from.
const struct {
  uint32_t format;
  pl::gfx::ModeLayout layout;
  uint32_t bpp;
} kVideoInfoFormats[] = {
    {DPB_FMT_A1R5G5B5, pl::gfx::ModeLayout::ARGB1555, 16}, {DPB_FMT_A2R10G10B10, pl::gfx::ModeLayout::ARGB2101010, 32},
    {DPB_FMT_A8R8G8B8, pl::gfx::ModeLayout::ARGB8888, 32}, {DPB_FMT_R5G6B5, pl::gfx::ModeLayout::RGB565, 16},
    {DPB_FMT_X1R5G5B5, pl::gfx::ModeLayout::XRGB1555, 16}, {DPB_FMT_X8R8G8B8, pl::gfx::ModeLayout::XRGB8888, 32},
};

uint64_t VideoInfoFnv(const std::string& text, uint64_t hash) {
  // The unsigned type keeps bytes from 0x80 up from being sign-extended into the upper bits of the
  // hash.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

void DevprobeAdapterIdentifier(const std::string& vendor, const std::string& renderer, uint8_t out[16]) {
  // The line break marks where the vendor ends, so "AB" with "C" and "A" with "BC" hash different
  // text.
  std::string both = vendor + '\n' + renderer;
  uint64_t a = VideoInfoFnv(both, 0xCBF29CE484222325ull);
  uint64_t b = VideoInfoFnv(both, 0x84222325CBF29CE4ull);
  for (int i = 0; i < 8; ++i) {
    // Written low byte first by shifting, so the bytes do not depend on the machine's byte order.
    out[i] = static_cast<uint8_t>(a >> (8 * i));
    out[8 + i] = static_cast<uint8_t>(b >> (8 * i));
  }
}

CKD_VideoInfo::CKD_VideoInfo(IDevprobeBackend* backend)
    : m_Backend(backend ? backend : &SystemDevprobeBackend()) {}

CKD_VideoInfo::~CKD_VideoInfo() = default;

SKD_VideoAdapter* CKD_VideoInfo::GetVideoAdapter(uint32_t index) {
  return index < m_Adapters.size() ? &m_Adapters[index] : nullptr;
}

const SKD_VideoAdapter* CKD_VideoInfo::GetVideoAdapter(uint32_t index) const {
  return index < m_Adapters.size() ? &m_Adapters[index] : nullptr;
}

bool CKD_VideoInfo::Init() {
  std::vector<pl::gfx::GLAdapter> found;
  if (!m_Backend->ListAdapters(&found) || found.empty()) return false;
  m_Adapters.reserve(found.size());
  bool named = false, usable = false;
  for (size_t i = 0; i < found.size(); ++i) {
    const pl::gfx::GLAdapter& a = found[i];
    if (!a.identified) continue;  // an adapter that cannot be opened is not listed
    named = true;
    SKD_VideoAdapter rec;
    rec.m_Description = a.renderer.empty() ? a.vendor : a.renderer;
    // Counts skipped adapters too: if the first of two is not identified, the second has ordinal 1
    // but list index 0.
    rec.m_Ordinal = static_cast<uint32_t>(i);
    DevprobeAdapterIdentifier(a.vendor, a.renderer, rec.m_DeviceIdentifier);
    rec.m_CapsFailed = a.contextMade ? 0 : 1;
    rec.m_Caps = a.limits;
    rec.m_ShaderModelInsufficient = (a.contextMade && a.core33) ? 0 : 1;
    m_Adapters.push_back(rec);
    if (!rec.m_ShaderModelInsufficient) {
      usable = true;
      // Works on the stored copy through its index, so the record has to be in the list first.
      EnumerateVideoModes(static_cast<uint32_t>(m_Adapters.size() - 1));
    }
  }
  return named && usable;
}

bool CKD_VideoInfo::EnumerateVideoModes(uint32_t index) {
  SKD_VideoAdapter* adapter = GetVideoAdapter(index);
  if (!adapter) return false;
  if (!m_ModesRead) {
    // Set before the read, so a failed read counts as an empty mode list and is not tried again
    // for the next adapter.
    m_ModesRead = true;
    if (!m_Backend->ListModes(&m_DisplayModes)) m_DisplayModes.clear();
  }
  bool added = false;
  for (const auto& f : kVideoInfoFormats) {
    adapter->m_ModeCount = 0;
    for (const auto& m : m_DisplayModes) {
      // Modes in a layout outside the table match no pass and are left out.
      if (m.layout != f.layout) continue;
      ++adapter->m_ModeCount;
      SKD_VideoMode mode{m.width, m.height, m.refreshRate, f.format, f.bpp};
      adapter->AddVideoMode(&mode);
      added = true;
    }
  }
  return added;
}
