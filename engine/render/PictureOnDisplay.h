// Where the frame's finished picture is. A picture meant for an off-screen
// target that the frame's composer (the 2-D layer) copies onto display
// buffer 0 may be drawn straight onto that display buffer instead, which
// saves the full-screen copy: its drawer notes which target the display now
// stands in for, and the composer takes the note (once; true only for its
// own target) and then draws over the display buffer. Render thread only.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class CRenderDevice;
class ITexture;

ORV_API void NotePictureOnDisplay(const CRenderDevice* device, const ITexture* inPlaceOf);
ORV_API bool TakePictureOnDisplay(const CRenderDevice* device, const ITexture* target);

}  // namespace ORV
