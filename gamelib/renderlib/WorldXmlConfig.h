// WorldXmlConfig: the record a world pipeline file is read into. The file
// describes one world's render pipeline: its render sections (kind, name,
// object flag, sorting, reflection, render states), the scene types the
// world can create with the sections each renders into which targets, and
// the lights and object categories the world uses. Scalars are attributes,
// records child elements named after the field; nothing has a default, so
// an absent attribute reads as 0, false or a null string. Enumeration
// names are matched without case (an unknown name reads 0xBAADF00D);
// render states and their values are the engine's numbers. The record is
// owned by the metadata reader's block and freed with FreeWorldXmlConfig.
#pragma once

#include <cstdint>

class CKD_AbsXmlElement;

namespace RenderLib {

inline constexpr uint32_t kUnknownEnumValue = 0xBAADF00Du;

struct WorldXmlRenderState {
  int32_t State;
  int32_t TypeValue;  // 1 Int, 2 Bool, 3 Float, 4 Enum
  float FloatValue;
  uint8_t BoolValue;
  int32_t IntValue;
  int32_t EnumValue;
};

struct WorldXmlRenderSection {
  uint32_t ClassId;
  const char* WRSectionName;
  const char* ObjectFlag;
  uint8_t DefaultSection;
  uint32_t Sorting;
  uint32_t SortingFunctor;
  int32_t Reflection;
  uint8_t EnableLowResMaterial;
  uint8_t EnableLowQualityModels;
  uint8_t EnableAutoSetDirLight;
  const char* DefaultDirLight;
  WorldXmlRenderState* RenderState;
  int32_t RenderStateCount;
};

// One binding of a scene to a section (the file's RenderSectionName).
struct WorldXmlSectionBinding {
  const char* PreRenderFunction;
  const char* Name;
  int32_t VisibilityCheckType;
  const char* PostRenderFunction;
  int32_t InputRenderTarget;
  int32_t InputDepthTarget;
  int32_t OutputRenderTarget;
  int32_t OutputDepthTarget;
};

struct WorldXmlScene {
  const char* Type;
  uint32_t ClassId;
  uint8_t SkipBeginScene;
  uint8_t SkipCameraUpdate;
  uint8_t EnableRenderTargetsAutoResolve;
  uint8_t AddNoFlagRenderSection;
  const char* PreRenderFunction;
  const char* PostRenderFunction;
  WorldXmlSectionBinding* RenderSectionName;
  int32_t RenderSectionNameCount;
};

struct WorldXmlConfig {
  const char* WorldName;
  const char* GameName;
  const char* LightForStatics;
  const char* LightForDynamics;
  const char* AmbientLight;
  WorldXmlRenderSection* WorldRenderSection;
  int32_t WorldRenderSectionCount;
  WorldXmlScene* Scene;
  int32_t SceneCount;
  const char** StaticORVCategories;
  int32_t StaticORVCategoriesCount;
  const char** DynamicORVCategories;
  int32_t DynamicORVCategoriesCount;
};

// Reads a pipeline file through the game's XML service (its binary cache);
// null after the reader's report when it cannot be read.
WorldXmlConfig* ReadWorldXmlConfig(const char* path);
// Reads from an element of a document already loaded (tests, fuzzing).
WorldXmlConfig* ReadWorldXmlConfig(CKD_AbsXmlElement* root);
void FreeWorldXmlConfig(WorldXmlConfig* config);

// A null string of the record as "".
inline const char* ConfigText(const char* text) { return text ? text : ""; }

}  // namespace RenderLib
