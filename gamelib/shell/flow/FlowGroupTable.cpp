/*
 * Turns a group's tables into linked states once per group name and hands each caller a wrapper
 * that starts in the shared group. States are made first, in row order, and transitions are added
 * afterwards, so a transition may name a state from any row, while an enclosing state must stand
 * in an earlier row. Names are resolved through a list that lives only during the build. A faulty
 * row is reported and then skipped or placed in the group itself, and the build goes on.
 */
#include "gamelib/shell/flow/FlowGroupTable.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/CFSMGroup.h"
#include "libs/genericlib/CFSMGroupMng.h"
#include "libs/genericlib/KDNarrowText.h"

namespace {

// Borrows both pointers: the name belongs to the table and the state to its owner in the graph.
struct SFlowBuilt {
  const char* name;
  CFSMState* state;
};

// Takes a length because a name may be one cell inside a comma list, with no terminator of its
// own. Comparing lengths as well keeps "Menu" from matching "MenuMain"; of two equal names, the
// earlier row wins.
CFSMState* FindFlowState(const std::vector<SFlowBuilt>& built, const char* name, size_t length) {
  for (const SFlowBuilt& entry : built)
    if (std::strlen(entry.name) == length && std::strncmp(entry.name, name, length) == 0) return entry.state;
  return nullptr;
}

void ApplyFlowDialog(CZDialog* dialog, const SKD_FlowDialog& settings) {
  if (settings.message.key) dialog->GetMessage()->SetId(settings.message.key, settings.message.index);
  if (settings.title.key) dialog->GetTitle()->SetId(settings.title.key, settings.title.index);
  for (int i = 0; i < CZDialog::kButtons; ++i) {
    // A button without a caption key keeps its text and its event, so an event given for it in the
    // row has no effect.
    if (!settings.buttons[i].key) continue;
    dialog->GetButtonText(i)->SetId(settings.buttons[i].key, settings.buttons[i].index);
    dialog->m_apszButtonEvent[i] = settings.events[i] ? settings.events[i] : CZDialog::GetDefaultButtonEvent(i);
  }
  // Flags only switch options on; an absent flag leaves whatever the dialog's class has set.
  if (settings.flags & SKD_FlowDialog::kSaveTitle) dialog->m_bSaveTitle = 1;
  if (settings.flags & SKD_FlowDialog::kWatchStorage) dialog->m_bWatchStorage = 1;
  if (settings.flags & SKD_FlowDialog::kNotifyOpened) dialog->m_bNotifyOpened = 1;
  if (settings.flags & SKD_FlowDialog::kTimeout) dialog->m_fTimeout = SKD_FlowDialog::kTimeoutSeconds;
  // Rows count buttons from 1 and the dialog from 0, so focus 2 becomes index 1, and 0 leaves the
  // dialog's own choice.
  if (settings.focus > 0) dialog->m_iDefaultButton = settings.focus - 1;
  if (settings.back > 0) dialog->m_iBackButton = settings.back - 1;
}

// The row's text, number and options, by the state's kind.
void ApplyFlowSettings(CFSMState* state, const SKD_FlowStateRow& row) {
  using K = CKD_GDController;
  // The first matching kind wins, derived classes included, and a state of no listed kind ignores
  // the row's text and number.
  if (auto* page = dynamic_cast<K::COpenPlyx*>(state)) {
    // Without a text the page keeps its own file name, and the row's number is not passed on
    // either; the open text below is stored even when null.
    if (row.text) page->SetFileName(row.text, row.arg);
    page->m_szOpenText = row.openText;
    if (row.options & kFlowInputOff) page->SetInputEnabled(false);
    if (auto* loading = dynamic_cast<CGDController::COpenPlyxLoading*>(state))
      if (row.options & kFlowRenderAll) loading->m_bRenderOnly = 0;
  } else if (auto* camera = dynamic_cast<K::CCameraAnimation*>(state)) {
    camera->SetAnimation(row.text);
  } else if (auto* library = dynamic_cast<K::CLibPreload*>(state)) {
    library->SetLibrary(row.text);
  } else if (auto* background = dynamic_cast<K::CBackground*>(state)) {
    if (row.text) background->SetMenuFile(row.text, static_cast<uint8_t>(row.arg));
    if (row.options & kFlow3DLayer) background->m_b3DLayer = 1;
    if (row.options & kFlowVideoOnce) {
      background->m_bVideoOnce = 1;
      background->m_bVideoOption = 1;
    }
  } else if (auto* scene = dynamic_cast<CGDController::CChangeScene*>(state)) {
    // Set in every case, so a row that gives no number selects scene 0.
    scene->m_iScene = row.arg;
  } else if (auto* antialias = dynamic_cast<CGDController::CManageAntialias*>(state)) {
    antialias->m_bWanted = static_cast<uint8_t>(row.arg);
  }
}

// Events match without regard to case.
bool IsFlowEvent(const char* a, const char* b) {
  // A missing event matches nothing, not even another missing one.
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop ends with the shorter text, so "PROCEED" against "PROCEED2" compares the terminator
  // with '2' and fails.
  return *a == *b;
}

// Compares whole cells and skips no blanks: "B" is found in "A,B,C" but not in "A, B".
bool ListsFlowSource(const char* from, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* cell = from; cell && *cell;) {
    const char* end = std::strchr(cell, ',');
    size_t cellLength = end ? static_cast<size_t>(end - cell) : std::strlen(cell);
    if (cellLength == length && std::strncmp(cell, name, length) == 0) return true;
    cell = end ? end + 1 : nullptr;
  }
  return false;
}

