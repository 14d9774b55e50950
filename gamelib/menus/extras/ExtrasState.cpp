/*
 * Keeps the extras screens' shared values in file-level variables, so they outlast the pages that
 * set and read them.
 */
#include "gamelib/menus/extras/ExtrasState.h"

namespace {
int32_t g_iExtrasMediaCategory = ExtrasState::kNone;
bool g_bExtrasChanged = false;
int32_t g_iExtrasLastEntry = -1;
}  // namespace

namespace ExtrasState {

int32_t GetMediaCategory() { return g_iExtrasMediaCategory; }
void SetMediaCategory(int32_t category) {
  // A value outside kNone to kCups is stored as kNone: both -1 and 8 become 0.
  g_iExtrasMediaCategory = category >= kNone && category <= kCups ? category : kNone;
}
bool HaveExtrasChanged() { return g_bExtrasChanged; }
void SetExtrasChanged(bool changed) { g_bExtrasChanged = changed; }
int32_t GetLastEntry() { return g_iExtrasLastEntry; }
void SetLastEntry(int32_t entry) { g_iExtrasLastEntry = entry; }

}  // namespace ExtrasState
