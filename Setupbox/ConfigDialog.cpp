// ShowConfigurationDialog: builds and prepares the settings dialog, then
// shows it where a display exists. Without one (SDL video cannot start, or
// runs on its dummy driver), or when QRB09_SETUP_DIALOG says "confirm" or
// "exit", the same dialog and pages are built and loaded, and it confirms
// or leaves without a window, so unattended runs go on as before. A confirm
// where no window can be shown keeps the stored resolution: the game then
// renders headless, at any size, not in one of the display's modes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Setupbox/LauncherDialog.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/SetupboxApi.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/display.h"

namespace {

enum class SetupRun { Window, Confirm, Exit };

SetupRun ChosenSetupRun() {
  const char* choice = std::getenv("QRB09_SETUP_DIALOG");
  if (choice && std::strcmp(choice, "exit") == 0) return SetupRun::Exit;
  if (choice && std::strcmp(choice, "confirm") == 0) return SetupRun::Confirm;
  return SetupRun::Window;
}

// A window is tried where the session names a display, or where a video
// driver was asked for by name (the offscreen one of the tests); never on
// the dummy driver, which shows nothing to anybody.
bool SetupWindowPossible() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "dummy") == 0) return false;
  return (driver && *driver) || pl::HasDisplay();
}

}  // namespace

extern "C" SBX_API int32_t ShowConfigurationDialog() {
  CLauncherDialog dialog;
  if (!dialog.Prepare()) return SETUPBOX_EXIT;
  if (!dialog.CreateMainWindow()) return SETUPBOX_EXIT;
  // Declared after the dialog: it goes first.
  sbx::WindowHost host(&dialog);
  dialog.OnInitDialog();

  SetupRun run = ChosenSetupRun();
  if (run == SetupRun::Window) {
    std::string error;
    if (SetupWindowPossible() && host.OpenSystemWindow(&error)) {
      host.SetTransparentColor(sbx::Rgb(0, 255, 0));
      host.RunModal(&dialog);
    } else {
      std::fprintf(stderr, "Setupbox: no window can be shown (%s); the stored settings are confirmed.\n",
                   error.empty() ? "no display" : error.c_str());
      run = SetupRun::Confirm;
    }
  }
  if (run == SetupRun::Confirm && !SetupWindowPossible()) dialog.KeepStoredResolution();
  if (run == SetupRun::Confirm) dialog.Confirm();
  if (run == SetupRun::Exit) dialog.EndDialog(SETUPBOX_EXIT);
  if (!dialog.Ended() || dialog.Result() != SETUPBOX_CONFIRMED) return SETUPBOX_EXIT;
  sbx::Confirm(dialog.GetConfigIniPath(), dialog.GetFolder(), *dialog.GetSettingsRecord());
  return SETUPBOX_CONFIRMED;
}