// A proceeding state whose every "PROCEED" transition is conditional may
// stay current with its event spent: it is marked for the retry.
void MarkFlowProceedRetry(CFSMState* state, const char* name, const SKD_FlowGroupTable& table) {
  auto* proceed = dynamic_cast<CKD_GDController::CProceed*>(state);
  if (!proceed) return;
  bool any = false;
  for (size_t i = 0; i < table.transitionCount; ++i) {
    const SKD_FlowTransitionRow& row = table.transitions[i];
    if (!IsFlowEvent(row.event, "PROCEED") || !ListsFlowSource(row.from, name)) continue;
    // One unconditional row is enough to leave the state unmarked, since that transition can
    // always be taken. A condition of either sort counts as conditional.
    if (!row.condition && !row.dataCondition) return;
    any = true;
  }
  // A state with no "PROCEED" row at all stays unmarked too.
  if (any) proceed->m_bRetryProceed = 1;
}

void AddFlowTransition(CFSMState* from, const SKD_FlowTransitionRow& row, CFSMState* target) {
  void* data = const_cast<void*>(row.data);
  // An exit such as ">DONE" forwards "DONE" and ignores the target state, which the caller leaves
  // null for such rows.
  if (row.target && row.target[0] == '>') {
    const char* exit = row.target + 1;
    // The condition with data takes precedence when a row has both, and the row's data is passed
    // on only with it.
    if (row.dataCondition)
      from->AddGroupExit(row.event, row.dataCondition, exit, data);
    else
      from->AddGroupExit(row.event, row.condition, exit);
    return;
  }
  if (row.dataCondition)
    from->AddTransition(row.event, row.dataCondition, target, data);
  else
    from->AddTransition(row.event, row.condition, target);
}

}  // namespace

CFSMGroup* BuildFlowGroup(CGDController* controller, const SKD_FlowGroupTable& table, CFSMGroup* wrapper) {
  if (!controller || !wrapper) {
    Shell::Report("BuildFlowGroup", "no wrapper for %s", table.name);
    // Matters when only the controller is missing: nobody else would own the wrapper then.
    // Deleting null does nothing.
    delete wrapper;
    return nullptr;
  }
  // Adopted before anything can fail, so the later null return leaves the wrapper with an owner.
  controller->AdoptState(wrapper);
  CFSMGroupMng& groups = controller->GetGroupMng();
  if (!groups.Exists(table.name)) {
    CFSMState* group = groups.CreateGroup(table.name, controller);
    if (!group) {
      Shell::Report("BuildFlowGroup", "the group %s cannot be registered", table.name);
      return nullptr;
    }
    std::vector<SFlowBuilt> built;
    for (size_t i = 0; i < table.stateCount; ++i) {
      const SKD_FlowStateRow& row = table.states[i];
      // A nested group's builder hands its wrapper to the controller itself.
      CFSMState* state = row.make ? row.make() : row.makeIn ? row.makeIn(controller) : nullptr;
      // A failed row never enters the list, so transitions that name it are reported and dropped
      // further down.
      if (!state) {
        Shell::Report("BuildFlowGroup", "no memory for state %s of %s", row.name, table.name);
        continue;
      }
      if (row.make) controller->AdoptState(state);
      state->SetName(row.name);
      if (auto* dialog = dynamic_cast<CZDialog*>(state)) ApplyFlowDialog(dialog, row.dialog);
      ApplyFlowSettings(state, row);
      // Runs after the table's settings, so it can override them.
      if (row.configure) row.configure(state);
      if (row.within && std::strcmp(row.within, kFlowMachine) == 0) {
        controller->AddState(state);
        // A floating state hangs on the controller instead of the group, but is still listed below
        // so that transitions can reach it.
        state->m_bFloating = true;
      } else {
        // Only rows already built are searched, so an enclosing state has to precede its
        // sub-states in the table.
        CFSMState* within = row.within ? FindFlowState(built, row.within, std::strlen(row.within)) : group;
        if (!within) {
          Shell::Report("BuildFlowGroup", "%s of %s sits in unknown %s", row.name, table.name, row.within);
          within = group;
        }
        within->AddState(state);
      }
      built.push_back({row.name, state});
    }
    for (size_t i = 0; i < table.transitionCount; ++i) {
      const SKD_FlowTransitionRow& row = table.transitions[i];
      CFSMState* target = nullptr;
      if (row.target && row.target[0] != '>') {
        target = FindFlowState(built, row.target, std::strlen(row.target));
        if (!target) {
          Shell::Report("BuildFlowGroup", "%s of %s has no state %s", row.event, table.name, row.target);
          // The row must be dropped here: passed on, the null target would mean a return to the
          // previous state.
          continue;
        }
      }
      // "A,B,C": the same transition on each.
      for (const char* from = row.from; from && *from;) {
        const char* end = std::strchr(from, ',');
        size_t length = end ? static_cast<size_t>(end - from) : std::strlen(from);
        // Each source is resolved by itself, so an unknown name in "A,B,C" costs only its own
        // transition.
        if (CFSMState* source = FindFlowState(built, from, length))
          AddFlowTransition(source, row, target);
        else
          Shell::Report("BuildFlowGroup", "%s of %s has no source %.*s", row.event, table.name,
                        static_cast<int>(length), from);
        from = end ? end + 1 : nullptr;
      }
    }
    // Works from the table's rows, so it also counts "PROCEED" rows that were dropped above.
    for (const SFlowBuilt& entry : built) MarkFlowProceedRetry(entry.state, entry.name, table);
    group->m_poInitialSubState = FindFlowState(built, table.initial, std::strlen(table.initial));
  }
  // Reached on first and later calls alike; looking the group up by name is what makes every
  // wrapper share it.
  wrapper->m_poInitialSubState = groups.GetGroup(table.name);
  return wrapper;
}
