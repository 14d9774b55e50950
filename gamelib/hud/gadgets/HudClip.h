// Small helpers the HUD gadgets share: playing and rewinding the clip a
// gadget is bound to, whether its timeline stopped, and rider names put
// into text entries as literal text (at most 32 UTF-16 units, never read
// as a key or a format).
#pragma once

#include <cstdint>

class CKD_ZPlacedObj;
class CKD_ZTextEntry;

// Queues a play (or a go-to-label) action for the clip's timeline on its
// movie; false when the object has no timeline or movie.
bool KD_HudPlayClip(CKD_ZPlacedObj* clip);
bool KD_HudGoToLabel(CKD_ZPlacedObj* clip, const char* label);
// Sends the clip back to its first frame, or to a frame (0 the first; a
// frame past the clip's end is the movie's to refuse).
bool KD_HudRewindClip(CKD_ZPlacedObj* clip);
bool KD_HudGoToFrame(CKD_ZPlacedObj* clip, int32_t frame);
// True when the clip's timeline is stopped.
bool KD_HudClipStopped(const CKD_ZPlacedObj* clip);
// Seconds from the clip's start to its label, -1 when it has none.
float KD_HudLabelTime(CKD_ZPlacedObj* clip, const char* label);
// The name as a literal copy in the entry, cut at 32 units; null empties it.
void KD_HudSetName(CKD_ZTextEntry& entry, const char16_t* name);
