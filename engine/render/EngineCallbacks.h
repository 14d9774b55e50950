// The process-wide table of the application's engine callbacks (ids of
// eEngineCallback, EngineTypes.h). The application fills it through
// CEngine::SetCallback; the engine's frame and the render device's device
// events read it. It lives with the renderer, which calls the device
// callbacks, so that the renderer never needs the engine above it.
#pragma once

#include "engine/render/EngineTypes.h"

namespace ORV {

// The function and context registered for id; false for an id out of range
// (nothing is written then). An empty slot answers true with nulls.
bool GetEngineCallback(eEngineCallback id, void** function, void** context);
// Replaces the slot of id; false for an id out of range.
bool SetEngineCallback(eEngineCallback id, void* function, void* context);
// Empties every slot.
void ResetEngineCallbacks();
// Empties the slots whose context is the given one (an engine that goes
// takes its own handlers with it).
void ReleaseEngineCallbacksOf(const void* context);

}  // namespace ORV
