/*
 * Rereads a movie's dictionary, hands the result to its characters, and then walks the placed
 * objects so that edit texts give up their instance data and are marked dirty.
 */
#include "libs/plyxplayer/ZTextReload.h"

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

void ZReloadPlacedTexts(CKD_ZPlacedObj* o) {
  // Siblings are walked in the loop and children by recursion, so the call depth follows the
  // nesting of the tree, not its width.
  for (; o; o = o->GetNextSibling()) {
    if (CKD_ZCharacter* c = o->GetCharacter()) {
      if (c->GetType() == kCharEditText) {
        if (o->GetTextEntry()) o->GetTextEntry()->SetChanged(true);
        c->ReleaseInstanceData(o);
        o->MarkDirty();
      }
    }
    ZReloadPlacedTexts(o->GetFirstChild());
  }
}

}  // namespace

void ZReloadMovieTexts(CKD_ZFlashFile* movie) {
  if (!movie) return;
  CKD_ZTextDictionary* dictionary = movie->ReloadDictionary();
  if (CKD_ZCharacterMng* characters = movie->GetCharacterMng()) {
    const unsigned last = characters->GetNFlashDefinedChars() + CKD_ZCharacterMng::kExtraSlots;
    // The counter is wider than 16 bits, so it can pass 0xFFFF and end the loop instead of
    // wrapping to 0.
    for (unsigned id = 1; id <= last && id <= 0xFFFF; ++id)
      if (CKD_ZCharacter* c = characters->FindCharacter(static_cast<uint16_t>(id))) c->ReloadTexts(dictionary);
  }
  if (CKD_ZDisplayList* list = movie->GetDisplayList()) ZReloadPlacedTexts(list->GetUpdateRoot());
}
