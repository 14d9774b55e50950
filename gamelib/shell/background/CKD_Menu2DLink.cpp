#include "gamelib/shell/background/CKD_Menu2DLink.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "libs/plyxplayer/Z2dManager.h"

ORV::ITexture* CKD_Menu2DLink::Target() const {
  ORV::ITexture* colour = nullptr;
  if (m_poMenus) m_poMenus->GetCurrentTargets(&colour, nullptr);
  if (colour) return colour;
  ORV::CRenderDevice* device = m_poEngine ? m_poEngine->GetRenderDevice() : nullptr;
  return device && device->GetFrontDisplayBuffersNumber() ? device->GetDisplayBuffer(0) : nullptr;
}

void* CKD_Menu2DLink::GetMovieTarget() { return Target(); }

bool CKD_Menu2DLink::GetBackBufferSize(uint32_t* width, uint32_t* height) {
  ORV::ITexture* target = Target();
  if (!target || !width || !height) return false;
  *width = target->GetWidth(0);
  *height = target->GetHeight(0);
  return *width && *height;
}
