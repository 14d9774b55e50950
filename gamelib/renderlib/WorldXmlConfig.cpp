/*
 * Maps the XML of a world's render pipeline onto plain structs through constant tables, and reads
 * and frees such records. Each struct has a member table, built by the WXC_ macros from field
 * names and offsets, and a type descriptor with its size, alignment and table. Descriptors point
 * at one another, from the config down to sections and scenes and from those to render states and
 * bindings, so the inner ones are defined first. Both read functions hand the outermost descriptor
 * to a CKD_XmlMetadata reader and cast its untyped result. The caller keeps that record until
 * FreeWorldXmlConfig.
 */
#include "gamelib/renderlib/WorldXmlConfig.h"

#include <cstddef>

#include "libs/xmllib/XmlMetadata.h"

namespace RenderLib {

namespace {

// Works only on a true array: with a pointer, sizeof would give the pointer's size and a wrong
// count. Despite its name it also counts the member tables further down, so adding or removing a
// row in either sort of table needs no other edit.
#define WXC_ENUM_COUNT(table) static_cast<int32_t>(sizeof(table) / sizeof((table)[0]))
// Pastes a u suffix onto the literal and casts it, because values above 0x7FFFFFFF don't fit
// int32_t and would be a narrowing error inside braces. The 32 bits are kept: 0xBE811119 is stored
// as -1098837735 and reads as 0xBE811119 again in a uint32_t field such as ClassId.
#define WXC_U(value) static_cast<int32_t>(value##u)

// A scalar attribute, a pointer string, an enumeration, a record array.
#define WXC_VALUE(Record, field, kind) \
  SKD_XmlMetaMember { #field, kind, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, 1, 0, 0, nullptr }
// The stringised field name is the name looked up in the XML, so renaming a struct field changes
// the file format too. The tenth initialiser is 1 here and in WXC_TEXT_LIST but 0 in the other
// macros, so WXC_VALUE with XMV_STRING would not give the same descriptor.
#define WXC_TEXT(Record, field) \
  SKD_XmlMetaMember { #field, XMV_STRING, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, 1, 0, 1, nullptr }
// Needs a sibling field with the same name plus Count, whose offset goes into the fifth
// initialiser: StaticORVCategories is paired with StaticORVCategoriesCount. If the count field is
// missing or named otherwise, the offsetof doesn't compile.
#define WXC_TEXT_LIST(Record, field)                                                                              \
  SKD_XmlMetaMember {                                                                                             \
    #field, XMV_STRING, static_cast<int32_t>(offsetof(Record, field)), nullptr,                                    \
        static_cast<int32_t>(offsetof(Record, field##Count)), nullptr, 0, 1, 0, 1, nullptr                        \
  }
// Takes the table itself, not a pointer to it, since the entry count is worked out from the
// array's size. The field must be 32 bits wide to hold the mapped number.
#define WXC_ENUM(Record, field, table)                                                                         \
  SKD_XmlMetaMember {                                                                                          \
    #field, XMV_ENUM, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, table, WXC_ENUM_COUNT(table), 1, \
        0, 0, nullptr                                                                                           \
  }
// Stores the address of the element's descriptor and, as in WXC_TEXT_LIST, the offset of the
// matching Count field. The pointer field must point to the very struct that the descriptor
// measures, because nothing here checks the two against each other.
#define WXC_LIST(Record, field, type)                                                                          \
  SKD_XmlMetaMember {                                                                                          \
    #field, XMV_NESTED, static_cast<int32_t>(offsetof(Record, field)), &type,                                  \
        static_cast<int32_t>(offsetof(Record, field##Count)), nullptr, 0, 1, 0, 0, nullptr                     \
  }

// Names accepted for a section's ClassId. None of them maps to 0, so a section without the
// attribute, which reads as 0, can be told from a "Default" one.
const SKD_XmlMetaEnum kSectionKinds[] = {
    {"Default", WXC_U(0xBE811119)},   {"AfxMotionBlur", WXC_U(0xA9F8BBCC)},
    {"AfxDOF", WXC_U(0xAA218E0A)},    {"AfxBloom", WXC_U(0x6B3CA15C)},
    {"AfxWaterDrops", WXC_U(0xA031572B)}, {"AfxFog", WXC_U(0xD243ED08)},
    {"ShadowMap", WXC_U(0xCFCA7A30)}, {"Particles", WXC_U(0xFA196B0F)},
    {"Glows", WXC_U(0x915C2637)},     {"PVS", WXC_U(0x0C9C58E9)},
    {"EnvmapPVS", WXC_U(0x93A35542)}, {"Skybox", WXC_U(0xAC8CFD6F)},
    {"BlitTextureToViewport", WXC_U(0xCC79C4D9)}, {"AfxFlare", WXC_U(0x6F94FDF5)},
};
// Here 0 is both the explicit "None" and the value of an absent attribute, so leaving Sorting out
// means the same as writing "None". The sorter and reflection tables follow the same rule.
const SKD_XmlMetaEnum kSortings[] = {{"None", 0}, {"Sort", WXC_U(0x2633C9F0)}, {"Presort", WXC_U(0xD6AC0F59)}};
const SKD_XmlMetaEnum kSorters[] = {{"None", 0},
                                    {"SortMeshesByMaterial", WXC_U(0xD5D3EEDD)},
                                    {"SortMeshesByInverseCameraDistance", WXC_U(0xA97BAD60)},
                                    {"SortAllMeshesByInverseCameraDistance", WXC_U(0x70E04B83)}};
const SKD_XmlMetaEnum kReflections[] = {{"None", 0}, {"Precomputed", 1}, {"Dynamic", 2}};
// Starts at 1, which leaves 0 to mean that the attribute was absent. The number tells which of a
// render state's four value fields is meant, for example 3 for FloatValue.
const SKD_XmlMetaEnum kValueTypes[] = {{"Int", 1}, {"Bool", 2}, {"Float", 3}, {"Enum", 4}};
// Also starts at 1, so a binding that leaves out VisibilityCheckType reads 0, which matches none
// of the three names.
const SKD_XmlMetaEnum kVisibility[] = {{"SkipVisibility", 1}, {"RootObject", 2}, {"EachObject", 3}};
// Several names share a number: COLOR_DEFAULT_NO_AA is 2 like COLOR_DEFAULT, and the two $(...)
// names are plain strings matched as they stand, giving 1 (as NULL) and 2. The record therefore
// can't tell which spelling the file used. "NULL" is 1, so an explicit NULL differs from an absent
// attribute, which is 0.
const SKD_XmlMetaEnum kColourTargets[] = {
    {"NULL", 1},           {"COLOR_DEFAULT", 2},       {"COLOR_ENVMAP", 4},        {"COLOR_HALFSCENETEXTURE", 5},
    {"COLOR_SHADOWMAP", 6}, {"COLOR_REFLECTION", 7},   {"COLOR_NIGHT", 9},         {"COLOR_GLOWS", 10},
    {"COLOR_DEFAULT_NO_AA", 2}, {"$(PARTICLE_COLOR_INPUT)", 1}, {"$(FOG_COLOR_INPUT)", 2},
};
// Numbered apart from the colour targets, so the two tables can't be swapped: the shadow map is 6
// as a colour target but 5 as a depth target, and the reflection 7 against 6.
const SKD_XmlMetaEnum kDepthTargets[] = {
    {"NULL", 1},         {"DEPTH_DEFAULT", 2},   {"DEPTH_ENVMAP", 4},        {"DEPTH_SHADOWMAP", 5},
    {"DEPTH_REFLECTION", 6}, {"DEPTH_NIGHT", 7}, {"DEPTH_DEFAULT_NO_AA", 2},
};
// The engine's render-state numbers.
const SKD_XmlMetaEnum kStates[] = {
    {"RENDERSTATE_COLORWRITEENABLE", 0},
    {"RENDERSTATE_ZENABLE", 1},
    {"RENDERSTATE_ZWRITEENABLE", 2},
    {"RENDERSTATE_ZFUNC", 3},
    {"RENDERSTATE_STENCILENABLE", 4},
    {"RENDERSTATE_STENCILFAIL", 5},
    {"RENDERSTATE_STENCILZFAIL", 6},
    {"RENDERSTATE_STENCILPASS", 7},
    {"RENDERSTATE_STENCILFUNC", 8},
    {"RENDERSTATE_STENCILREF", 9},
    {"RENDERSTATE_STENCILMASK", 10},
    {"RENDERSTATE_STENCILWRITEMASK", 11},
    {"RENDERSTATE_TWOSIDEDSTENCILENABLE", 12},
    {"RENDERSTATE_CCW_STENCILFAIL", 13},
    {"RENDERSTATE_CCW_STENCILZFAIL", 14},
    {"RENDERSTATE_CCW_STENCILPASS", 15},
    {"RENDERSTATE_CCW_STENCILFUNC", 16},
    {"RENDERSTATE_CCW_STENCILREF", 17},
    {"RENDERSTATE_CCW_STENCILMASK", 18},
    {"RENDERSTATE_CCW_STENCILWRITEMASK", 19},
    {"RENDERSTATE_ALPHATESTENABLE", 20},
    {"RENDERSTATE_ALPHAREF", 21},
    {"RENDERSTATE_ALPHAFUNC", 22},
    {"RENDERSTATE_ALPHAMASK", 23},
    {"RENDERSTATE_SCISSORTESTENABLE", 24},
    {"RENDERSTATE_FOGENABLE", 25},
    {"RENDERSTATE_FOGCOLOR", 26},
    {"RENDERSTATE_FOGTABLEMODE", 27},
    {"RENDERSTATE_FOGSTART", 28},
    {"RENDERSTATE_FOGEND", 29},
    {"RENDERSTATE_FOGDENSITY", 30},
    {"RENDERSTATE_RANGEFOGENABLE", 31},
    {"RENDERSTATE_FOGVERTEXMODE", 32},
    {"RENDERSTATE_BLENDENABLE", 33},
    {"RENDERSTATE_SRCBLEND", 34},
    {"RENDERSTATE_DSTBLEND", 35},
    {"RENDERSTATE_BLENDOP", 36},
    {"RENDERSTATE_SEPARATEALPHABLENDENABLE", 37},
    {"RENDERSTATE_SRCBLENDALPHA", 38},
    {"RENDERSTATE_DSTBLENDALPHA", 39},
    {"RENDERSTATE_BLENDOPALPHA", 40},
    {"RENDERSTATE_BLENDFACTOR1", 41},
    {"RENDERSTATE_BLENDFACTOR2", 42},
    {"RENDERSTATE_CULLMODE", 43},
    {"RENDERSTATE_FILLMODE", 44},
    {"RENDERSTATE_SHADEMODE", 45},
    {"RENDERSTATE_DITHERENABLE", 46},
    {"RENDERSTATE_CLIPPINGENABLE", 47},
    {"RENDERSTATE_LIGHTINGENABLE", 48},
    {"RENDERSTATE_SEPARATESPECULARENABLE", 49},
    {"RENDERSTATE_COLORVERTEXENABLE", 50},
    {"RENDERSTATE_DIFFUSEMATERIALSOURCE", 51},
    {"RENDERSTATE_SPECULARMATERIALSOURCE", 52},
    {"RENDERSTATE_AMBIENTMATERIALSOURCE", 53},
    {"RENDERSTATE_EMISSIVEMATERIALSOURCE", 54},
    {"RENDERSTATE_COLOR2XENABLE", 55},
    {"RENDERSTATE_CLIPPLANEENABLE", 56},
    {"RENDERSTATE_LOCALVIEWERENABLE", 57},
    {"RENDERSTATE_NORMALIZENORMALS", 58},
    {"RENDERSTATE_DEPTHBIAS", 59},
    {"RENDERSTATE_SLOPESCALEDEPTHBIAS", 60},
    {"RENDERSTATE_ANTIALIASEDLINEENABLE", 61},
    {"RENDERSTATE_SETTEXTURE", 62},
    {"RENDERSTATE_PRIMITIVERESETENABLE", 63},
    {"RENDERSTATE_PRIMITIVERESETINDEX", 64}};
// The engine's state values, one family after another.
const SKD_XmlMetaEnum kStateValues[] = {
    {"CMPFUNC_NEVER", 0}, {"CMPFUNC_LESS", 1}, {"CMPFUNC_EQUAL", 2}, {"CMPFUNC_LESSEQUAL", 3}, {"CMPFUNC_GREATER", 4}, {"CMPFUNC_NOTEQUAL", 5}, {"CMPFUNC_GREATEREQUAL", 6}, {"CMPFUNC_ALWAYS", 7}, {"0", 0},
    {"COLORCHANNEL_NONE", 0}, {"COLORCHANNEL_RED", 1}, {"COLORCHANNEL_GREEN", 2}, {"COLORCHANNEL_BLUE", 4}, {"COLORCHANNEL_ALPHA", 8}, {"COLORCHANNEL_RED_GREEN", 3}, {"COLORCHANNEL_RED_BLUE", 5}, {"COLORCHANNEL_RED_ALPHA", 9}, {"COLORCHANNEL_GREEN_BLUE", 6}, {"COLORCHANNEL_GREEN_ALPHA", 10}, {"COLORCHANNEL_BLUE_ALPHA", 12}, {"COLORCHANNEL_RGB", 7}, {"COLORCHANNEL_RGA", 11}, {"COLORCHANNEL_RBA", 13}, {"COLORCHANNEL_GBA", 14}, {"COLORCHANNEL_RGBA", 15}, {"COLORCHANNEL_ALL", 15},
    {"STENCILOP_KEEP", 0}, {"STENCILOP_ZERO", 1}, {"STENCILOP_REPLACE", 2}, {"STENCILOP_INCRSAT", 3}, {"STENCILOP_DECRSAT", 4}, {"STENCILOP_INVERT", 5}, {"STENCILOP_INCR", 6}, {"STENCILOP_DECR", 7},
    {"FOGMODE_NONE", 0}, {"FOGMODE_EXP", 1}, {"FOGMODE_EXP2", 2}, {"FOGMODE_LINEAR", 3},
    {"BLENDFACTOR_ZERO", 0}, {"BLENDFACTOR_ONE", 1}, {"BLENDFACTOR_SRCCOLOR", 2}, {"BLENDFACTOR_INVSRCCOLOR", 3}, {"BLENDFACTOR_SRCALPHA", 4}, {"BLENDFACTOR_INVSRCALPHA", 5}, {"BLENDFACTOR_DESTALPHA", 6}, {"BLENDFACTOR_INVDESTALPHA", 7}, {"BLENDFACTOR_DESTCOLOR", 8}, {"BLENDFACTOR_INVDESTCOLOR", 9}, {"BLENDFACTOR_SRCALPHASAT", 10}, {"BLENDFACTOR_BOTHSRCALPHA", 11}, {"BLENDFACTOR_BOTHINVSRCALPHA", 12}, {"BLENDFACTOR_BLENDFACTOR", 13}, {"BLENDFACTOR_INVBLENDFACTOR", 14}, {"BLENDFACTOR_2XSRCALPHA", 15}, {"BLENDFACTOR_2XINVSRCALPHA", 16}, {"BLENDFACTOR_2XDESTALPHA", 17}, {"BLENDFACTOR_2XINVDESTALPHA", 18},
    {"BLENDOP_ADD", 0}, {"BLENDOP_SUBTRACT", 1}, {"BLENDOP_REVSUBTRACT", 2}, {"BLENDOP_MIN", 3}, {"BLENDOP_MAX", 4}, {"BLENDOP_ABS", 5},
    {"MCS_MATERIAL", 0}, {"MCS_COLOR1", 1}, {"MCS_COLOR2", 2},
    {"CULLMODE_CULL_NONE", 0}, {"CULLMODE_CULL_CW", 1}, {"CULLMODE_CULL_CCW", 2},
    {"FILLMODE_POINT", 0}, {"FILLMODE_WIREFRAME", 1}, {"FILLMODE_SOLID", 2},
    {"SHADEMODE_FLAT", 0}, {"SHADEMODE_GOURAUD", 1}, {"SHADEMODE_PHONG", 2}};

// A state carries four value fields, and TypeValue says which one counts. For a depth test, State
// RENDERSTATE_ZFUNC gives 3, TypeValue "Enum" gives 4 and EnumValue CMPFUNC_LESSEQUAL gives 3.
// Numbers repeat between the families of kStateValues (CMPFUNC_LESS and BLENDFACTOR_ONE are both
// 1), so EnumValue means something only together with State. An absent State reads 0, the same as
// RENDERSTATE_COLORWRITEENABLE.
const SKD_XmlMetaMember kRenderStateMembers[] = {
    WXC_ENUM(WorldXmlRenderState, State, kStates),
    WXC_ENUM(WorldXmlRenderState, TypeValue, kValueTypes),
    WXC_VALUE(WorldXmlRenderState, FloatValue, XMV_FLOAT),
    WXC_VALUE(WorldXmlRenderState, BoolValue, XMV_BOOL),
    WXC_VALUE(WorldXmlRenderState, IntValue, XMV_INT),
    WXC_ENUM(WorldXmlRenderState, EnumValue, kStateValues),
};
// Size and alignment come from the struct itself, so a changed field or padding carries over on
// recompiling. A new field still needs its own row in the member table, or the XML can't fill it.
const SKD_XmlMetaType kRenderStateType = {sizeof(WorldXmlRenderState), alignof(WorldXmlRenderState),
                                          kRenderStateMembers, WXC_ENUM_COUNT(kRenderStateMembers),
                                          "RenderState", nullptr, nullptr, 0, nullptr};

// Rows find their fields by offset, so their order needn't follow the struct. Each kind must fit
// its field's type: XMV_BOOL goes with the one-byte uint8_t flags, the enumerations with 32-bit
// integers.
const SKD_XmlMetaMember kSectionMembers[] = {
    WXC_ENUM(WorldXmlRenderSection, ClassId, kSectionKinds),
    WXC_TEXT(WorldXmlRenderSection, WRSectionName),
    WXC_TEXT(WorldXmlRenderSection, ObjectFlag),
    WXC_VALUE(WorldXmlRenderSection, DefaultSection, XMV_BOOL),
    WXC_ENUM(WorldXmlRenderSection, Sorting, kSortings),
    WXC_ENUM(WorldXmlRenderSection, SortingFunctor, kSorters),
    WXC_ENUM(WorldXmlRenderSection, Reflection, kReflections),
    WXC_VALUE(WorldXmlRenderSection, EnableLowResMaterial, XMV_BOOL),
    WXC_VALUE(WorldXmlRenderSection, EnableLowQualityModels, XMV_BOOL),
    WXC_VALUE(WorldXmlRenderSection, EnableAutoSetDirLight, XMV_BOOL),
    WXC_TEXT(WorldXmlRenderSection, DefaultDirLight),
    WXC_LIST(WorldXmlRenderSection, RenderState, kRenderStateType),
};
// Has the same name string, "WorldRenderSection", as kBindingType below, although the structs
// differ. The member tables choose between them by address, so a list must name the right
// descriptor.
const SKD_XmlMetaType kSectionType = {sizeof(WorldXmlRenderSection), alignof(WorldXmlRenderSection), kSectionMembers,
                                      WXC_ENUM_COUNT(kSectionMembers), "WorldRenderSection", nullptr, nullptr, 0,
                                      nullptr};

// The input and output targets use the same pair of tables, colour names for the render targets
// and depth names for the depth targets.
const SKD_XmlMetaMember kBindingMembers[] = {
    WXC_TEXT(WorldXmlSectionBinding, PreRenderFunction),
    WXC_TEXT(WorldXmlSectionBinding, Name),
    WXC_ENUM(WorldXmlSectionBinding, VisibilityCheckType, kVisibility),
    WXC_TEXT(WorldXmlSectionBinding, PostRenderFunction),
    WXC_ENUM(WorldXmlSectionBinding, InputRenderTarget, kColourTargets),
    WXC_ENUM(WorldXmlSectionBinding, InputDepthTarget, kDepthTargets),
    WXC_ENUM(WorldXmlSectionBinding, OutputRenderTarget, kColourTargets),
    WXC_ENUM(WorldXmlSectionBinding, OutputDepthTarget, kDepthTargets),
};
const SKD_XmlMetaType kBindingType = {sizeof(WorldXmlSectionBinding), alignof(WorldXmlSectionBinding), kBindingMembers,
                                      WXC_ENUM_COUNT(kBindingMembers), "WorldRenderSection", nullptr, nullptr, 0,
                                      nullptr};

// ClassId is read as XMV_ID with no name table, unlike a section's ClassId, which accepts only the
// names in kSectionKinds. RenderSectionName is a list of bindings despite its singular name, so a
// scene can bind several sections.
const SKD_XmlMetaMember kSceneMembers[] = {
    WXC_TEXT(WorldXmlScene, Type),
    WXC_VALUE(WorldXmlScene, ClassId, XMV_ID),
    WXC_VALUE(WorldXmlScene, SkipBeginScene, XMV_BOOL),
    WXC_VALUE(WorldXmlScene, SkipCameraUpdate, XMV_BOOL),
    WXC_VALUE(WorldXmlScene, EnableRenderTargetsAutoResolve, XMV_BOOL),
    WXC_VALUE(WorldXmlScene, AddNoFlagRenderSection, XMV_BOOL),
    WXC_TEXT(WorldXmlScene, PreRenderFunction),
    WXC_TEXT(WorldXmlScene, PostRenderFunction),
    WXC_LIST(WorldXmlScene, RenderSectionName, kBindingType),
};
const SKD_XmlMetaType kSceneType = {sizeof(WorldXmlScene), alignof(WorldXmlScene), kSceneMembers,
                                    WXC_ENUM_COUNT(kSceneMembers), "Scene", nullptr, nullptr, 0, nullptr};

// The root of the descriptor tree. WorldRenderSection holds the section definitions, while the
// bindings inside Scene carry names, not pointers, so matching a binding to its section is left to
// whoever uses the record.
const SKD_XmlMetaMember kConfigMembers[] = {
    WXC_TEXT(WorldXmlConfig, WorldName),
    WXC_TEXT(WorldXmlConfig, GameName),
    WXC_TEXT(WorldXmlConfig, LightForStatics),
    WXC_TEXT(WorldXmlConfig, LightForDynamics),
    WXC_TEXT(WorldXmlConfig, AmbientLight),
    WXC_LIST(WorldXmlConfig, WorldRenderSection, kSectionType),
    WXC_LIST(WorldXmlConfig, Scene, kSceneType),
    WXC_TEXT_LIST(WorldXmlConfig, StaticORVCategories),
    WXC_TEXT_LIST(WorldXmlConfig, DynamicORVCategories),
};
const SKD_XmlMetaType kConfigType = {sizeof(WorldXmlConfig), alignof(WorldXmlConfig), kConfigMembers,
                                     WXC_ENUM_COUNT(kConfigMembers), "WorldXmlConfig", nullptr, nullptr, 0, nullptr};

}  // namespace

// A null or empty path returns null at once, before a reader is made. The cast is valid because
// kConfigType describes exactly WorldXmlConfig; the two must be changed together. The reader is a
// local and is gone on return, while the record lives on until it is freed.
WorldXmlConfig* ReadWorldXmlConfig(const char* path) {
  if (!path || !*path) return nullptr;
  CKD_XmlMetadata reader;
  return static_cast<WorldXmlConfig*>(reader.ReadXML(path, &kConfigType));
}

// Uses the same descriptor as the path overload, so both give the same layout and the result is
// freed in the same way. The element is handed straight on, with no test of its own here.
WorldXmlConfig* ReadWorldXmlConfig(CKD_AbsXmlElement* root) {
  CKD_XmlMetadata reader;
  return static_cast<WorldXmlConfig*>(reader.ReadFromElement(root, &kConfigType));
}

// Needs no reader object, since Free is static and works from the record alone. The strings and
// arrays belong to the same block, so they must not be freed one by one, and pointers taken from
// the record, including those ConfigText returned, are dead afterwards.
void FreeWorldXmlConfig(WorldXmlConfig* config) { CKD_XmlMetadata::Free(config); }

}  // namespace RenderLib
