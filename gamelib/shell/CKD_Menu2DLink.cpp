/*
 * Answers the movie target and the screen size through one lookup, so both describe the same
 * display buffer.
 */
#include "gamelib/shell/CKD_Menu2DLink.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"

namespace {

// The buffer count is tested before buffer 0 is asked for, so a device without front buffers gives
// null.
ORV::ITexture* DisplayBuffer(ORV::CEngine* engine) {
  ORV::CRenderDevice* device = engine ? engine->GetRenderDevice() : nullptr;
  return device && device->GetFrontDisplayBuffersNumber() ? device->GetDisplayBuffer(0) : nullptr;
}

}  // namespace

void* CKD_Menu2DLink::GetMovieTarget() { return DisplayBuffer(m_poEngine); }

// Both outputs are written before the zero test, so a false answer can still have changed them.
bool CKD_Menu2DLink::GetBackBufferSize(uint32_t* width, uint32_t* height) {
  ORV::ITexture* buffer = DisplayBuffer(m_poEngine);
  if (!buffer || !width || !height) return false;
  *width = buffer->GetWidth(0);
  *height = buffer->GetHeight(0);
  return *width && *height;
}
