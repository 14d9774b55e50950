// CKD_ZPadMessageMng: the pad messages of the player options (the
// "Messages" section of "Data\ZOptions.xml"): each message is a dictionary
// key (kept as its identifier) and the kind of pad notice it serves (1 per
// pad, 0 and -1 the two screen-wide kinds).
#pragma once

#include <cstdint>
#include <vector>

class CKD_AbsXmlElement;

class CKD_ZPadMessageMng {
 public:
  struct SMessage {
    uint32_t keyId = 0;
    int32_t pads = 0;
  };
  // Reads the section's "Message" children; false on an unknown child.
  bool Read(CKD_AbsXmlElement* section);
  int Count() const { return static_cast<int>(m_oMessages.size()); }
  const SMessage* GetMessage(int index) const;

 private:
  std::vector<SMessage> m_oMessages;
};
