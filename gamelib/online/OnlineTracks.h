// The track list as online play names it: session properties and search
// listings carry a track by name ("mapname"), messages by its index. The
// game fills the list from its database at start-up; an index from a peer
// is used only after IsValidTrackIndex said yes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ONLINE {

void SetOnlineTrackNames(const std::vector<std::string>& names);
// One track's online name at its database index (the list grows to it;
// indices from 0 to 255 only).
void MapTrackName(const char* onlineName, int32_t index);
int32_t GetTrackCount();
// -1 (open) or an index below the track count.
bool IsValidTrackIndex(int32_t index);
// "UNDEF" for -1 and for an index that names no track.
const char* GetTrackName(int32_t index);
// The index of a name (compared without case), -1 when none.
int32_t GetTrackIndex(const char* name);

}  // namespace ONLINE
