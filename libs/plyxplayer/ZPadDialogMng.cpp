/*
 * Turns the options' dialog elements into a list, in file order, and looks them up by layout key.
 */
#include "libs/plyxplayer/ZPadDialogMng.h"

#include "libs/plyxplayer/ZOptionsXml.h"
#include "orv/Report.h"

bool CKD_ZPadDialogMng::Read(CKD_AbsXmlElement* section) {
  using namespace ZOptionsXml;
  for (CKD_AbsXmlElement* e : Children(section)) {
    if (std::strcmp(Name(e), "Dialog") != 0) {
      ORV::Report("CKD_ZPadDialogMng::Read: Tag not recognized!");
      return false;
    }
    char file[201], field[64];
    int32_t layout = -1, attrib = 0;
    // Over-long text is refused, not cut: a name may have 200 characters and a field 63, plus the
    // closing zero.
    if (Text(e, "Name", file, sizeof file) != kOk || Int(e, "Layout", &layout) != kOk ||
        Text(e, "TxtItem", field, sizeof field) != kOk) {
      ORV::Report("CKD_ZPadDialogMng::Read: Cannot find field!");
      return false;
    }
    // Attrib may be absent and then stays 0, but one that is present must be a valid number.
    if (e->HasAttributeA("Attrib") && Int(e, "Attrib", &attrib) != kOk) {
      ORV::Report("CKD_ZPadDialogMng::Read: Cannot find field!");
      return false;
    }
    CKD_ZPadDialog dialog;
    dialog.SetFileName(file);
    dialog.SetTextField(field);
    dialog.SetLayoutID(layout);
    dialog.SetAttrib(attrib);
    m_oDialogs.push_back(dialog);
  }
  return true;
}

const CKD_ZPadDialog* CKD_ZPadDialogMng::GetDialog(int32_t key) const {
  // Searching backwards lets a later entry override an earlier one with the same layout.
  for (size_t i = m_oDialogs.size(); i-- > 0;)
    if (m_oDialogs[i].GetLayoutID() == key) return &m_oDialogs[i];
  return nullptr;
}
