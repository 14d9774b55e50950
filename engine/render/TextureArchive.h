// Registration of the stream-archive types of textures, resource packs and
// the texture manager, and of the texture, pack and engine-context classes
// in their creation registries. Repeated calls change nothing.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

ORV_API void RegisterTextureArchiveTypes();

}  // namespace ORV
