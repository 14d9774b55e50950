// The text a page is opened with: the game flow opens some pages on a word
// (the challenge category page on the name of the pressed category
// button) and hands it here just before the page is made; the page takes
// it while it opens. Only one page opens at a time on the menu thread.
#pragma once

// Copies at most 31 characters; null clears it.
void KD_SetPageOpenText(const char* text);
// The text and its clearing: empty when none was given.
const char* KD_TakePageOpenText();
