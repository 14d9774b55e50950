// Class ids of the animation classes that the core's table does not carry
// (the interfaces and the seven track kinds by name). Stored in files:
// never change a value.
#pragma once

#include <cstdint>

#include "orv/ClassIds.h"

namespace ORV {
namespace ClassId {

inline constexpr uint32_t IAnimTrack = 0xD6600866u;
inline constexpr uint32_t IAnimTrackKeyFramed = 0x28D23229u;
inline constexpr uint32_t CAnimator_IBTechnique = 0x7FA3DC83u;

inline constexpr uint32_t CAnimTrackConstant = 0x991199ABu;
inline constexpr uint32_t CAnimTrackEulerLinear = 0x5D6D202Du;
inline constexpr uint32_t CAnimTrackEulerHermiteC1 = 0x4E5E111Eu;
inline constexpr uint32_t CAnimTrackEulerBezierC1 = 0xE111E5BEu;
inline constexpr uint32_t CAnimTrackEulerBezierC0Point3 = 0x00810F4Cu;
inline constexpr uint32_t CAnimTrackQuaternionLinear = 0x011A7E53u;
inline constexpr uint32_t CAnimTrackQuaternionCubic = 0xE521B7E5u;

}  // namespace ClassId
}  // namespace ORV
