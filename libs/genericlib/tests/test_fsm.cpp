// The game-flow machine walking small graphs: the order and the steps of
// exits and entries, the pending-event rule, events raised from hooks,
// back, floating, forwarded and global transitions, and the named groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "FsmTestSupport.h"
#include "libs/genericlib/CVariant.h"
#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/ModulePools.h"

namespace {

using fsmtest::Group;
using fsmtest::Journal;
using fsmtest::Path;
using fsmtest::RunFrame;
using fsmtest::State;

// Drives a hierarchical state machine by hand and compares where it ends up, and the journal its
// states write, with the expected walk. An event set on tag 0 waits until Update picks a
// transition for it. Further updates then run the exits and entries one step at a time, and
// RunFrame carries them through. The fixture settles in A1 and empties the journal, so a fixture
// test sees only the hooks it caused itself. The tests outside the fixture build their own
// machines, to count groups, allocations, pool nodes and path characters.
bool Never(CFSMState*) { return false; }
bool Always(CFSMState*) { return true; }

// Two top states A (A1, A2) and B (B1), started in A1.
class FsmTest : public ::testing::Test {
 protected:
  // Init needs the whole tree and the initial state in place, so both come first. One frame then
  // walks in to A/A1, and clearing the journal drops the entries of that walk.
  void SetUp() override {
    machine.AddState(&A);
    machine.AddState(&B);
    A.AddState(&A1);
    A.AddState(&A2);
    B.AddState(&B1);
    // The only transition the fixture provides. Tests that count A1's records have to include it.
    A1.AddTransition("GO", nullptr, &B1);
    machine.m_poInitialState = &A1;
    machine.Init();
    RunFrame(machine);
    journal.clear();
  }

