// libFuzzer target: camera files from untrusted bytes. The same bytes go
// through the XML layer into the after-effect script reader, the TV camera
// file reader, the animated-camera loader and the camera set reader; whatever they yield is built into cameras and run for a few
// frames. Every count, index and name must stay within its field.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/camera/CKD_AnimatedCamera.h"
#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CKD_CameraMng.h"
#include "libs/camera/CKD_TvCameraFile.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraSetFile.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// Hangs the given record under a manager as its only child and runs four frames at 60 per second.
// The caller keeps ownership of the record.
void RunFrames(cameralib::CKD_Camera::SKD_Params* record) {
  cameralib::CKD_CameraMng manager;
  cameralib::CKD_CameraSet::SKD_Params root;
  root.m_uiClassId = cameralib::ClassIds::CameraMng();
  // The parameter's own address serves as a one-element array, so this link holds only while the
  // call runs.
  root.psCameras = &record;
  root.uiCameraCount = 1;
  manager.SetParams(&root);
  manager.Build();
  // The manager passes itself as the tree to resolve against. This comes after Build and before
  // the first frame.
  manager.ResolveReferences(&manager);
  cameralib::SKD_EngineCameraSetup setup;
  setup.m_fFrameTime = setup.m_fUnscaledFrameTime = 1.0f / 60.0f;
  cameralib::SKD_CameraData& d = manager.GetCameraData();
  // Frames use ids 0 to 3 with track positions 0, 10, 20 and 30. The selection moves on before
  // each update, so the frames are not tied to one choice.
  for (int i = 0; i < 4; ++i) {
    d.m_iTvCameraId = i;
    d.m_fTrackPosition = static_cast<float>(i * 10);
    manager.SelectNext();
    manager.UpdateEngineCamera(setup);
  }
}

