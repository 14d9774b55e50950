// The class ids of the render library's creatable classes. Pipeline files
// name section kinds, sorting plug-ins, sorters, scene kinds and render
// functions; the file reader turns the names into these ids and the world
// creates the objects through the five registries (RenderLibRegistration).
// Section, plug-in and sorter ids are fixed numbers; scene kinds and render
// functions are the Hash32 of their names, computed once.
#pragma once

#include <cstdint>

namespace RenderLib {
namespace ClassId {

// Section kinds.
inline constexpr uint32_t DefaultRenderSection = 0xBE811119u;
inline constexpr uint32_t SkyboxRenderSection = 0xAC8CFD6Fu;
inline constexpr uint32_t PVSRenderSection = 0x0C9C58E9u;
inline constexpr uint32_t EnvmapPVSRenderSection = 0x93A35542u;
inline constexpr uint32_t ShadowRenderSection = 0xCFCA7A30u;
inline constexpr uint32_t NoFlagRenderSection = 0xB91F27B7u;
inline constexpr uint32_t ParticleRenderSection = 0xFA196B0Fu;
inline constexpr uint32_t GlowsRenderSection = 0x915C2637u;
inline constexpr uint32_t BlitTextureToViewportRenderSection = 0xCC79C4D9u;
inline constexpr uint32_t MotionBlurRenderSection = 0xA9F8BBCCu;
inline constexpr uint32_t DofRenderSection = 0xAA218E0Au;
inline constexpr uint32_t BloomRenderSection = 0x6B3CA15Cu;
inline constexpr uint32_t WaterDropRenderSection = 0xA031572Bu;
inline constexpr uint32_t FogRenderSection = 0xD243ED08u;
inline constexpr uint32_t FlareRenderSection = 0x6F94FDF5u;
inline constexpr uint32_t HeatDistortionRenderSection = 0x98E0F7F7u;

// Sorting plug-ins.
inline constexpr uint32_t CWRSPlugInSort = 0x2633C9F0u;
inline constexpr uint32_t CWRSPlugInPresort = 0xD6AC0F59u;

// Sorters.
inline constexpr uint32_t CSortMeshesByMaterial = 0xD5D3EEDDu;
inline constexpr uint32_t CSortOverlappingMeshesByInvDist = 0xA97BAD60u;
inline constexpr uint32_t CSortMeshesByInvDist = 0x70E04B83u;

// Worlds and scene objects.
inline constexpr uint32_t Base3dWorld = 0x81468C7Eu;
inline constexpr uint32_t CWheelOcclusion = 0x1C3FC58Au;

}  // namespace ClassId

// Scene kinds and the library's render function: Hash32 of their names.
uint32_t DefaultSceneClassId();     // "Default"
uint32_t EnvMapSceneClassId();      // "EnvMap"
uint32_t ReflectionSceneClassId();  // "Reflection"
uint32_t LastBeforeAfterFXClassId();

}  // namespace RenderLib
