// Registration of the scene's classes: creation by class id
// (TRegistry<CObject3d>, and TRegistry<IRenderCamera> for the renderer's
// own camera) and the stream-archive type records of scene objects, lights,
// models (animated ones included) and the object manager, together with the
// animation classes (AnimRegistration.h). The engine runs both before anything is created
// by id or read from an archive; repeated calls change nothing.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

ORV_API void RegisterSceneClasses();
ORV_API void RegisterSceneArchiveTypes();

}  // namespace ORV
