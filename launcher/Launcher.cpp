// The program the player starts.
#include <string>

#include "Setupbox/SetupboxApi.h"
#include "launcher/LauncherApp.h"
#include "pl/module.h"

int main(int argc, char** argv) {
  launcher::SLauncherOptions options;
  char path[1025];
  // When the path is unknown executablePath stays empty, and LauncherMain then keeps the current
  // working directory.
  if (pl::ExecutablePath(path, sizeof path)) options.executablePath = path;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) options.commandLine += ' ';
    options.commandLine += argv[i];
  }
  // The entries go by position and must follow SSetupboxApi's field order; several share one
  // signature, so a swapped pair would still compile.
  options.setupbox = launcher::SSetupboxApi{&ShowConfigurationDialog,   &CheckForModulePresence,
                                            &GetVideoDeviceResolution,  &GetVideoVSyncState,
                                            &GetVideoWindowedState,     &GetVideoDeviceRefreshRate,
                                            &GetAudioVoices,            &GetAudioMute};
  return launcher::LauncherMain(options);
}
