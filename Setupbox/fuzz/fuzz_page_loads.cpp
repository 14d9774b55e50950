// libFuzzer: the settings dialog's pages loading, headless, from arbitrary
// files: the first 192 bytes of the input are Settings.dat, the rest is
// Config.ini.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Setupbox/LauncherDialog.h"
#include "Setupbox/SetupboxApi.h"
#include "Setupbox/tests/LauncherTestMachine.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/file.h"

namespace {
void FuzzPagesQuiet(const char*, const char*) {}

void FuzzPagesWrite(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = "/tmp/fuzz_page_loads_" + std::to_string(::getpid());
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  SetupboxSetMessageHook(FuzzPagesQuiet);
  const std::string folder = home + "/Tavrigo/QRB09";
  pl::MakeDirectories(folder.c_str());
  const size_t record = size < 192 ? size : 192;
  FuzzPagesWrite(folder + "/Settings.dat", data, record);
  FuzzPagesWrite(folder + "/Config.ini", data + record, size - record);
  LauncherTestMachine machine;
  CLauncherDialog dialog(&machine);
  if (!dialog.Prepare() || !dialog.CreateMainWindow()) return 0;
  sbx::WindowHost host(&dialog);
  dialog.OnInitDialog();
  for (int page = 0; page < CLauncherDialog::kPageCount; ++page) dialog.SelectTab(page);
  host.Paint();
  return 0;
}
