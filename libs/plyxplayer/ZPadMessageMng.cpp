/*
 * Turns each message element into a stored identifier and pad number, in element order; a failure
 * stops the read and leaves the earlier messages in place.
 */
#include "libs/plyxplayer/ZPadMessageMng.h"

#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZOptionsXml.h"
#include "orv/Report.h"

bool CKD_ZPadMessageMng::Read(CKD_AbsXmlElement* section) {
  using namespace ZOptionsXml;
  for (CKD_AbsXmlElement* e : Children(section)) {
    if (std::strcmp(Name(e), "Message") != 0) {
      ORV::Report("CKD_ZPadMessageMng::Read: Tag not recognized!");
      return false;
    }
    char key[64];
    SMessage message;
    if (Text(e, "Name", key, sizeof key) != kOk || Int(e, "NPads", &message.pads) != kOk) {
      ORV::Report("CKD_ZPadMessageMng::Read: Cannot find field!");
      return false;
    }
    // The key text lives only in the local 64-byte buffer, so the identifier is all that outlasts
    // this iteration.
    message.keyId = CKD_ZID::Compute(key);
    m_oMessages.push_back(message);
  }
  return true;
}

const CKD_ZPadMessageMng::SMessage* CKD_ZPadMessageMng::GetMessage(int index) const {
  return index >= 0 && index < Count() ? &m_oMessages[static_cast<size_t>(index)] : nullptr;
}
