/*
 * Crops an image to a fraction of its width, height or both by rewriting a copy of its mesh.
 * OnFrame picks the buffer to write, makes that buffer's copy on first use and has Cut fill it
 * from the untouched source mesh. PreDraw, on the render side, takes the copy from the read buffer
 * and draws it in place of the object. The two sides share only the buffer pair, which Bind must
 * first tie to the display list's buffer index.
 */
#include "gamelib/menus/gadgets/CKD_ZOGO_ClippedImage.h"

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShape.h"
#include "orv/Memory.h"
#include "orv/Report.h"

CKD_ZOGO_ClippedImage::CKD_ZOGOClippedImageBuffers::~CKD_ZOGOClippedImageBuffers() {
  // Each buffer owns its copy, so both are freed here; a buffer never written still holds null.
  for (int i = 0; i < 2; ++i) {
    SKD_ZMesh*& shape = GetBuffer(i).shape;
    if (shape) ORV::GMemDelete(ORV::gmem, shape);
    shape = nullptr;
  }
}

// Without flags the object still works: Cut then copies each vertex unchanged.
CKD_ZOGO_ClippedImage::CKD_ZOGO_ClippedImage(uint8_t direction, uint8_t stretchFlags)
    : m_uDirection(direction), m_uStretch(stretchFlags), m_oDraw(this) {
  if (!stretchFlags)
    ORV::Report(
        "CKD_ZOGO_ClippedImage::CKD_ZOGO_ClippedImage: No direction flag set for stretching; no stretch will be "
        "performed. Why not to use a ZOGO_Image instead?");
}

// The buffers are tied only after the base has accepted the object; an object without a display
// list gives them a null index.
bool CKD_ZOGO_ClippedImage::Bind(CKD_ZPlacedObj* object) {
  if (!CKD_ZOGOImage::Bind(object)) return false;
  CKD_ZDisplayList* list = object->GetDisplayList();
  m_oBuffers.BindToPlayer(list ? list->GetBufferIndexPointer() : nullptr);
  return true;
}

void CKD_ZOGO_ClippedImage::SetFractions(float horizontal, float vertical) {
  m_fHorizontal = horizontal;
  m_fVertical = vertical;
  m_bChanged = true;
}

// Pulls each vertex beyond the limit back onto it and interpolates its texture coordinates by the
// same ratio. The left and bottom edges stay fixed; a fraction of 1 or more cuts nothing, and 0
// collapses the mesh onto the kept edge.
void CKD_ZOGO_ClippedImage::Cut(const SKD_ZMesh& source, SKD_ZMesh& copy) const {
  // The smaller count bounds the loops below, so neither mesh is overrun.
  const uint32_t n = source.vertexCount < copy.vertexCount ? source.vertexCount : copy.vertexCount;
  if (n == 0 || !source.positions) return;
  float minX = source.positions[0].x, maxX = minX, minY = source.positions[0].y, maxY = minY;
  for (uint32_t i = 1; i < n; ++i) {
    const ORV::GVector2& p = source.positions[i];
    minX = p.x < minX ? p.x : minX;
    maxX = p.x > maxX ? p.x : maxX;
    minY = p.y < minY ? p.y : minY;
    maxY = p.y > maxY ? p.y : maxY;
  }
  // The texture coordinates at the kept edge: those of a vertex on it.
  ORV::GVector2 uvLeft{0, 0}, pageLeft{0, 0}, uvBottom{0, 0}, pageBottom{0, 0};
  // When several vertices lie on an edge, the last one supplies its coordinates.
  for (uint32_t i = 0; i < n; ++i) {
    if (source.positions[i].x == minX) {
      if (source.uv) uvLeft = source.uv[i];
      if (source.pageUv) pageLeft = source.pageUv[i];
    }
    if (source.positions[i].y == maxY) {
      if (source.uv) uvBottom = source.uv[i];
      if (source.pageUv) pageBottom = source.pageUv[i];
    }
  }
  // Always from the source, never from the previous frame's cut.
  for (uint32_t i = 0; i < n; ++i) {
    ORV::GVector2 p = source.positions[i];
    ORV::GVector2 uv = source.uv ? source.uv[i] : ORV::GVector2(0, 0);
    ORV::GVector2 page = source.pageUv ? source.pageUv[i] : ORV::GVector2(0, 0);
    if ((m_uStretch & kCutHorizontally) && p.x > minX) {
      // With x from 0 to 200 and a fraction of 0.25 the limit is 50. The vertex at 200 gets t = 50
      // / 200 = 0.25, so a u running from 0.2 to 0.6 ends at 0.3. The test p.x > minX keeps the
      // divisor above zero.
      const float limit = minX + (maxX - minX) * m_fHorizontal;
      if (p.x > limit) {
        const float t = (limit - minX) / (p.x - minX);
        uv.x = uvLeft.x + (uv.x - uvLeft.x) * t;
        page.x = pageLeft.x + (page.x - pageLeft.x) * t;
        p.x = limit;
      }
    }
    if ((m_uStretch & kCutVertically) && p.y < maxY) {
      // Measured up from the bottom, as y grows downward: with y from 0 to 40 and a fraction of
      // 0.5 the limit is 20, and the vertex at 0 moves to 20 with t = 20 / 40.
      const float limit = maxY - (maxY - minY) * m_fVertical;
      if (p.y < limit) {
        const float t = (maxY - limit) / (maxY - p.y);
        uv.y = uvBottom.y + (uv.y - uvBottom.y) * t;
        page.y = pageBottom.y + (page.y - pageBottom.y) * t;
        p.y = limit;
      }
    }
    copy.positions[i] = p;
    if (copy.uv) copy.uv[i] = uv;
    if (copy.pageUv) copy.pageUv[i] = page;
  }
}

