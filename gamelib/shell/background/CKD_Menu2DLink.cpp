/*
 * Finds the surface menu movies play into and hands a picture's quads to the device painter. A
 * picture is drawn in the order BeginPicture, BindTexture, DrawQuad, EndPicture, because the bound
 * texture is kept in a member that both ends of the sequence clear.
 */
#include "gamelib/shell/background/CKD_Menu2DLink.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDevicePainter.h"
#include "orv/GMatrix.h"

// The menus' colour target wins; display buffer 0 is used only if the device reports at least one
// front buffer, and otherwise the result is null.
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
  // A target with a zero side reports failure, although both outputs have been written by then.
  return *width && *height;
}

void CKD_Menu2DLink::AddDrawable(IDrawable2D* drawable, int32_t layer, int32_t sort) {
  if (m_poMenus) m_poMenus->AddDrawable(drawable, layer, sort);
}

void CKD_Menu2DLink::RemoveDrawable(IDrawable2D* drawable) {
  if (m_poMenus) m_poMenus->RemoveDrawable(drawable);
}

void CKD_Menu2DLink::BeginPicture(const float* transform) {
  if (!m_poMenus) return;
  // Cleared before the device check, so a texture left from an earlier picture cannot be drawn by
  // this one.
  m_poPictureTexture = nullptr;
  ORV::CRenderDevice* device = m_poMenus->GetRenderDevice();
  if (!device) return;
  device->SetTransform(ORV::TRANSFORM_WORLD, transform ? ORV::GMatrix(transform) : ORV::GMatrix(ORV::IdentityFlag));
}

void CKD_Menu2DLink::BindTexture(void* texture) {
  if (!m_poMenus) return;
  m_poPictureTexture = static_cast<ORV::ITexture*>(texture);
}

void CKD_Menu2DLink::DrawQuad(const SKD_Quad2D& quad) {
  if (!m_poMenus) return;
  ORV::CRenderDevice* device = m_poMenus->GetRenderDevice();
  if (!device || !m_poPictureTexture) return;
  // The painter draws the corners as the triangles 0-1-2 and 2-1-3, the
  // layer's index list.
  ORV::GVector2 corners[4], uv[4];
  uint32_t colours[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = ORV::GVector2(quad.m_afPositions[i][0], quad.m_afPositions[i][1]);
    uv[i] = ORV::GVector2(quad.m_afTexCoords[i][0], quad.m_afTexCoords[i][1]);
    // The quad has a single colour, while the painter wants one for each corner.
    colours[i] = quad.m_uColour;
  }
  CKD_ZDevicePainter::DrawQuad(device, m_poPictureTexture, corners, uv, colours, ORV::TEXFILTER_LINEAR);
}

void CKD_Menu2DLink::EndPicture() {
  if (!m_poMenus) return;
  m_poPictureTexture = nullptr;
  if (ORV::CRenderDevice* device = m_poMenus->GetRenderDevice()) {
    // Leaves neither the picture's texture nor its world transform on the device for whatever is
    // drawn next.
    device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
    device->SetTransform(ORV::TRANSFORM_WORLD, ORV::GMatrix(ORV::IdentityFlag));
  }
}
