// The camera set file ("Data\Cameras.xml"): the tree of camera parameter
// records, read by the metadata reader against the record types of the
// camera library. Element names are the field names: a set's children are
// "psCameras" elements, a camera's behaviours "m_oBehaviours" elements, and
// the "m_uiClassId" attribute (a type name, hashed) picks each record's
// type. Angle fields are written in degrees. Fields left out keep the
// record's construction defaults; a record left without a name hash gets
// the hash of its name.
#pragma once

#include "libs/camera/CKD_Camera.h"

class CKD_AbsXmlElement;
struct SKD_XmlMetaType;

namespace cameralib {

// The metadata type of a camera record (the root of the camera variants).
const SKD_XmlMetaType* GetCameraMetaType();
// The metadata type of a behaviour record.
const SKD_XmlMetaType* GetBehaviourMetaType();

// The record tree of a file, or null when it cannot be read. The whole tree
// lies in one block: free it with FreeCameraSetFile.
CKD_Camera::SKD_Params* ReadCameraSetFile(const char* path);
CKD_Camera::SKD_Params* ReadCameraSetElement(CKD_AbsXmlElement* root);
void FreeCameraSetFile(CKD_Camera::SKD_Params* tree);

}  // namespace cameralib
