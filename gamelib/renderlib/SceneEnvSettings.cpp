/*
 * Describes the settings struct to the XML reader as constant tables, one for each nested struct,
 * and turns the record the reader returns into a SceneEnvSettings. Both ReadSceneEnvSettings
 * overloads give kEnvType to a local reader and pass the result to EnvTakeRecord, which copies the
 * block, frees it and puts the fading range back. A field added to the struct reads 0 until it has
 * an entry here. EnvironmentSuffix stands apart and works on the path text alone.
 */
#include "gamelib/renderlib/SceneEnvSettings.h"

#include <cstddef>
#include <cstring>

#include "libs/xmllib/XmlMetadata.h"

namespace RenderLib {

namespace {

using Env = SceneEnvSettings;

// The file's record: the settings with the camera's field of view and the
// fading range left at 0 (neither is in the file).
#define ENV_COUNT(table) static_cast<int32_t>(sizeof(table) / sizeof((table)[0]))
// The field name serves both as the text in the table and for the offset, so renaming a struct
// field also changes the name given to the reader. The default is written as file text, null for
// none.
#define ENV_VALUE(Record, field, kind, def) \
  SKD_XmlMetaMember { #field, kind, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, 1, 0, 0, def }
// Passes the size of the whole array, 256 for szSkyObjName and 8 for szClimateStatus, where
// ENV_VALUE has 1. The field must be an array: a pointer would give the pointer's size.
#define ENV_FIXED_TEXT(Record, field)                                                                     \
  SKD_XmlMetaMember {                                                                                     \
    #field, XMV_STRING, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0,            \
        static_cast<int32_t>(sizeof(Record::field)), 0, 0, nullptr                                        \
  }
#define ENV_RECORD(Record, field, type) \
  SKD_XmlMetaMember { #field, XMV_NESTED, static_cast<int32_t>(offsetof(Record, field)), &type, 0, nullptr, 0, 1, 0, 0, nullptr }

// The struct's initial values of 1 and 1000 are not file defaults: a file without these members
// gives 0 for both.
const SKD_XmlMetaMember kCameraMembers[] = {
    ENV_VALUE(Env::SCamera, fNearPlane, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SCamera, fFarPlane, XMV_FLOAT, nullptr),
};
const SKD_XmlMetaType kCameraType = {sizeof(Env::SCamera), alignof(Env::SCamera), kCameraMembers,
                                     ENV_COUNT(kCameraMembers), "SCamera", nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kSkyMembers[] = {
    ENV_FIXED_TEXT(Env::SSky, szSkyObjName),
    ENV_VALUE(Env::SSky, BackgroundColorViewport, XMV_COLOUR, nullptr),
    ENV_VALUE(Env::SSky, VerticalOffsetDelta, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SSky, RotationDelta, XMV_FLOAT, nullptr),
};
const SKD_XmlMetaType kSkyType = {sizeof(Env::SSky), alignof(Env::SSky), kSkyMembers, ENV_COUNT(kSkyMembers), "SSky",
                                  nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kLightMembers[] = {
    ENV_VALUE(Env::SDynamicLight, NeverChangeThis, XMV_BOOL, u"TRUE"),
    ENV_VALUE(Env::SDynamicLight, Direction, XMV_VECTOR3, nullptr),
    ENV_VALUE(Env::SDynamicLight, Intensity, XMV_FLOAT, u"1"),
    ENV_VALUE(Env::SDynamicLight, Color, XMV_COLOUR, nullptr),
};
const SKD_XmlMetaType kLightType = {sizeof(Env::SDynamicLight), alignof(Env::SDynamicLight), kLightMembers,
                                    ENV_COUNT(kLightMembers), "SDynamicLight", nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kAmbientMembers[] = {
    ENV_VALUE(Env::SAmbient, NeverChangeThis, XMV_BOOL, u"TRUE"),
    ENV_VALUE(Env::SAmbient, GlobalAmbient, XMV_COLOUR, nullptr),
};
const SKD_XmlMetaType kAmbientType = {sizeof(Env::SAmbient), alignof(Env::SAmbient), kAmbientMembers,
                                      ENV_COUNT(kAmbientMembers), "SAmbient", nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kSoundMembers[] = {
    ENV_VALUE(Env::SSoundSettings, iAmbienceSong, XMV_INT, nullptr),
    ENV_FIXED_TEXT(Env::SSoundSettings, szEnvSoundScript),
};
const SKD_XmlMetaType kSoundType = {sizeof(Env::SSoundSettings), alignof(Env::SSoundSettings), kSoundMembers,
                                    ENV_COUNT(kSoundMembers), "SSoundSettings", nullptr, nullptr, 0, nullptr};

// fFadingRange has no entry; EnvTakeRecord fills it in. Apart from ShadowColorIntensity no entry
// has a default, so a missing fFarPlaneDist reads 0 and not the 250 of SetDefaults.
const SKD_XmlMetaMember kShadowMembers[] = {
    ENV_VALUE(Env::SShadowParams, fNearPlaneDist, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fFarPlaneDist, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fOOBBTop, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fOOBBBottom, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fOOBBSide, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fAdjustFactor, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fConstDepthBias, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fStartDepthBias, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fEndDepthBias, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fAdjustedFarPlaneDist, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, fAdjustedNearPlaneDist, XMV_FLOAT, nullptr),
    ENV_VALUE(Env::SShadowParams, ShadowColorIntensity, XMV_INT, u"128"),
};
const SKD_XmlMetaType kShadowType = {sizeof(Env::SShadowParams), alignof(Env::SShadowParams), kShadowMembers,
                                     ENV_COUNT(kShadowMembers), "RenderLib_SceneEnvSettings_SShadowParams", nullptr,
                                     nullptr, 0, nullptr};

const SKD_XmlMetaMember kAfxMembers[] = {ENV_FIXED_TEXT(Env::SAfxSettings, szClimateStatus)};
const SKD_XmlMetaType kAfxType = {sizeof(Env::SAfxSettings), alignof(Env::SAfxSettings), kAfxMembers,
                                  ENV_COUNT(kAfxMembers), "SAfxSettings", nullptr, nullptr, 0, nullptr};

// These offsets count from the start of the whole record, those in the nested tables from their
// own struct. The ambient default 80,80,80,80 becomes 0x50505050.
const SKD_XmlMetaMember kEnvMembers[] = {
    ENV_RECORD(Env, m_sCamera, kCameraType),
    ENV_RECORD(Env, m_sSky, kSkyType),
    ENV_VALUE(Env, AmbientForDynamics, XMV_COLOUR, u"80,80,80,80"),
    ENV_RECORD(Env, LightForStatics, kLightType),
    ENV_RECORD(Env, LightForDynamics, kLightType),
    ENV_RECORD(Env, GlobalAmbient, kAmbientType),
    ENV_RECORD(Env, m_sSoundSettings, kSoundType),
    ENV_RECORD(Env, m_sShadowSettings, kShadowType),
    ENV_RECORD(Env, m_sAfxSettings, kAfxType),
};
const SKD_XmlMetaType kEnvType = {sizeof(Env), alignof(Env), kEnvMembers, ENV_COUNT(kEnvMembers),
                                  "RenderLib__SceneEnvSettings", nullptr, nullptr, 0, nullptr};

// Takes over the reader's block and frees it after the copy, so the caller must not use it again.
// A null record leaves out as it was. The byte copy is valid because the struct holds plain
// numbers and arrays; a std::string member would break it.
bool EnvTakeRecord(void* record, SceneEnvSettings& out) {
  if (!record) return false;
  // The reader fills a zeroed block: members the file leaves out are 0.
  std::memcpy(static_cast<void*>(&out), record, sizeof out);
  CKD_XmlMetadata::Free(record);
  // Its constructor runs SetDefaults, which gives 0.996 and 1 for the range the copied block has
  // as 0.
  SceneEnvSettings::SShadowParams defaults;
  out.m_sShadowSettings.fFadingRange[0] = defaults.fFadingRange[0];
  out.m_sShadowSettings.fFadingRange[1] = defaults.fFadingRange[1];
  return true;
}

}  // namespace

void SceneEnvSettings::SShadowParams::SetDefaults() {
  fNearPlaneDist = 0.0f;
  fFarPlaneDist = 250.0f;
  fOOBBTop = 20.0f;
  fOOBBBottom = -5.0f;
  fOOBBSide = 5000.0f;
  fAdjustFactor = 1.0f;
  fFadingRange[0] = 0.996f;
  fFadingRange[1] = 1.0f;
  fConstDepthBias = 0.02f;
  fStartDepthBias = 200.0f;
  fEndDepthBias = 2.0f;
  // Copied from the two distances set above, so these lines must follow them; the results are 250
  // and 0.
  fAdjustedFarPlaneDist = fFarPlaneDist;
  fAdjustedNearPlaneDist = fNearPlaneDist;
  ShadowColorIntensity = 128;
}

bool ReadSceneEnvSettings(const char* path, SceneEnvSettings& out) {
  if (!path || !*path) return false;
  CKD_XmlMetadata reader;
  return EnvTakeRecord(reader.ReadXML(path, &kEnvType), out);
}

bool ReadSceneEnvSettings(CKD_AbsXmlElement* root, SceneEnvSettings& out) {
  CKD_XmlMetadata reader;
  return EnvTakeRecord(reader.ReadFromElement(root, &kEnvType), out);
}

// Removes the folder first, so that a dot in a folder name is not taken for the extension.
// "Sets/City_ENV.env" gives the stem "City_ENV", then "@city_env", then "@city"; lower-casing has
// to come before the "_env" test. A null or empty path gives "@".
std::string EnvironmentSuffix(const char* path) {
  std::string stem = path ? path : "";
  const size_t slash = stem.find_last_of("\\/");
  if (slash != std::string::npos) stem.erase(0, slash + 1);
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.erase(dot);
  std::string suffix = "@";
  for (char c : stem) suffix += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  // The "@" counts in the size: "@_env" has 5 characters, passes the test and is cut to "@".
  if (suffix.size() > 4 && suffix.compare(suffix.size() - 4, 4, "_env") == 0) suffix.resize(suffix.size() - 4);
  return suffix;
}

}  // namespace RenderLib
