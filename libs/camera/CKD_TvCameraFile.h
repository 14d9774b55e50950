// CKD_TvCameraFile: a track's TV camera file and the records read from it.
// The file is XML in a format of its own: a root with a "Version", a
// "DEFAULT_GROUP" of "CAMERA" elements, each with its id ("index"), name,
// eye, track range, target mode, rotation, and an "ExternalBehaviour" with
// the key frames ("ModeTV") and the vibration, anticipation and target-
// noise behaviours. The holder owns the TV set record, one record per
// camera and their behaviour records; they live until the next load or
// Clear. The set itself carries one zoom behaviour (factor 0: none until
// its owner sets the factor, as the replay does from the pad). WriteTvCameraFile writes the same format (trackbuild and the
// tests make their files with it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CKD_TvCameraSet.h"
#include "orv/GVector.h"

class CKD_AbsXmlElement;

namespace cameralib {

class IKD_TrackSamples;

class CKD_TvCameraFile {
 public:
  // Cameras read from one file at most (the set's child limit).
  static constexpr uint32_t kMaxCameras = 256;

  CKD_TvCameraFile();
  ~CKD_TvCameraFile();
  CKD_TvCameraFile(const CKD_TvCameraFile&) = delete;
  CKD_TvCameraFile& operator=(const CKD_TvCameraFile&) = delete;

  // Reads the file into a set record named setName; a missing file, root
  // or "DEFAULT_GROUP" leaves the set without cameras (false).
  bool Load(const char* path, const char* setName);
  bool LoadFromElement(CKD_AbsXmlElement* root, const char* setName);
  void Clear();

  // For sets below version 2: key-frame positions become track positions.
  void PrepareKeyFrames(const IKD_TrackSamples& track);

  CKD_TvCameraSet::SKD_Params* GetSetParams() { return &m_oSet; }
  uint32_t GetCameraCount() const { return static_cast<uint32_t>(m_oCameras.size()); }
  const CKD_TvCamera::SKD_Params* GetCamera(uint32_t i) const {
    return i < m_oCameras.size() ? m_oCameras[i].get() : nullptr;
  }

 private:
  struct CameraStore;
  void ReadCamera(CKD_AbsXmlElement* e, uint32_t version);

  CKD_TvCameraSet::SKD_Params m_oSet;
  CKD_BehavZoom::SKD_Params m_oZoom;
  CKD_Behaviour::SKD_Params* m_apSetBehaviours[1] = {&m_oZoom};
  std::vector<std::unique_ptr<CKD_TvCamera::SKD_Params>> m_oCameras;
  std::vector<CKD_Camera::SKD_Params*> m_oCameraPointers;
  // Shared pointers keep each record's own deleter (the records have no
  // virtual destructor).
  std::vector<std::shared_ptr<CKD_Behaviour::SKD_Params>> m_oBehaviours;
  std::vector<std::unique_ptr<CKD_Behaviour::SKD_Params*[]>> m_oBehaviourArrays;
};

// What WriteTvCameraFile writes for one camera.
struct SKD_TvCameraDesc {
  int32_t m_iIndex = 0;
  std::string m_sName;
  ORV::GVector3 m_vPosition{0.0f, 0.0f, 0.0f};
  float m_fStartPos = -1.0f;
  float m_fStopPos = -1.0f;
  bool m_bIgnoreTarget = false;
  ORV::GVector3 m_vRotation{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vPosOffset{0.0f, 0.0f, 0.0f};
  // (field of view in radians, key-frame position).
  std::vector<std::pair<float, float>> m_oKeyFrames;
  bool m_bVibration = false;
  ORV::GVector3 m_avSpring[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  float m_fMaxVibTime = 0.0f;
  float m_fDelayBeforeStart = 0.0f;
  bool m_bAnticipation = false;
  float m_fMultInit = 7.0f;
  float m_fMultMax = 15.0f;
  bool m_bTargetNoise = false;
};

// The XML text of a TV camera file of the given version.
std::string WriteTvCameraFile(const std::vector<SKD_TvCameraDesc>& cameras, uint32_t version);

}  // namespace cameralib
