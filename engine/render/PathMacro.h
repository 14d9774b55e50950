// A text substitution applied to the paths a resource pack stores for
// external files: "#ARCHIVEPATH#" stands for the folder of the archive being
// loaded, so that a world's files can travel together.
#pragma once

#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

struct ORV_API PathMacro {
  TString<char> m_sName;   // the macro text
  TString<char> m_sValue;  // its replacement

  PathMacro() {}
  PathMacro(const TString<char>& name, const TString<char>& value) : m_sName(name), m_sValue(value) {}

  // Drive and folder of a path, the folder ending in a separator ("\" added
  // when it has none); empty for a bare file name.
  static TString<char> GetDirectory(const TString<char>& path);
};

struct ORV_API CArchiveLoadOption {
  static const char* const MACRO_ARCHIVEPATH;  // "#ARCHIVEPATH#"
};

}  // namespace ORV
