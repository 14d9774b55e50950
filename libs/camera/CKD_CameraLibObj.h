// CKD_CameraLibObj: the abstract root of the library's cameras. It carries
// no behaviour of its own; it lets the factories hand out and take back any
// camera through one type.
#pragma once

namespace cameralib {

class CKD_CameraLibObj {
 public:
  CKD_CameraLibObj() = default;
  virtual ~CKD_CameraLibObj() = default;
  CKD_CameraLibObj(const CKD_CameraLibObj&) = delete;
  CKD_CameraLibObj& operator=(const CKD_CameraLibObj&) = delete;
};

}  // namespace cameralib