  // Declared before the states because they are given its address: members are built in this order
  // and destroyed in reverse, so the journal outlives them.
  Journal journal;
  CFSMMachine machine;
  State A{&journal, "A"}, A1{&journal, "A1"}, A2{&journal, "A2"};
  State B{&journal, "B"}, B1{&journal, "B1"};
};

// Going from A/A1 to B/B1 shares no parent, so both old states are left and both new ones entered.
// The journal size is sampled after each update, and a growth of more than 1 would mean two hooks
// ran in one step.
TEST_F(FsmTest, WalkExitsInnermostFirstAndEntersOutermostFirstOneHookPerUpdate) {
  ASSERT_EQ("A/A1", Path(machine));
  ASSERT_TRUE(machine.SetEvent("GO", 1, 0));
  std::vector<size_t> hooksPerUpdate;
  size_t before = journal.size();
  int updates = 0;
  // The limit of 100 ends a walk that never settles instead of hanging the test run.
  while (machine.Update(0.0f) && updates < 100) {
    ++updates;
    hooksPerUpdate.push_back(journal.size() - before);
    before = journal.size();
  }
  EXPECT_EQ((Journal{"transition A1 GO B1", "exit A1", "exit A", "enter B", "enter B1"}), journal);
  for (size_t n : hooksPerUpdate) EXPECT_LE(n, 1u);
  EXPECT_EQ("B/B1", Path(machine));
  EXPECT_EQ(&B1, machine.GetCurrentState(0));
}

// The transition itself is still journalled and the event is used up, but neither "exit A1" nor
// "enter A1" may appear.
TEST_F(FsmTest, TargetEqualToTheCurrentStateIsConsumedWithoutExitOrEntry) {
  A1.AddTransition("SELF", nullptr, &A1);
  machine.SetEvent("SELF", 1, 0);
  RunFrame(machine);
  EXPECT_EQ((Journal{"transition A1 SELF A1"}), journal);
  EXPECT_FALSE(machine.GetTag(0).HasEvent());
  EXPECT_EQ("A/A1", Path(machine));
}

// Smaller numbers are more urgent. PROCEED at 1 gives way to QGE at 0, but QGE at 0 refuses
// PROCEED at 1, and an equal number loses as well, so the first of two equals stays. With nothing
// pending, even priority 2 is accepted.
TEST_F(FsmTest, PendingEventIsReplacedOnlyByAStrictlyLowerPriorityNumber) {
  struct Case {
    const char* pending;
    int pendingPriority;
    const char* posted;
    int postedPriority;
    bool accepted;
    const char* held;
  } cases[] = {
      {"PROCEED", 1, "QGE", 0, true, "QGE"},
      {"QGE", 0, "PROCEED", 1, false, "QGE"},
      {"QGE", 0, "QGE", 0, false, "QGE"},
      {"PROCEED", 1, "OTHER", 1, false, "PROCEED"},
      {"PROCEED", 1, "OPTIONS", 2, false, "PROCEED"},
      {nullptr, 0, "OPTIONS", 2, true, "OPTIONS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posted);
    CKD_FSMTag& tag = machine.GetTag(0);
    // Each row must start without a pending event, or the one held from the row before would
    // decide the outcome.
    tag.ClearEvent();
    if (c.pending) {
      ASSERT_TRUE(machine.SetEvent(c.pending, c.pendingPriority, 0));
    }
    EXPECT_EQ(c.accepted, machine.SetEvent(c.posted, c.postedPriority, 0));
    EXPECT_STREQ(c.held, tag.GetEvent());
  }
}

// An event posted by the entry hook of the state the walk ends in is kept and taken in the same
// frame. CHAIN leads to S1, and three PROCEEDs then lead through S2 and S3 to S4, which posts
// nothing. The last Update answers false because nothing is left to do.
TEST_F(FsmTest, ChainOfStatesPostingProceedOnEntryCompletesInOneFrame) {
  State S1{&journal, "S1"}, S2{&journal, "S2"}, S3{&journal, "S3"}, S4{&journal, "S4"};
  for (State* s : {&S1, &S2, &S3, &S4}) machine.AddState(s);
  A1.AddTransition("CHAIN", nullptr, &S1);
  S1.AddTransition("PROCEED", nullptr, &S2);
  S2.AddTransition("PROCEED", nullptr, &S3);
  S3.AddTransition("PROCEED", nullptr, &S4);
  S1.m_strPostOnEnter = S2.m_strPostOnEnter = S3.m_strPostOnEnter = "PROCEED";
  machine.SetEvent("CHAIN", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("S4", Path(machine));
  EXPECT_FALSE(machine.Update(0.0f));
}

// B is entered only on the way to B1, so what its entry hook posts does not survive the arrival.
// Had LOST been kept, B's own record would have led on to A2 and the path would be A/A2.
TEST_F(FsmTest, EventRaisedOnEntryOfAStatePassedThroughIsLost) {
  B.m_strPostOnEnter = "LOST";
  B.AddTransition("LOST", nullptr, &A2);
  machine.SetEvent("GO", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("B/B1", Path(machine));
  EXPECT_FALSE(machine.GetTag(0).HasEvent());
}

// B1 has a record for LOST, so if the event posted while leaving A1 survived the walk, the machine
// would move on to A2. Staying in B/B1 shows that it was dropped, and the report tells the caller
// why.
TEST_F(FsmTest, EventRaisedOnExitIsReportedAndLost) {
  A1.m_strPostOnExit = "LOST";
  B1.AddTransition("LOST", nullptr, &A2);
  const unsigned reports = GenericLib::GetReportCount();
  machine.SetEvent("GO", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("B/B1", Path(machine));
  EXPECT_GT(GenericLib::GetReportCount(), reports);
  EXPECT_NE(std::string::npos, std::string(GenericLib::GetLastReport()).find("SetEvent during exit"));
}

// Reset forgets the current position without running exit hooks: the journal holds "enter A" and
// no exit of A1. A's initial sub-state A2 is set on purpose, to show that the walk stops at A.
TEST_F(FsmTest, ResetEntersDownToTheInitialStateButNotItsInitialSubState) {
  A.m_poInitialSubState = &A2;
  machine.m_poInitialState = &A;
  machine.Reset();
  int steps = RunFrame(machine);
  EXPECT_EQ((Journal{"enter A"}), journal);
  EXPECT_EQ(2, steps);  // enter A, then arrive
  EXPECT_EQ("A", Path(machine));
}

// An event that no record takes must not stay pending, since it would block later events of equal
// or higher number. The global state is also checked, as it must not stay hooked beneath A1 after
// the failed search.
TEST_F(FsmTest, EventWithoutTransitionIsDroppedAndUpdateAnswersFalse) {
  machine.SetEvent("NOWHERE", 1, 0);
  EXPECT_FALSE(machine.Update(0.0f));
  EXPECT_FALSE(machine.GetTag(0).HasEvent());
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(nullptr, machine.GetGlobalState()->m_poSuperState);
}

// OUT takes one update to find its target and a second to run C's exit hook. OnAfterExit waits for
// the third, so code in it runs when the exit step is already over.
TEST_F(FsmTest, AfterExitHookRunsAtTheStartOfTheNextStep) {
  struct AfterExit : State {
    using State::State;
    void OnAfterExit() override { ++calls; }
    int calls = 0;
  } C{&journal, "C"};
  machine.AddState(&C);
  A1.AddTransition("C", nullptr, &C);
  C.AddTransition("OUT", nullptr, &B);
  machine.SetEvent("C", 1, 0);
  RunFrame(machine);
  machine.SetEvent("OUT", 1, 0);
  EXPECT_TRUE(machine.Update(0.0f));  // target found
  EXPECT_TRUE(machine.Update(0.0f));  // exit C
  EXPECT_EQ(0, C.calls);
  EXPECT_TRUE(machine.Update(0.0f));  // hook, then on
  EXPECT_EQ(1, C.calls);
}

// The data pointer given to AddTransition arrives here unchanged, so the record must be registered
// with a std::string that outlives it.
bool DataCondition(CFSMState*, const char* event, void* data) {
  *static_cast<std::string*>(data) = event;
  return true;
}

// Records are tried in the order they were added, and the first whose name matches and whose
// condition holds wins. GO fails on Never and goes on to "go", giving Y. LATE has a record of its
// own, but the empty name comes earlier and answers Z.
TEST_F(FsmTest, RecordMatching) {
  State X{&journal, "X"}, Y{&journal, "Y"}, Z{&journal, "Z"};
  std::string seen;
  State s{&journal, "s"};
  s.AddTransition("GO", Never, &X);       // condition fails: next record
  s.AddTransition("go", Always, &Y);      // names match without regard to case
  s.AddTransition("DATA", DataCondition, &Z, &seen);
  s.AddTransition("", nullptr, &Z);       // any other event
  s.AddTransition("LATE", nullptr, &X);   // shadowed by the empty name above
  struct Case {
    const char* event;
    CFSMState* target;
  } cases[] = {{"GO", &Y}, {"Go", &Y}, {"DATA", &Z}, {"ELSE", &Z}, {"LATE", &Z}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(c.target, s.Resolve(c.event));
  }
  // ELSE and LATE were resolved after DATA, so the string still reading "DATA" shows that a
  // condition is not asked when its record's name does not match.
  EXPECT_EQ("DATA", seen);
}

// What a condition saw each time it was asked: true for a look-up.
bool NoteLookUp(CFSMState*, const char*, void* data) {
  // The flag belongs to the class and not to one state, so it tells something only while the
  // condition is being called. It lets a condition with side effects hold them back during a
  // look-up.
  static_cast<std::vector<bool>*>(data)->push_back(CFSMState::IsLookingUp());
  return true;
}

// DONE on G1 holds only the name G_EXIT, and the group G above holds the record with the real
// target B1. A look-up must follow that name just as the machine does, yet leave the machine where
// it is.
TEST_F(FsmTest, ALookUpFindsTheRecordTheMachineTakesAndTellsConditionsItOnlyAsks) {
  Group G{&journal, "G"};
  State G1{&journal, "G1"};
  machine.AddState(&G);
  G.AddState(&G1);
  std::vector<bool> asked;
  A1.AddTransition("INTO", nullptr, &G1);
  G1.AddTransition("DONE", nullptr, "G_EXIT");
  G.AddTransition("G_EXIT", NoteLookUp, &B1, &asked);
  machine.SetEvent("INTO", 1, 0);
  RunFrame(machine);

  const SKD_FSMTransition* judged = G1.LookUpTransitionRecord("DONE");
  ASSERT_NE(nullptr, judged);
  EXPECT_EQ(&B1, judged->m_poTarget) << "the forward is followed to the group's record";
  EXPECT_EQ(nullptr, G1.LookUpTransitionRecord("NOTHING"));
  // The flag must be down again after a look-up, including one that found nothing, or the next
  // real transition would look like a mere question to its conditions.
  EXPECT_FALSE(CFSMState::IsLookingUp());
  machine.SetEvent("DONE", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("B/B1", Path(machine));
  EXPECT_EQ((std::vector<bool>{true, false}), asked) << "asked once as a look-up, once when taken";
}

// The last argument asks for replacement: the fixture's GO to B1 goes before the new GO to X is
// added. Without it there would be two records, and the older one would still win.
TEST_F(FsmTest, ReplaceRemovesRecordsOfExactlyThatName) {
  State X{&journal, "X"};
  A1.AddTransition("GO", nullptr, &X, true);
  EXPECT_EQ(1u, A1.GetTransitionCount());
  EXPECT_EQ(&X, A1.Resolve("GO"));
}

TEST_F(FsmTest, BackTransitionReturnsToTheStateEnteredFrom) {
  // A null target means going back to where the state was entered from. The cast is needed because
  // the third argument may also be a name, so a bare nullptr would not say which is meant.
  B1.AddTransition("BACK", nullptr, static_cast<CFSMState*>(nullptr));
  machine.SetEvent("GO", 1, 0);
  RunFrame(machine);
  // The previous state is the one the walk started from, not B, which was merely passed on the way
  // in.
  EXPECT_EQ(&A1, B1.m_poPreviousState);
  machine.SetEvent("BACK", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("A/A1", Path(machine));
}

// F has no fixed parent. While open it hangs beneath A1, so A1 is not exited, and going back exits
// F alone without entering A1 again.
TEST_F(FsmTest, FloatingStateOpensBeneathItsOriginAndLosesItOnExit) {
  State F{&journal, "F"};
  F.m_bFloating = true;
  // F is never added to a parent, so it has to be told its machine directly.
  F.SetMachine(&machine);
  A1.AddTransition("OPEN", nullptr, &F);
  F.AddTransition("BACK", nullptr, static_cast<CFSMState*>(nullptr));
  machine.SetEvent("OPEN", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("A/A1/F", Path(machine));
  EXPECT_EQ(&A1, F.m_poSuperState);
  machine.SetEvent("BACK", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("A/A1", Path(machine));
  EXPECT_EQ(nullptr, F.m_poSuperState);
  EXPECT_EQ((Journal{"transition A1 OPEN F", "enter F", "transition F BACK A1", "exit F"}), journal);
}

// The search for G_EXIT starts above G11 and passes G1, which is a plain state, before it finds
// the record in G. The journal names G11 as the source, since that is where DONE was taken.
TEST_F(FsmTest, ForwardedNameClimbsToTheNearestGroup) {
  Group G{&journal, "G"};
  State G1{&journal, "G1"}, G11{&journal, "G11"};
  machine.AddState(&G);
  G.AddState(&G1);
  G1.AddState(&G11);
  A1.AddTransition("INTO", nullptr, &G11);
  G11.AddTransition("DONE", nullptr, "G_EXIT");
  G.AddTransition("G_EXIT", nullptr, &B1);
  machine.SetEvent("INTO", 1, 0);
  RunFrame(machine);
  journal.clear();
  machine.SetEvent("DONE", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("B/B1", Path(machine));
  EXPECT_EQ("transition G11 DONE fwd B1", journal.front());

  // Without a group above, a forwarded name leads nowhere.
  B1.AddTransition("DONE", nullptr, "G_EXIT");
  // B1 has only B above it and B is no group, so the forward finds no target. The event then
  // counts as not taken, and Update answers false.
  machine.SetEvent("DONE", 1, 0);
  EXPECT_FALSE(machine.Update(0.0f));
  EXPECT_EQ("B/B1", Path(machine));
}

// For the event, the whole Global state is hung beneath the current one, which gives
// A/A1/Global/Quit. Leaving Quit for A1 therefore exits only Quit and does not enter A1 a second
// time.
TEST_F(FsmTest, GlobalTransitionOpensBeneathTheCurrentStateWithoutLeavingIt) {
  State Q{&journal, "Quit"};
  Q.m_bFloating = true;
  machine.AddGlobalState(&Q);
  // A2 is not beneath the global state, so it is refused as the target of a global transition.
  EXPECT_FALSE(machine.AddGlobalTransition("NOTGLOBAL", nullptr, &A2));
  ASSERT_TRUE(machine.AddGlobalTransition("QGE", nullptr, &Q));
  Q.AddTransition("NO", nullptr, &A1);
  machine.SetEvent("QGE", 0, 0);
  RunFrame(machine);
  EXPECT_EQ("A/A1/Global/Quit", Path(machine));
  EXPECT_EQ((Journal{"enter Quit"}), journal);  // nothing exited
  journal.clear();
  machine.SetEvent("NO", 1, 0);
  RunFrame(machine);
  EXPECT_EQ("A/A1", Path(machine));
  EXPECT_EQ((Journal{"transition Quit NO A1", "exit Quit"}), journal);
  // Both links have to be undone on leaving: Global from A1, and Quit from its parent, as Quit is
  // floating. A link left behind would keep them attached to a state the machine may since have
  // left.
  EXPECT_EQ(nullptr, machine.GetGlobalState()->m_poSuperState);
  EXPECT_EQ(nullptr, Q.m_poSuperState);
}

// The global QGE already handles the event, so adding the group exit is refused and answers false.
// The comparison ignores case, as "qge" shows.
TEST_F(FsmTest, GroupExitIsLeftOutWhenTheGlobalTransitionsTakeTheEvent) {
  State Q{&journal, "Quit"};
  machine.AddGlobalState(&Q);
  machine.AddGlobalTransition("QGE", nullptr, &Q);
  EXPECT_FALSE(A1.AddGroupExit("qge", nullptr, "EXIT"));
  EXPECT_TRUE(A1.AddGroupExit("BACKOUT", nullptr, "EXIT"));
  EXPECT_EQ(2u, A1.GetTransitionCount());  // GO and BACKOUT
}

TEST_F(FsmTest, EventNamesUpTo31CharactersFitLongerOnesAreRefusedWhole) {
  A1.AddTransition("LOGGED_IN_SILVER", nullptr, &B1);
  ASSERT_TRUE(machine.SetEvent("LOGGED_IN_SILVER", 1, 0));
  RunFrame(machine);
  EXPECT_EQ("B/B1", Path(machine));

  const std::string longest(31, 'E');
  const std::string tooLong(32, 'E');
  EXPECT_TRUE(machine.SetEvent(longest.c_str(), 2, 0));
  const unsigned reports = GenericLib::GetReportCount();
  // The long name comes with priority 1 against the pending 2, so it would win on priority. Its
  // refusal is due to its length alone, and the pending event must remain untouched.
  EXPECT_FALSE(machine.SetEvent(tooLong.c_str(), 1, 0));
  EXPECT_EQ(reports + 1, GenericLib::GetReportCount());
  EXPECT_EQ(longest, machine.GetTag(0).GetEvent());
}

// Only tag 0 can be used. Setting an event and asking for the current state each make one report,
// hence two for every number tried, including the negative one.
TEST_F(FsmTest, TagsOtherThanTheFirstAreRefused) {
  for (int tag : {1, 4, 5, -1}) {
    SCOPED_TRACE(tag);
    const unsigned reports = GenericLib::GetReportCount();
    EXPECT_FALSE(machine.SetEvent("GO", 1, tag));
    EXPECT_EQ(nullptr, machine.GetCurrentState(tag));
    EXPECT_EQ(reports + 2, GenericLib::GetReportCount());
  }
}

// Parameters form a chain: event name, priority, then an optional tag. Numbers may arrive as
// doubles, and the command name matches in any case.
TEST_F(FsmTest, SetEventCommand) {
  CVariant name, priority, tag;
  name.SetText("GO");
  priority.SetDouble(1.0);
  tag.SetInt(0);
  name.m_poNextParam = &priority;
  EXPECT_EQ(1, machine.ExecuteCommand("setevent", 2, &name, nullptr));
  EXPECT_STREQ("GO", machine.GetTag(0).GetEvent());
  // The second command posts at priority 1 again, and an equal priority would be refused while the
  // first event is pending.
  machine.GetTag(0).ClearEvent();
  priority.m_poNextParam = &tag;
  EXPECT_EQ(1, machine.ExecuteCommand("SetEvent", 3, &name, nullptr));
  EXPECT_EQ(1, machine.GetTag(0).GetPriority());
  // The chain still links all three variants, so it is the count passed in that makes this call
  // fail.
  EXPECT_EQ(0, machine.ExecuteCommand("SetEvent", 1, &name, nullptr));
  EXPECT_EQ(0, machine.ExecuteCommand("Release", 1, &name, nullptr));
}

// Names hold at most 23 characters and are compared without regard to case. The table takes 45
// groups: the first one plus Grp1 to Grp44.
TEST(FsmGroups, CreateGroupTable) {
  CFSMMachine machine;
  CFSMGroupMng& groups = machine.GetGroupMng();
  const std::string longest(23, 'g');
  // The refused name must not use up an entry, which the count of 1 further down confirms.
  EXPECT_EQ(nullptr, groups.CreateGroup(std::string(24, 'g').c_str(), &machine));
  CFSMState* first = groups.CreateGroup(longest.c_str(), &machine);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->m_bFloating);
  EXPECT_EQ(&machine, first->m_poMachine);
  // Asking again for a known name hands back the same state, so callers may ask for a group
  // without checking whether it exists.
  EXPECT_EQ(first, groups.CreateGroup(std::string(23, 'G').c_str(), &machine));  // existing: no second entry
  EXPECT_EQ(1u, groups.GetCount());
  for (int i = 1; i < 45; ++i) {
    const std::string name = "Grp" + std::to_string(i);
    ASSERT_NE(nullptr, groups.CreateGroup(name.c_str(), first)) << name;
  }
  // The table is full here, so a new name is refused, and Exists must not find it afterwards.
  EXPECT_EQ(nullptr, groups.CreateGroup("OneTooMany", &machine));
  EXPECT_TRUE(groups.Exists("GRP44"));
  EXPECT_EQ(groups.GetGroup("grp7"), groups.GetGroup("GRP7"));
  EXPECT_EQ(first, groups.GetGroup("GRP7")->m_poSuperState);
  EXPECT_FALSE(groups.Exists("OneTooMany"));
  EXPECT_EQ(nullptr, groups.GetGroup(nullptr));
}

// A graph built from the engine allocator, walked, then destroyed: the walk
// allocates nothing and the destruction gives every block back.
TEST(FsmMemory, WalksAllocateNothingAndTheGraphGivesEverythingBack) {
  // Opened before the graph is built and read after the inner block has ended, so that all blocks
  // of the graph fall within the count.
  gltest::ScopedCounting scope;
  {
    Journal journal;
    CFSMMachine* machine = GenericLib::EngineNew<CFSMMachine>();
    ASSERT_NE(nullptr, machine);
    State* top = GenericLib::EngineNew<State>(&journal, "Top");
    State* leaf = GenericLib::EngineNew<State>(&journal, "Leaf");
    machine->AddState(top);
    top->AddState(leaf);
    CFSMState* group = machine->GetGroupMng().CreateGroup("Options", machine);
    ASSERT_NE(nullptr, group);
    leaf->AddTransition("OPTIONS", nullptr, group);
    group->AddTransition("BACK", nullptr, static_cast<CFSMState*>(nullptr));
    machine->m_poInitialState = leaf;
    machine->Init();
    // Room is set aside before the count is taken, so writing the journal need not grow it during
    // the walks.
    journal.reserve(64);

    const int callsBefore = scope.counter.calls;
    RunFrame(*machine);
    for (int i = 0; i < 3; ++i) {
      machine->SetEvent("OPTIONS", 2, 0);
      RunFrame(*machine);
      EXPECT_EQ("Top/Leaf/Options", Path(*machine));
      machine->SetEvent("BACK", 1, 0);
      // BACK is pending at the same priority, so this event is refused and the walk still goes
      // back to Leaf.
      machine->SetEvent("NOWHERE", 1, 0);
      RunFrame(*machine);
      EXPECT_EQ("Top/Leaf", Path(*machine));
    }
    EXPECT_EQ(callsBefore, scope.counter.calls);

    // The leaf goes before its parent, and the machine last. The Options group is not destroyed
    // here: the machine made it and has to give it back itself.
    GenericLib::EngineDestroy(leaf);
    GenericLib::EngineDestroy(top);
    GenericLib::EngineDestroy(machine);
  }
  EXPECT_EQ(0, scope.counter.live);
}

}  // namespace

namespace {

// The graph's lists come only from the fixed pools: when one is full the
// transition or the child is left out, reported, and the rest goes on.
TEST(FsmPools, FullPoolsLeaveTransitionsAndChildrenUnadded) {
  // Both pools are shared by the whole program, so the counts come out right only if no earlier
  // test still holds nodes or lists.
  SKD_ListPool<SKD_FSMTransition>* transitions = GenericLib::GetTransitionPool();
  SKD_ListPool<CFSMState*>* states = GenericLib::GetStateListPool();
  ASSERT_EQ(GenericLib::kTransitionNodes, transitions->FreeNodeCount());
  ASSERT_EQ(0u, states->m_uListsInUse);
  {
    CFSMMachine machine;  // its own child list holds the global pseudo-state
    CFSMState target;
    std::vector<CFSMState> parents(GenericLib::kStateLists);
    std::vector<CFSMState> children(GenericLib::kStateLists);
    // All the nodes go to one state, so the transition refused next fails for want of a node.
    for (uint32_t i = 0; i < GenericLib::kTransitionNodes; ++i)
      ASSERT_TRUE(parents[0].AddTransition("E", nullptr, &target));
    unsigned reports = GenericLib::GetReportCount();
    EXPECT_FALSE(parents[1].AddTransition("E", nullptr, &target));
    EXPECT_EQ(reports + 1, GenericLib::GetReportCount());

    // One list already belongs to the machine, so only kStateLists - 1 parents can get one. The
    // last parent finds the pool empty.
    for (uint32_t i = 0; i + 1 < GenericLib::kStateLists; ++i) parents[i].AddState(&children[i]);
    reports = GenericLib::GetReportCount();
    parents.back().AddState(&children.back());
    EXPECT_EQ(reports + 1, GenericLib::GetReportCount());
    // A child that could not be listed must not point to its parent either, or the two ends of the
    // link would disagree.
    EXPECT_EQ(nullptr, children.back().m_poSuperState);
    EXPECT_EQ(&parents[0], children[0].m_poSuperState);
  }
  EXPECT_EQ(GenericLib::kTransitionNodes, transitions->FreeNodeCount());
  EXPECT_EQ(0u, states->m_uListsInUse);
}

// The capacity includes the terminator: 8 leaves room for 7 characters, so "Menus/Options" becomes
// "Menus/O". The result is the length written, not the length the full path would have.
TEST(FsmPath, CutToItsCapacity) {
  Journal journal;
  CFSMMachine machine;
  State top{&journal, "Menus"}, leaf{&journal, "Options"};
  machine.AddState(&top);
  top.AddState(&leaf);
  machine.m_poInitialState = &leaf;
  machine.Init();
  char path[8];
  // Init does not enter a state by itself. Until the first frame has run, the path is empty.
  EXPECT_EQ(0u, machine.GetStatePath(path, sizeof path));
  EXPECT_STREQ("", path);
  RunFrame(machine);
  EXPECT_EQ(7u, machine.GetStatePath(path, sizeof path));
  EXPECT_STREQ("Menus/O", path);
}

}  // namespace
