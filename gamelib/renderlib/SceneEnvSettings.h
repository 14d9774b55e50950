// RenderLib::SceneEnvSettings: one track's or set's environment as its
// environment file ("<stem>_env.env") gives it: camera range, sky, the
// static, dynamic and ambient lights, the ambient colour of dynamic
// objects, the ambience sound choice, the shadow-map parameters and the
// climate. Colours are "R,G,B,A" in the file and 0xAARRGGBB here; vectors
// "x,y,z". A member the file leaves out reads 0 unless it has a file
// default (AmbientForDynamics 80,80,80,80; a light's NeverChangeThis true
// and Intensity 1; ShadowColorIntensity 128). Text longer than its field
// is cut to the field.
#pragma once

#include <cstdint>
#include <string>

class CKD_AbsXmlElement;

namespace RenderLib {

struct SceneEnvSettings {
  struct SCamera {
    float fNearPlane = 1.0f;
    float fFarPlane = 1000.0f;
    float fFieldOfView = 60.0f;  // degrees; not in the file (0 after a read: 60 is meant)
  };
  struct SSky {
    char szSkyObjName[256] = {};
    uint32_t BackgroundColorViewport = 0;
    float VerticalOffsetDelta = 0.0f;
    float RotationDelta = 0.0f;
  };
  struct SDynamicLight {
    uint8_t NeverChangeThis = 0;
    float Direction[3] = {};
    float Intensity = 0.0f;
    uint32_t Color = 0;
  };
  struct SAmbient {
    uint8_t NeverChangeThis = 0;
    uint32_t GlobalAmbient = 0;
  };
  struct SSoundSettings {
    int32_t iAmbienceSong = 0;
    char szEnvSoundScript[256] = {};
  };
  struct SShadowParams {
    float fNearPlaneDist;
    float fFarPlaneDist;
    float fOOBBTop;
    float fOOBBBottom;
    float fOOBBSide;
    float fAdjustFactor;
    float fFadingRange[2];  // not in the file: always the defaults after a read
    float fConstDepthBias;
    float fStartDepthBias;
    float fEndDepthBias;
    float fAdjustedFarPlaneDist;
    float fAdjustedNearPlaneDist;
    int32_t ShadowColorIntensity;  // 0-255

    SShadowParams() { SetDefaults(); }
    void SetDefaults();
  };
  struct SAfxSettings {
    char szClimateStatus[8] = {};
  };

  SCamera m_sCamera;
  SSky m_sSky;
  uint32_t AmbientForDynamics = 0;
  SDynamicLight LightForStatics;
  SDynamicLight LightForDynamics;
  SAmbient GlobalAmbient;
  SSoundSettings m_sSoundSettings;
  SShadowParams m_sShadowSettings;
  SAfxSettings m_sAfxSettings;
};

// Reads an environment file through the game's XML service into out,
// replacing every member (those the file leaves out become 0 or their file
// default) and setting the shadow fading range to its defaults. False,
// with out unchanged, when the file cannot be read.
bool ReadSceneEnvSettings(const char* path, SceneEnvSettings& out);
bool ReadSceneEnvSettings(CKD_AbsXmlElement* root, SceneEnvSettings& out);
// "@" and the lower-case file stem without a trailing "_env" (kept when
// the stem is nothing but "_env": "_env.env" gives "@").
std::string EnvironmentSuffix(const char* path);

}  // namespace RenderLib
