// libFuzzer target: camera files from untrusted bytes. The same bytes go
// through the XML layer into the after-effect script reader, the TV camera
// file reader, the animated-camera loader and the camera set reader; whatever they yield is built into cameras and run for a few
// frames. Every count, index and name must stay within its field.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/camera/CKD_AnimatedCamera.h"
#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CKD_CameraMng.h"
#include "libs/camera/CKD_TvCameraFile.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraSetFile.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"

namespace {

void RunFrames(cameralib::CKD_Camera::SKD_Params* record) {
  cameralib::CKD_CameraMng manager;
  cameralib::CKD_CameraSet::SKD_Params root;
  root.m_uiClassId = cameralib::ClassIds::CameraMng();
  root.psCameras = &record;
  root.uiCameraCount = 1;
  manager.SetParams(&root);
  manager.Build();
  manager.ResolveReferences(&manager);
  cameralib::SKD_EngineCameraSetup setup;
  setup.m_fFrameTime = setup.m_fUnscaledFrameTime = 1.0f / 60.0f;
  cameralib::SKD_CameraData& d = manager.GetCameraData();
  for (int i = 0; i < 4; ++i) {
    d.m_iTvCameraId = i;
    d.m_fTrackPosition = static_cast<float>(i * 10);
    manager.SelectNext();
    manager.UpdateEngineCamera(setup);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ORV::CPCFileSystem* files = [] {
    auto* fs = new ORV::CPCFileSystem;
    fs->Initialize();
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    return fs;
  }();
  (void)files;
  if (size == 0 || size > (1u << 16)) return 0;
  static const std::string path = "/tmp/fuzz_camera_files_" + std::to_string(getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  // An after-effect manager first: the TV reader hands it the cameras'
  // virtual cameras, and the same bytes are read as a script too.
  cameralib::CKD_AfxVirtualCameraMng afx;
  afx.SetWeatherFilter(data[0] & 1);
  afx.LoadScript(path.c_str(), "");
  cameralib::CKD_TvCameraFile tv;
  if (tv.Load(path.c_str(), "Tv Cameras")) RunFrames(tv.GetSetParams());
  cameralib::CKD_AfterEffectsConfig config;
  for (size_t i = 0; i < afx.GetCount(); ++i) afx.ApplyTo(afx.GetEntry(i), config);

  // The animated-camera loader: without scene resources nothing binds, and
  // walking must refuse cleanly.
  cameralib::CKD_AnimatedCamera animated;
  if (animated.LoadFromXML(path.c_str(), "Fuzz")) {
    for (const auto& node : animated.GetNodes()) {
      animated.FindNode(node.m_szName);
      animated.BeginWalkTo(&node);
      animated.TeleportTo(&node);
    }
  }
  cameralib::SKD_CameraData frame;
  animated.Update(frame);

  if (cameralib::CKD_Camera::SKD_Params* tree = cameralib::ReadCameraSetFile(path.c_str())) {
    RunFrames(tree);
    cameralib::FreeCameraSetFile(tree);
  }
  std::remove(path.c_str());
  return 0;
}
