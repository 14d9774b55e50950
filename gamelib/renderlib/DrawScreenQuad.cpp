#include "gamelib/renderlib/DrawScreenQuad.h"

namespace RenderLib {

ORV::eRenderDeviceResult DrawScreenQuad(ORV::CRenderDevice* device, ORV::ITexture* texture, float left, float top,
                                        float right, float bottom, float tu0, float tv0, float tu1, float tv1,
                                        const ORV::GColor& colour, ORV::eTEXTUREFILTER magFilter,
                                        ORV::eTEXTUREFILTER minFilter) {
  if (!device) return ORV::RENDERDEVICE_FAILURE;
  // Outside a device scene a state context pushes no level of its own: the
  // quad's states would stay on the device's base level and turn depth
  // testing and culling off for everything drawn after it. Such a caller
  // (a tool showing a finished picture) gets a scene of the quad's own.
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("ScreenQuad");
  ORV::CRenderDeviceStateContext states(device);
  auto word = [](uintptr_t v) { return reinterpret_cast<void*>(v); };
  states.SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, texture, 0);
  states.SetRenderState(ORV::RS_ALPHATESTENABLE, word(0), 0);
  states.SetRenderState(ORV::RS_CULLMODE, word(ORV::CULL_NONE), 0);
  states.SetRenderState(ORV::RS_ZENABLE, word(0), 0);
  const ORV::GMatrix world = device->GetTransform(ORV::TRANSFORM_WORLD);
  const ORV::GMatrix view = device->GetTransform(ORV::TRANSFORM_VIEW);
  const ORV::GMatrix projection = device->GetTransform(ORV::TRANSFORM_PROJECTION);
  const ORV::GMatrix identity(ORV::IdentityFlag);
  device->SetTransform(ORV::TRANSFORM_WORLD, identity);
  device->SetTransform(ORV::TRANSFORM_VIEW, identity);
  device->SetTransform(ORV::TRANSFORM_PROJECTION, identity);
  const float x0 = 2.0f * left - 1.0f, x1 = 2.0f * right - 1.0f;
  const float y0 = 1.0f - 2.0f * top, y1 = 1.0f - 2.0f * bottom;
  // Two triangles over (left, top), (right, top), (left, bottom), (right, bottom).
  const ORV::GVector2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  const ORV::GVector2 uv[4] = {{tu0, tv0}, {tu1, tv0}, {tu0, tv1}, {tu1, tv1}};
  const ORV::GVector2 positions[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
  const ORV::GVector2 texcoords[6] = {uv[0], uv[1], uv[2], uv[2], uv[1], uv[3]};
  const ORV::GColor white[6] = {ORV::GColor(0xFFFFFFFFu), ORV::GColor(0xFFFFFFFFu), ORV::GColor(0xFFFFFFFFu),
                                ORV::GColor(0xFFFFFFFFu), ORV::GColor(0xFFFFFFFFu), ORV::GColor(0xFFFFFFFFu)};
  const ORV::eRenderDeviceResult result =
      device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLELIST, positions, texcoords, white, 6, 2, colour,
                                     magFilter, minFilter, ORV::TEXFILTER_NONE, ORV::TEXADDRESS_CLAMP,
                                     ORV::TEXADDRESS_CLAMP);
  device->SetTransform(ORV::TRANSFORM_WORLD, world);
  device->SetTransform(ORV::TRANSFORM_VIEW, view);
  device->SetTransform(ORV::TRANSFORM_PROJECTION, projection);
  states.CloseContext();
  if (ownScene) device->EndScene();
  return result;
}

}  // namespace RenderLib
