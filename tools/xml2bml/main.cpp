// xml2bml: writes the binary cache (".bml") of XML files.
//
//   xml2bml [-q] <file.xml | folder>...
//
// A folder is converted with every folder below it; each "x.xml" gets its
// "x.bml" beside it. The exit code is 0 when every file converted, 1 when
// some failed, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/xmllib/XmlReport.h"
#include "libs/xmllib/XmlToBml.h"
#include "pl/file.h"

namespace {
bool g_quiet = false;

void PrintReport(const char* function, const char* message) {
  if (strcmp(function, "Xml Error!") == 0)
    fprintf(stderr, "%s", message);
  else if (!g_quiet && strstr(message, "XML-BIN: generated"))
    printf("%s\n", message);
}
}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "-q") == 0) {
    g_quiet = true;
    first = 2;
  }
  // "-q" is the one option; any other word starting with '-' is a mistyped
  // option, not a file name ("./-x" names such a file).
  bool unknownOption = false;
  for (int i = first; i < argc; ++i) {
    if (argv[i][0] == '-') {
      fprintf(stderr, "xml2bml: unknown option %s\n", argv[i]);
      unknownOption = true;
    }
  }
  if (first >= argc || unknownOption) {
    fprintf(stderr, "usage: xml2bml [-q] <file.xml | folder>...\n");
    return 2;
  }
  XmlLib::SetReportHook(PrintReport);
  int converted = 0, failed = 0;
  for (int i = first; i < argc; ++i) {
    if (pl::DirectoryExists(argv[i])) {
      XmlLib::BmlFolderResult r = XmlLib::ConvertFolderToBml(argv[i]);
      converted += r.converted;
      failed += r.failed;
      for (const std::string& e : r.errors) fprintf(stderr, "xml2bml: %s\n", e.c_str());
    } else {
      std::string why;
      if (XmlLib::ConvertXmlFileToBml(argv[i], &why)) {
        ++converted;
      } else {
        ++failed;
        fprintf(stderr, "xml2bml: %s: %s\n", argv[i], why.c_str());
      }
    }
  }
  if (!g_quiet) printf("xml2bml: %d converted, %d failed\n", converted, failed);
  return failed ? 1 : 0;
}
