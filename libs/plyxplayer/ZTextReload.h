// Reloading one movie's texts: its dictionary is read again, every text
// character of the movie takes the new dictionary, and every placed text
// of its current display list is flagged changed and lets its laid-out
// text go, so nothing keeps a string of the old dictionary.
#pragma once

class CKD_ZFlashFile;

void ZReloadMovieTexts(CKD_ZFlashFile* movie);
