// Pixel conversion between the layer's formats and four floats per pixel,
// block compression and mip-map filtering. Internal to the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pl/gfx/types.h"

namespace pl::gfx::detail {

// Whether rows of the format can be decoded / encoded.
bool CanDecode(Format format);
bool CanEncode(Format format);

// Decodes `width` pixels of one row into r, g, b, a floats (0..1 for
// normalised formats; luminance spreads to r, g, b; formats without alpha
// give a = 1). Not for block-compressed formats.
void DecodeRow(Format format, const uint8_t* src, uint32_t width, float* rgba);
void EncodeRow(Format format, const float* rgba, uint32_t width, uint8_t* dst);

// Decodes a whole surface (any decodable or block-compressed format) into
// width x height x 4 floats, rows top first. pitch: bytes per row (per row
// of blocks when compressed). False when the format is not supported or the
// data is too short.
bool DecodeSurface(Format format, const uint8_t* src, size_t size, uint32_t pitch, uint32_t width, uint32_t height,
                   std::vector<float>* rgba);
// Encodes width x height x 4 floats into the format (block-compressed
// formats included). dst must hold the surface's size; pitch as above.
bool EncodeSurface(Format format, const float* rgba, uint32_t width, uint32_t height, uint8_t* dst, uint32_t pitch);

// Converts a colour given as A, R, G, B to one pixel of the format; false
// when the format cannot be encoded. out gets up to 16 bytes.
bool PackColor(Format format, Color color, uint8_t* out, uint32_t* bytes);

// Box-filters rgba (w x h x d x 4 floats) to the next smaller level.
void Downsample(const std::vector<float>& src, uint32_t w, uint32_t h, uint32_t d, std::vector<float>* dst,
                uint32_t* nw, uint32_t* nh, uint32_t* nd);

uint16_t FloatToHalf(float f);
float HalfToFloat(uint16_t h);

}  // namespace pl::gfx::detail