void CKD_ZOGO_ClippedImage::OnFrame(float /*dt*/) {
  CKD_ZPlacedObj* object = GetPlacedObj();
  if (!object) return;
  SKD_ZOGOClippedImageData& data = m_oBuffers.GetWriteBuffer();
  // The source shape is looked up once and kept; only its first fill mesh is cut.
  if (!m_poSource) {
    CKD_ZCharacter* c = object->GetCharacter();
    if (!c || c->GetType() != kCharShape) return;
    m_poSource = static_cast<CKD_ZShape*>(c);
  }
  if (m_poSource->GetFillMeshCount() == 0) return;
  const SKD_ZMesh& source = m_poSource->GetFillMesh(0);
  if (!data.shape) {
    data.shape = ORV::GMemNew<SKD_ZMesh>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!data.shape || !data.shape->Copy(source)) {
      ORV::Report("CKD_ZOGO_ClippedImage::OnFrame: out of memory for the shape copy");
      if (data.shape) ORV::GMemDelete(ORV::gmem, data.shape);
      // Null makes the next frame that writes this buffer try again, and lets PreDraw fall back to
      // the object's own drawing.
      data.shape = nullptr;
      return;
    }
  }
  Cut(source, *data.shape);
  m_bChanged = false;
}

// True leaves the drawing to the object; false means it was done here or nothing is to be drawn.
bool CKD_ZOGO_ClippedImage::CKD_ZOGO_ClippedImageDraw::PreDraw(float /*dt*/) {
  const std::atomic<int>* index = m_poOwner->m_oBuffers.GetPhase();
  CKD_ZPlacedObj* object = GetPlacedObj(index ? index->load() : 0);
  CKD_Z2dManager* world = CKD_Z2dManager::GetInstance();
  ORV::CRenderDevice* device = world ? world->GetRenderDevice() : nullptr;
  SKD_ZMesh* mesh = m_poOwner->m_oBuffers.GetReadBuffer().shape;
  // Nothing cut yet: the object draws itself.
  if (!mesh) return true;
  if (!device || !object) return false;
  // As a shape does: a world matrix handed over unworked is worked out here.
  object->UpdateWorldMatrix();
  object->UpdateWorldColor();
  device->SetTransform(ORV::TRANSFORM_WORLD, object->GetWorldMatrix());
  const bool coloured = (object->GetFlags() & CKD_ZPlacedObj::kWorldColorNotIdentity) != 0;
  mesh->ApplyColorTransform(coloured ? object->GetWorldColor() : SKD_ZColorTransform::Identity());
  if (mesh->IsInvisible() || mesh->primitiveCount == 0) return false;
  // No instance buffer may stay bound for a draw from user memory.
  device->SetInstanceBuffer(nullptr, 0, 0, 1);
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, mesh->texture, 0);
  // Only the page coordinates go to the device, so this draw shows the cut made to pageUv.
  device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, mesh->positions, mesh->pageUv,
                                 reinterpret_cast<const ORV::GColor*>(mesh->colors), mesh->vertexCount,
                                 mesh->primitiveCount, ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR,
                                 ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXADDRESS_CLAMP,
                                 ORV::TEXADDRESS_CLAMP);
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
  return false;
}
