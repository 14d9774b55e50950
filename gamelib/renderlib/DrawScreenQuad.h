// RenderLib::DrawScreenQuad: one textured rectangle in normalised screen
// coordinates (0 to 1 across the viewport, top = 0), drawn through the
// device's default shaders from user memory with the three transforms set
// to identity, depth test, alpha test and culling off. The device's states
// and transforms are as before afterwards. Used by the copy-to-viewport
// section and by the scenes' final copy.
#pragma once

#include "engine/render/RenderDevice.h"

namespace RenderLib {

ORV::eRenderDeviceResult DrawScreenQuad(ORV::CRenderDevice* device, ORV::ITexture* texture, float left, float top,
                                        float right, float bottom, float tu0, float tv0, float tu1, float tv1,
                                        const ORV::GColor& colour, ORV::eTEXTUREFILTER magFilter,
                                        ORV::eTEXTUREFILTER minFilter);

}  // namespace RenderLib
