#include "libs/plyxplayer/ZTextReload.h"

#include "libs/plyxplayer/ZFlashFile.h"

void ZReloadMovieTexts(CKD_ZFlashFile* movie) {
  if (!movie) return;
  movie->ReloadDictionary();
}
