// Image files: reading, writing and textures made from them.
//
// Readers: DDS (2d, cube, volume, mip chains, DXT1..5 and the uncompressed
// formats of the layer), TGA (grey, true colour, colour-mapped, RLE), and
// PNG, JPG and BMP. Writers: DDS, TGA, PNG, JPG and BMP; the other file
// formats answer kErrNotImplemented. Every reader checks the file against
// its size: a short or malformed file answers kErrInvalidData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pl/export.h"
#include "pl/gfx/device.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

struct ImageInfo {
  uint32_t width;
  uint32_t height;
  uint32_t depth;
  uint32_t mipLevels;
  Format format;
  ResourceType resourceType;  // Texture, CubeTexture or VolumeTexture
  ImageFileFormat imageFileFormat;
};

// An image in memory: every surface of every face (or the slices of each
// level of a volume), rows top first, rows packed without padding.
struct Image {
  struct Level {
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t pitch = 0;  // bytes per row (per row of 4x4 blocks when compressed)
    std::vector<uint8_t> data;
  };
  ResourceType type = ResourceType::Texture;
  Format format = Format::Unknown;
  uint32_t width = 0, height = 0, depth = 1;
  uint32_t levels = 0;
  uint32_t faces = 1;         // 6 for a cube
  std::vector<Level> surfaces;  // face * levels + level

  Level& At(uint32_t face, uint32_t level) { return surfaces[face * levels + level]; }
  const Level& At(uint32_t face, uint32_t level) const { return surfaces[face * levels + level]; }
};

// Allocates an image's surfaces (zero-filled) for the given shape.
PL_API void InitImage(Image* image, ResourceType type, Format format, uint32_t width, uint32_t height, uint32_t depth,
                      uint32_t levels);

// The device's back buffer (width × height from its top left) as an opaque
// A8R8G8B8 image, whatever alpha the drawing left; false when it cannot be
// read.
PL_API bool ReadBackBufferImage(IDevice* device, uint32_t width, uint32_t height, Image* out);

PL_API Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info);
// Reads any supported file. PNG, JPG and BMP images come as A8R8G8B8
// (X8R8G8B8 without alpha); DDS and TGA images keep their stored format.
PL_API Result ReadImage(const void* data, size_t size, Image* image, ImageInfo* info);
PL_API Result ReadDds(const void* data, size_t size, Image* image);
PL_API Result ReadTga(const void* data, size_t size, Image* image);
PL_API Result WriteDds(const Image& image, std::vector<uint8_t>* out);
// Writes the first surface of the image (level 0 of face 0, the first slice
// of a volume) as BMP, JPG, TGA or PNG, or the whole image as DDS.
PL_API Result WriteImage(const Image& image, ImageFileFormat format, std::vector<uint8_t>* out);

// Converts an image to another format (block-compressed formats included),
// and builds mip levels by box filtering down to `levels` (0: a full chain).
PL_API Result ConvertImage(const Image& in, Format format, Image* out);
PL_API Result BuildMipChain(Image* image, uint32_t levels);

// ---- textures
// Creates a texture the way the image helpers do: a level count of 0 or
// kDefault makes a full chain; sizes of 0 or kDefault take 256.
PL_API Result CreateTexture(IDevice* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                            Format format, Pool pool, ITexture** texture);
PL_API Result CreateCubeTexture(IDevice* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                Pool pool, ICubeTexture** texture);
PL_API Result CreateVolumeTexture(IDevice* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                  uint32_t usage, Format format, Pool pool, IVolumeTexture** texture);

// Textures from a file held in memory. Sizes of 0, kDefault, kDefaultNonPow2
// or kFromFile take the file's size (other sizes resample the image); a
// level count of 0 or kDefault makes a full chain, kFromFile or
// kDefaultNonPow2 keeps the file's count; Format::Unknown keeps the file's
// format (24-bit colour becomes X8R8G8B8). A non-zero colour key (A, R, G,
// B) turns the pixels of that colour into transparent black. The filters
// are accepted and a box filter is used. info gets the file's description.
PL_API Result CreateTextureFromFileInMemoryEx(IDevice* device, const void* data, size_t size, uint32_t width,
                                              uint32_t height, uint32_t mipLevels, uint32_t usage, Format format,
                                              Pool pool, uint32_t filter, uint32_t mipFilter, Color colorKey,
                                              ImageInfo* info, void* palette, ITexture** texture);
PL_API Result CreateCubeTextureFromFileInMemoryEx(IDevice* device, const void* data, size_t size, uint32_t edge,
                                                  uint32_t mipLevels, uint32_t usage, Format format, Pool pool,
                                                  uint32_t filter, uint32_t mipFilter, Color colorKey, ImageInfo* info,
                                                  void* palette, ICubeTexture** texture);
PL_API Result CreateVolumeTextureFromFileInMemoryEx(IDevice* device, const void* data, size_t size, uint32_t width,
                                                    uint32_t height, uint32_t depth, uint32_t mipLevels,
                                                    uint32_t usage, Format format, Pool pool, uint32_t filter,
                                                    uint32_t mipFilter, Color colorKey, ImageInfo* info,
                                                    void* palette, IVolumeTexture** texture);
PL_API Result CreateTextureFromFileInMemory(IDevice* device, const void* data, size_t size, ITexture** texture);

// Copies a texture's contents into an image (render targets are read back).
PL_API Result ReadTexture(IBaseTexture* texture, Image* image);
// Encodes a texture into a file in memory / writes it to a file (the path
// accepts "\" and "/" and resolves case-insensitively).
PL_API Result SaveTextureToFileInMemory(std::vector<uint8_t>* out, ImageFileFormat format, IBaseTexture* texture,
                                        const void* palette);
PL_API Result SaveTextureToFile(const char* path, ImageFileFormat format, IBaseTexture* texture, const void* palette);

// ---- surfaces from memory
// Loads a 32-bit ARGB picture (`pitch` bytes a row) into a surface of
// format A8R8G8B8 or X8R8G8B8, without filtering: the part of the picture
// that fits, from the top-left corner. kLoadOpaque forces every alpha to
// 255; kLoadBottomUp takes the picture's rows last first (a bitmap stored
// bottom-up). kErrInvalidCall for another format or a picture too short for
// its pitch; the surface is locked with discard.
constexpr uint32_t kLoadOpaque = 0x1;
constexpr uint32_t kLoadBottomUp = 0x2;
PL_API Result LoadSurfaceFromMemory(ISurface* surface, const void* pixels, uint32_t pitch, uint32_t width,
                                    uint32_t height, uint32_t flags);
// The row copy of LoadSurfaceFromMemory (`width` pixels by `height` rows).
PL_API void CopyArgbRows(uint8_t* dest, size_t destPitch, const uint8_t* source, size_t sourcePitch, uint32_t width,
                         uint32_t height, uint32_t flags);

}  // namespace pl::gfx
