// The picture the wheel contact patches are drawn with: white, its alpha a
// soft radial gradient, opaque in the middle and clear at the edge of the
// inscribed circle. The sample data's
// "Gfx\CarEffects\Pictures\WheelOcclusion.tga" is written from it by tools/occlusionpic; tests draw
// with the same picture.
#pragma once

#include <cstdint>
#include <vector>

namespace RenderLib {

// Alpha at (x, y) of a size x size picture.
uint8_t WheelOcclusionAlpha(unsigned x, unsigned y, unsigned size);
// A 32-bit TGA of the picture; false for a size of 0 or above 4096.
bool MakeWheelOcclusionPicture(unsigned size, std::vector<uint8_t>* tga);

}  // namespace RenderLib
