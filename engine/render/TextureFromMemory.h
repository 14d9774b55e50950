// Textures from image files held in memory (resource packs and the
// memory-image archive carry their texture files as byte images). A 2d
// texture can be created from its second level down when its DDS image is
// large: with a non-zero threshold, every 2d DDS image of more than one level
// whose width or height reaches the threshold loses its top level, a quarter
// of its memory.
#pragma once

#include <cstdint>

#include "engine/render/Texture.h"
#include "orv/OrvExport.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {

// Bits per pixel that size an uncompressed level; 4 for DXT1, 8 for DXT2 to
// DXT5; 0 for formats the table does not know.
ORV_API unsigned GetFormatBitsPerPixel(pl::gfx::Format format);

// Byte size, pitch and rows of a surface: DXT formats count 4 x 4 blocks
// (width / 4, at least 1, 0 for a width of 0; likewise down), others
// (bits x width + 7) / 8 bytes per row. Each result is written when its
// pointer is not null.
ORV_API void ComputeSurfaceSize(unsigned width, unsigned height, pl::gfx::Format format, unsigned* size,
                                unsigned* pitch, unsigned* rows);

// Pool kinds 0 and 3 are managed, 2 system memory, any other the default pool.
ORV_API pl::gfx::Pool GetPoolForFileInMemory(eTEXTUREMEMPOOL pool);

// Shortens a DDS image in place by its top level: writes "DDS " and the
// header of the smaller image directly before level 1 and answers the new
// start in *offset (0 and kFalse when the image is left as it is: not a 2d
// DDS image of more than one level, or a format of unknown size).
// kErrInvalidData when the buffer is too short for the two top levels its
// header promises.
ORV_API pl::gfx::Result DropDdsTopLevel(void* bytes, unsigned size, unsigned* offset);

// threshold 0 keeps every level. The caller's buffer may be changed (see
// DropDdsTopLevel).
ORV_API pl::gfx::Result CreateTexture2dFromFileInMemory(pl::gfx::IDevice* device, void* bytes, unsigned size,
                                                        pl::gfx::IBaseTexture** out, eTEXTUREMEMPOOL pool,
                                                        unsigned threshold);
ORV_API pl::gfx::Result CreateCubeTextureFromFileInMemory(pl::gfx::IDevice* device, const void* bytes, unsigned size,
                                                          pl::gfx::IBaseTexture** out, eTEXTUREMEMPOOL pool);
ORV_API pl::gfx::Result CreateVolumeTextureFromFileInMemory(pl::gfx::IDevice* device, const void* bytes,
                                                            unsigned size, pl::gfx::IBaseTexture** out,
                                                            eTEXTUREMEMPOOL pool);

}  // namespace ORV