std::vector<uint8_t> SeedBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Writes one well-formed file for each format the target reads, so that mutation starts from input
// that gets past the first checks of each reader.
void WriteSeeds(const char* dir) {
  cameralib::SKD_TvCameraDesc a;
  a.m_iIndex = 1;
  a.m_sName = "Tv 1";
  a.m_vPosition = ORV::GVector3(10, 5, 0);
  a.m_fStartPos = 100;
  a.m_fStopPos = 40;
  a.m_vPosOffset = ORV::GVector3(0, 0, 50);
  // The second value of each key frame falls from the start position 100 through 70 to the stop
  // position 40.
  a.m_oKeyFrames = {{0.8f, 100}, {0.6f, 70}, {0.5f, 40}};
  a.m_bVibration = a.m_bAnticipation = a.m_bTargetNoise = true;
  cameralib::SKD_TvCameraDesc b;
  b.m_iIndex = 2;
  b.m_sName = "Fixed";
  b.m_bIgnoreTarget = true;
  b.m_oKeyFrames = {{0.5f, 0.5f}};
  fuzzseeds::Write(dir, "tv_v2", SeedBytes(cameralib::WriteTvCameraFile({a, b}, 2)));
  // Version 1 gets the cameras in reverse, so index 2 comes before index 1 in this file.
  fuzzseeds::Write(dir, "tv_v1", SeedBytes(cameralib::WriteTvCameraFile({b, a}, 1)));
  cameralib::SKD_AfxScriptEntry base;
  base.m_sName = "Sunny Default";
  base.m_sWeather = "Sunny";
  base.m_bDefaultForExtern = true;
  base.m_oKeys = {{"Fog", "Density", "0.002"}, {"Flare", "SunOffset", "1, 2, 3"}, {"Bloom", "BloomEnable", "true"}};
  cameralib::SKD_AfxScriptEntry child;
  child.m_sName = "SunnyInGame";
  // The parent is linked by name; the base entry comes first in the written list.
  child.m_sParentName = base.m_sName;
  child.m_sContext = "Replay";
  child.m_oKeys = {{"MotionBlur", "Active", "true"}, {"Fog", "LightColor", "1, 2, 3, 4"}};
  fuzzseeds::Write(dir, "afx_script", SeedBytes(cameralib::WriteAfxScript({base, child})));
  fuzzseeds::Write(dir, "graph", SeedBytes(R"(<Graph SceneName="CamAnim" GlobalDegFocal="50">
  <Nodes DefaultNode="A"><A DegFocal="40" TargetDist="2"/><B/><Group><C DegFocal="70"/></Group></Nodes>
  <Animations><AtoB From="A" To="B"/><BtoC From="B" To="C" SpeedFactor="2"/></Animations></Graph>)"));
  // A raw string, so the backslash in the reference path is a single character. The nesting puts a
  // set, a behaviour list, model parameters and a vibration block into one seed.
  fuzzseeds::Write(dir, "camera_set", SeedBytes(R"(<Root m_uiClassId="CameraSet" m_szCameraName="Root">
  <psCameras m_uiClassId="CameraSet" m_szCameraName="Game"><psCameras m_uiClassId="RearCamera" m_eMode="MODE_REAR_FAR">
  <m_oBehaviours m_uiClassId="BehavZoom"/><m_psModelParams m_piModelNameHash="Bike"><m_psParams m_uiClassId="RearCamera"/>
  </m_psModelParams></psCameras><psCameras m_uiClassId="InternalCamera"><m_sVibration m_fMinSpeedB="4"/></psCameras>
  </psCameras><psCameras m_uiClassId="CameraReferenceSet"><m_apsReferences szCameraPath="Game\Unnamed"/></psCameras>
  <psCameras m_uiClassId="TvCameraSet"/><psCameras m_uiClassId="FallCamera"/><psCameras m_uiClassId="OrbitCamera"/>
  <psCameras m_uiClassId="BoxCamera"/><psCameras m_uiClassId="AnimatedCamera"/></Root>)"));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs on the first input only. The file system object is kept for the
  // life of the process, and the parse mode is set before any reader runs.
  static ORV::CPCFileSystem* files = [] {
    auto* fs = new ORV::CPCFileSystem;
    fs->Initialize();
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    return fs;
  }();
  (void)files;
  // Empty input has to leave here because data[0] is read below. Exactly 65536 bytes still pass;
  // one more is skipped.
  if (size == 0 || size > (1u << 16)) return 0;
  // The process id keeps parallel fuzzing processes from overwriting each other's file. Within a
  // process the same path is rewritten for each input.
  static const std::string path = "/tmp/fuzz_camera_files_" + std::to_string(getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  // An after-effect manager first: the TV reader hands it the cameras'
  // virtual cameras, and the same bytes are read as a script too.
  cameralib::CKD_AfxVirtualCameraMng afx;
  // The low bit of the first byte drives the filter, although that byte is also file content: '<'
  // is 0x3C and turns it off, a leading tab is 0x09 and turns it on.
  afx.SetWeatherFilter(data[0] & 1);
  afx.LoadScript(path.c_str(), "");
  cameralib::CKD_TvCameraFile tv;
  if (tv.Load(path.c_str(), "Tv Cameras")) RunFrames(tv.GetSetParams());
  cameralib::CKD_AfterEffectsConfig config;
  // The count is read after the TV load, so entries added by that load are applied too. All
  // settings land in one config, one entry over the other.
  for (size_t i = 0; i < afx.GetCount(); ++i) afx.ApplyTo(afx.GetEntry(i), config);

  // The animated-camera loader: without scene resources nothing binds, and
  // walking must refuse cleanly.
  cameralib::CKD_AnimatedCamera animated;
  if (animated.LoadFromXML(path.c_str(), "Fuzz")) {
    // Results are ignored on purpose: refusing a node is fine, and only a crash or a sanitizer
    // report counts as a failure.
    for (const auto& node : animated.GetNodes()) {
      animated.FindNode(node.m_szName);
      animated.BeginWalkTo(&node);
      animated.TeleportTo(&node);
    }
  }
  cameralib::SKD_CameraData frame;
  // Runs even when the load above failed, which covers an update of a camera without a graph.
  animated.Update(frame);

  if (cameralib::CKD_Camera::SKD_Params* tree = cameralib::ReadCameraSetFile(path.c_str())) {
    // The manager inside RunFrames is gone when the call returns, so nothing built from the tree
    // is left when its block is freed.
    RunFrames(tree);
    cameralib::FreeCameraSetFile(tree);
  }
  std::remove(path.c_str());
  return 0;
}
