// libFuzzer target: the player options from untrusted binary XML images.
// Every image is read or refused, and what is read keeps to its tables'
// bounds. Dialog movies it names are looked up relative to the working
// folder; a run from an empty scratch folder finds none, a run beside the
// built data finds the game's own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "libs/plyxplayer/ZPadDialogMng.h"
#include "libs/plyxplayer/ZPadLayoutMng.h"
#include "libs/plyxplayer/ZPadMessageMng.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/xmllib/fuzz/BmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// Images written by the converter from a few option texts.
void WriteZOptionsSeeds(const char* dir) {
  const char* texts[] = {
      "<PlyxConfig><Mouse><FadeIn Time=\"0.2\"/><Standby Time=\"9\"/></Mouse><PageAnimation/></PlyxConfig>",
      "<PlyxConfig><Dialog><Model Name=\"Menu\\dialog_1btn.mwf\" NButtons=\"1\" StartLabel=\"\" "
      "ExitAnimation=\"0\" Attrib=\"0\" MainText=\"TXT_message\" Title=\"TXT_title\" SubTitle=\"TXT_subtitle\" "
      "ButtonPrefix=\"BTN_\"/></Dialog></PlyxConfig>",
      "<PlyxConfig><DisconnectedPad><Layouts><Layout ID=\"1\"><Area PosX=\"1\" PosY=\"2\" SizeX=\"3\" SizeY=\"4\"/>"
      "</Layout></Layouts><Dialogs><Dialog Name=\"Menu\\pad.mwf\" Layout=\"1\" TxtItem=\"t\"/></Dialogs>"
      "<Messages><Message Name=\"PAD\" NPads=\"1\"/></Messages></DisconnectedPad></PlyxConfig>",
  };
  xmlfuzz::WriteBmlSeeds(dir, "options", {std::begin(texts), std::end(texts)});
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteZOptionsSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_ZPlayerCfg::LoadOptionsImage(data, size);
  for (int i = 0; i < CKD_ZPlayerCfg::GetDialogCount(); ++i) {
    const SKD_ZDialogModel* m = CKD_ZPlayerCfg::GetDialog(i);
    volatile size_t n = std::strlen(m->name) + std::strlen(m->buttonPrefix) + std::strlen(m->mainField.defaultText);
    (void)n;
    CKD_ZPlayerCfg::FindDialog(m->name);
  }
  if (const CKD_ZPadLayoutMng* layouts = CKD_ZPlayerCfg::GetPadLayouts()) layouts->GetLayout(1);
  if (const CKD_ZPadDialogMng* dialogs = CKD_ZPlayerCfg::GetPadDialogs()) dialogs->GetDialog(1);
  if (const CKD_ZPadMessageMng* messages = CKD_ZPlayerCfg::GetPadMessages()) messages->GetMessage(0);
  CKD_ZPlayerCfg::Reset();
  return 0;
}
