// Race rendering's factory registrations, made by the game module when it
// starts (after the render library's): the three game worlds (race, menu,
// starting grid) by their class ids,
// the four race-scene hooks by the Hash32 of their names, and a plain
// scene for the reflection kind while that kind is not built. Safe to call
// again.
#pragma once

namespace RaceRender {

void RegisterRaceRenderClasses();
// Takes the game worlds out of the engine's registry (module shutdown,
// before the render library releases its registries).
void ReleaseRaceRenderClasses();

}  // namespace RaceRender
