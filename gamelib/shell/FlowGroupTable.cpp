/*
 * Turns a table of states and transitions into a group held by the controller's group manager, and
 * makes that group the initial substate of the wrapper passed in. The group is built only if its
 * name is not registered yet, so later wrappers for the same table share it. States are made
 * first, then transitions are resolved by name among them, and the initial state is set last. A
 * row that cannot be resolved is reported without stopping the build.
 */
#include "gamelib/shell/FlowGroupTable.h"

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/shell/CGDController.h"
#include "gamelib/shell/CZDialog.h"
#include "gamelib/shell/ShellReport.h"
#include "libs/genericlib/CFSMGroup.h"
#include "libs/genericlib/CFSMGroupMng.h"
#include "libs/genericlib/KDNarrowText.h"

namespace {

struct SFlowBuilt {
  const char* name;
  CFSMState* state;
};

// The length is compared too, because the name may be a piece of a comma list with no terminator
// of its own. With duplicate names the earliest row wins.
CFSMState* FindFlowState(const std::vector<SFlowBuilt>& built, const char* name, size_t length) {
  for (const SFlowBuilt& entry : built)
    if (std::strlen(entry.name) == length && std::strncmp(entry.name, name, length) == 0) return entry.state;
  return nullptr;
}

void ApplyFlowDialog(CZDialog* dialog, const SKD_FlowDialog& settings) {
  if (settings.message.key) dialog->GetMessage()->SetId(settings.message.key, settings.message.index);
  if (settings.title.key) dialog->GetTitle()->SetId(settings.title.key, settings.title.index);
  for (int i = 0; i < 3; ++i) {
    // A button without a key keeps both its text and its event.
    if (!settings.buttons[i].key) continue;
    dialog->GetButtonText(i)->SetId(settings.buttons[i].key, settings.buttons[i].index);
    dialog->m_apszButtonEvent[i] = CZDialog::GetDefaultButtonEvent(i);
  }
  if (settings.flags & SKD_FlowDialog::kSaveTitle) dialog->m_bSaveTitle = 1;
  if (settings.flags & SKD_FlowDialog::kWatchStorage) dialog->m_bWatchStorage = 1;
  if (settings.flags & SKD_FlowDialog::kNotifyOpened) dialog->m_bNotifyOpened = 1;
  if (settings.flags & SKD_FlowDialog::kTimeout) dialog->m_fTimeout = SKD_FlowDialog::kTimeoutSeconds;
  // The row counts buttons from 1 so that 0 can mean no choice: a focus of 2 selects button index
  // 1.
  if (settings.focus > 0) dialog->m_iDefaultButton = settings.focus - 1;
}

void AddFlowTransition(CFSMState* from, const SKD_FlowTransitionRow& row, CFSMState* target) {
  void* data = const_cast<char*>(row.data);
  // A leading '>' names an exit of the group instead of a state: ">BACK" passes "BACK" to
  // AddGroupExit, and the target argument is not used. The row's data goes along only with a
  // dataCondition.
  if (row.target && row.target[0] == '>') {
    const char* exit = row.target + 1;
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
    delete wrapper;
    return nullptr;
  }
  // Adopted before the group is created, so the wrapper has an owner even if that fails. A caller
  // must not delete it after a null result.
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
      if (!state) {
        Shell::Report("BuildFlowGroup", "no memory for state %s of %s", row.name, table.name);
        continue;
      }
      if (row.make) controller->AdoptState(state);
      state->SetName(row.name);
      if (auto* dialog = dynamic_cast<CZDialog*>(state)) ApplyFlowDialog(dialog, row.dialog);
      // Runs after the dialog settings, so it can override them.
      if (row.configure) row.configure(state);
      // Parents are searched among the states built so far, so a containing state needs an earlier
      // row than those inside it.
      CFSMState* within = row.within ? FindFlowState(built, row.within, std::strlen(row.within)) : group;
      if (!within) {
        Shell::Report("BuildFlowGroup", "%s of %s sits in unknown %s", row.name, table.name, row.within);
        within = group;
      }
      within->AddState(state);
      built.push_back({row.name, state});
    }
    for (size_t i = 0; i < table.transitionCount; ++i) {
      const SKD_FlowTransitionRow& row = table.transitions[i];
      CFSMState* target = nullptr;
      if (row.target && row.target[0] != '>') {
        target = FindFlowState(built, row.target, std::strlen(row.target));
        if (!target) {
          Shell::Report("BuildFlowGroup", "%s of %s has no state %s", row.event, table.name, row.target);
          continue;
        }
      }
      // "A,B,C": the same transition on each.
      for (const char* from = row.from; from && *from;) {
        // Names are cut at the comma only, so a space after it would count as part of the next
        // name.
        const char* end = std::strchr(from, ',');
        size_t length = end ? static_cast<size_t>(end - from) : std::strlen(from);
        if (CFSMState* source = FindFlowState(built, from, length))
          AddFlowTransition(source, row, target);
        else
          Shell::Report("BuildFlowGroup", "%s of %s has no source %.*s", row.event, table.name,
                        static_cast<int>(length), from);
        // The last name has no comma after it, which sets the pointer to null and ends the loop.
        from = end ? end + 1 : nullptr;
      }
    }
    group->m_poInitialSubState = FindFlowState(built, table.initial, std::strlen(table.initial));
  }
  wrapper->m_poInitialSubState = groups.GetGroup(table.name);
  return wrapper;
}
