// The class ids of race rendering's worlds; the render hooks are known by
// the Hash32 of their names.
#pragma once

#include <cstdint>

namespace RaceRender {
namespace ClassId {
constexpr uint32_t CGameWorld = 0xF388812Bu;
constexpr uint32_t CMenuWorld = 0x92D81390u;
constexpr uint32_t CRaceGridWorld = 0x4E3B1CE5u;
}  // namespace ClassId
}  // namespace RaceRender
