// States that record their hooks into one shared journal, and a machine
// driven the way the frame drives it: Update until it answers false.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/genericlib/CFSMGroup.h"
#include "libs/genericlib/CFSMMachine.h"

namespace fsmtest {

using Journal = std::vector<std::string>;

template <class Base>
class TRecorded : public Base {
 public:
  TRecorded(Journal* journal, const char* name) : m_poJournal(journal) { this->SetName(name); }

  void OnEnter() override {
    m_poJournal->push_back(std::string("enter ") + this->GetName());
    if (!m_strPostOnEnter.empty()) this->m_poMachine->SetEvent(m_strPostOnEnter.c_str(), 1, 0);
  }
  void OnExit() override {
    m_poJournal->push_back(std::string("exit ") + this->GetName());
    if (!m_strPostOnExit.empty()) this->m_poMachine->SetEvent(m_strPostOnExit.c_str(), 1, 0);
  }
  void OnTransition(const char* event, bool forwarded, CFSMState* target) override {
    m_poJournal->push_back(std::string("transition ") + this->GetName() + " " + event + (forwarded ? " fwd " : " ") +
                           (target ? target->GetName() : "-"));
  }

  std::string m_strPostOnEnter;
  std::string m_strPostOnExit;

 private:
  Journal* m_poJournal;
};

using State = TRecorded<CFSMState>;
using Group = TRecorded<CFSMGroup>;

// Runs Update until it answers false; the number of steps taken.
inline int RunFrame(CFSMMachine& machine) {
  int steps = 0;
  while (machine.Update(1.0f / 60) && steps < 1000) ++steps;
  return steps;
}

inline std::string Path(CFSMMachine& machine) {
  char text[256];
  machine.GetStatePath(text, sizeof text);
  return text;
}

}  // namespace fsmtest
