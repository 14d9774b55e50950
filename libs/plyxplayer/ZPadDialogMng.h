// CKD_ZPadDialogMng: the pad dialogs of the player options (the "Dialogs"
// section of "Data\ZOptions.xml"): the message movie to open for a layout
// key, and the instance name of the text field that shows the message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CKD_AbsXmlElement;

class CKD_ZPadDialog {
 public:
  void SetFileName(const char* name) { m_oFileName = name ? name : ""; }
  void SetTextField(const char* name) { m_oTextField = name ? name : ""; }
  void SetLayoutID(int32_t id) { m_iLayout = id; }
  void SetAttrib(int32_t attrib) { m_iAttrib = attrib; }
  const char* GetFileName() const { return m_oFileName.c_str(); }
  const char* GetTextField() const { return m_oTextField.c_str(); }
  int32_t GetLayoutID() const { return m_iLayout; }
  int32_t GetAttrib() const { return m_iAttrib; }

 private:
  std::string m_oFileName, m_oTextField;
  int32_t m_iLayout = -1;
  int32_t m_iAttrib = 0;
};

class CKD_ZPadDialogMng {
 public:
  // Reads the section's "Dialog" children; false on an unknown child or a
  // dialog without its names.
  bool Read(CKD_AbsXmlElement* section);
  int Count() const { return static_cast<int>(m_oDialogs.size()); }
  // The last dialog whose layout identifier is the key; null when none.
  const CKD_ZPadDialog* GetDialog(int32_t key) const;

 private:
  std::vector<CKD_ZPadDialog> m_oDialogs;
};
