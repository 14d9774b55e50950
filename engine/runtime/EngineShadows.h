// The render device's own shadow managers as the engine keeps them: made
// with the device (CEngine::InitRenderDevice), installed on it, released
// with it (Terminate). They stay uninitialised until the game sets them up,
// e.g. GetEngineShadowmapManager(engine)->Initialize(device, 2048, 1024, 24,
// 512). Null before the device exists or after Terminate.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class CEngine;
class CPlanarShadowManager;
class CShadowmapManager;

ORV_API CShadowmapManager* GetEngineShadowmapManager(const CEngine* engine);
ORV_API CPlanarShadowManager* GetEnginePlanarShadowManager(const CEngine* engine);

}  // namespace ORV
