/*
 * Keeps the one process-wide list of track names and converts between a name and its index.
 * SetOnlineTrackNames replaces the whole list and MapTrackName changes single entries, so a later
 * full set discards earlier mappings.
 */
#include "gamelib/online/OnlineTracks.h"

#include <cctype>

namespace ONLINE {

namespace {
std::vector<std::string>& OnlineTrackList() {
  static std::vector<std::string> names;
  return names;
}
// Both strings must end together, so a name that is only the beginning of the other does not
// match.
bool OnlineTrackNameIs(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == 0;
}
}  // namespace

void SetOnlineTrackNames(const std::vector<std::string>& names) { OnlineTrackList() = names; }
void MapTrackName(const char* onlineName, int32_t index) {
  if (!onlineName || index < 0 || index > 255) return;
  auto& list = OnlineTrackList();
  // Gaps are filled with "UNDEF": mapping index 3 in an empty list creates entries 0 to 2 under
  // that name and a track count of 4.
  if (list.size() <= static_cast<size_t>(index)) list.resize(static_cast<size_t>(index) + 1, "UNDEF");
  list[static_cast<size_t>(index)] = onlineName;
}

int32_t GetTrackCount() { return static_cast<int32_t>(OnlineTrackList().size()); }
bool IsValidTrackIndex(int32_t index) { return index >= -1 && index < GetTrackCount(); }

// The pointer refers to the list's own string, so use or copy it before the list is changed again.
const char* GetTrackName(int32_t index) {
  if (index < 0 || index >= GetTrackCount()) return "UNDEF";
  return OnlineTrackList()[static_cast<size_t>(index)].c_str();
}

int32_t GetTrackIndex(const char* name) {
  if (!name) return -1;
  const auto& list = OnlineTrackList();
  for (size_t i = 0; i < list.size(); ++i)
    if (OnlineTrackNameIs(list[i], name)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace ONLINE
