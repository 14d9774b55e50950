// Dialog states and their page: which model a dialog picks, what each kind
// of dialog fills in, and the page's life on a fake movie from the opening
// to the end of the movie.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/DialogFakes.h"

namespace {

using flowtest::DialogTextOf;
using flowtest::FakeDialogObject;

// Column 0 is the default, so a text made here reads back as "M#0" when DialogTextOf spells it out
// as key, "#" and column.
CKD_ZTextEntry Id(const char* key, uint16_t index = 0) {
  CKD_ZTextEntry entry;
  entry.SetId(key, index);
  return entry;
}

// A text whose length the test sets directly: the model cases compare a run of 25 or 70 letters
// with message widths such as 20, 40 and 60.
CKD_ZTextEntry Literal(size_t length) {
  std::u16string text(length, u'x');
  CKD_ZTextEntry entry;
  entry.SetString(text.c_str(), true);
  return entry;
}

// Runs one dialog state on a real controller with a fake movie behind it. Tests that go through
// several cases call TearDown and SetUp themselves, so each case starts on a fresh machine; models
// added before such a reset stay available after it.
class Dialogs : public flowtest::DialogEnv {
 protected:
  void SetUp() override {
    flowtest::DialogEnv::SetUp();
    // Takes the controller, so it has to follow the base SetUp and be made anew whenever a test
    // resets the machine.
    behaviour = std::make_unique<CKD_ZFSMTransitionBehaviour>(controller);
  }
  // The dialog as the initial state, inside an enclosing page state.
  void Open(CZDialog* dialog) {
    // States, transitions and the initial state are all in place before Init, and Run then enters
    // the dialog. Models and dialog fields must be set before this call, because the entry picks
    // the model and opens the page.
    dialog->SetName("Dialog");
    // A test that needs the page state earlier, as the target of a button, makes it itself and
    // Open then uses that one.
    if (!page) page = Own(new PageState);
    page->SetName("Page");
    controller->AddState(page);
    page->AddState(dialog);
    // Two ways round with no condition attached: LEAVE takes the dialog out to its page, AGAIN
    // brings the page back into the dialog.
    page->AddTransition("AGAIN", static_cast<FSMCondition>(nullptr), dialog);
    dialog->AddTransition("LEAVE", static_cast<FSMCondition>(nullptr), page);
    controller->m_poInitialState = dialog;
    controller->Init();
    Run();
  }
  // Hands the presses waiting in the fake movie to the page and returns the events they turned
  // into. A press on BTN_2 comes back as "QUIT_NOW" if that is the button's event; a press the
  // page refuses gives an empty list.
  std::vector<std::string> Deliver() { return dialogs.Movie()->Deliver(dialogs.Page(), behaviour.get()); }
  // A dialog that tells the flow when its opening is done ("SAVING"), on
  // a fresh machine; its page.
  CVOS_ZVDialog* OpenNotifying(CZDialog* dialog) {
    // The reset lets a test call this once per label in a loop. The caller passes a dialog nobody
    // owns yet, and Own takes it after the reset, so the tear-down of the old fixture can't
    // release it.
    TearDown();
    SetUp();
    dialog->GetMessage()->SetId("SAVING", 0);
    dialog->m_bNotifyOpened = 1;
    Open(Own(dialog));
    return dialogs.Page();
  }
  // Plays the opening of a dialog with buttons.
  void PlayOpening() {
    // The update between the two labels is part of the sequence: it lets the movie play on from
    // the first label towards the second. Its step of 0 seconds adds nothing to a dialog's
    // time-out. Afterwards the page is open and its buttons work.
    dialogs.Page()->OnFrameLabel("FRM_OPENED1");
    dialogs.Page()->Update(0.0f);
    dialogs.Page()->OnFrameLabel("FRM_OPENED2");
  }

  // An enclosing page state that records what it is told.
  class PageState : public CFSMState {
   public:
    // The dialog reports to its enclosing state through this call, so the list shows which events
    // were passed up and in what order.
    void NotifyEvent(const char* event) override { notified.push_back(event); }
    std::vector<std::string> notified;
  };
  void TearDown() override {
    // Open makes a page state when this is null. A pointer kept from the last machine would be
    // added to the next one after its object had gone.
    page = nullptr;
    flowtest::DialogEnv::TearDown();
  }
  // Made by Open (the machine owns its place, the fixture the object).
  PageState* page = nullptr;
  // What Deliver passes the page's events through; it belongs to the controller of the current
  // SetUp.
  std::unique_ptr<CKD_ZFSMTransitionBehaviour> behaviour;
};

// Kind, button count and message width rule models out, and the narrowest message box among the
// rest wins. The title has less say: if it fits nowhere, a model is still chosen.
TEST_F(Dialogs, TheSmallestModelThatHoldsTheTextsAndButtonsWins) {
  //                 name      buttons message width  title width  kind
  dialogs.AddModel("big", 3, 40);
  dialogs.AddModel("small", 2, 20);
  dialogs.AddModel("tiny", 1, 10);
  dialogs.AddModel("kindone", 2, 15, 100, 1);
  dialogs.AddModel("last", 3, 60, 4);
  // With one button and a short message, "big", "small", "tiny" and "last" all qualify and "tiny"
  // (10) wins. Two buttons leave "small" (20). A message of 25 leaves "big" (40) and "last" (60),
  // so "big" wins. A message of 70 exceeds them all and gives -1.
  struct {
    const char* name;
    CKD_ZTextEntry title, message;
    // The expected value is the model's place in the order of the AddModel calls, counted from 0;
    // -1 means that no model was found.
    int buttons, kind, expected;
  } cases[] = {
      {"short message, one button", {}, Id("M"), 1, 0, 2},
      {"two buttons rule the tiny one out", {}, Id("M"), 2, 0, 1},
      {"a longer message needs a bigger box", {}, Literal(25), 1, 0, 0},
      {"only models of the kind", {}, Id("M"), 1, 1, 3},
      {"a title no box holds still opens on the last model", Literal(110), Id("M"), 1, 0, 4},
      {"a message no box holds has no model", {}, Literal(70), 1, 0, -1},
      {"more buttons than any model", {}, Id("M"), 4, 0, -1},
      {"an empty message fits", {}, {}, 1, 0, 2},
  };
  for (const auto& c : cases) {
    // The middle text stays empty in every case, so the title and the message alone decide.
    EXPECT_EQ(ChooseDialogModel(c.title, CKD_ZTextEntry(), c.message, c.buttons, c.kind), c.expected) << c.name;
    // Checked after each case, the ones that end in -1 included: a search that finds nothing has
    // to give its fonts back as well.
    EXPECT_EQ(dialogs.fontsHeld, 0) << c.name << ": every font taken is released";
  }
}

// The texts are filled in when the state is entered, and a text the graph has set stays. Expected
// texts are written as key, "#" and column; a composed message is its parts in a row, here a text,
// a space, the number 0 and the closing text.
TEST_F(Dialogs, EachKindFillsWhatTheGraphLeftEmpty) {
  dialogs.AddModel("std", 3, 200);
  // An empty title or message means that the text is off on the page. The captions list just the
  // buttons that have one, in button order, and a default button of -1 means that none is named.
  struct SCase {
    const char* name;
    std::function<CZDialog*()> make;
    std::function<void(flowtest::FlowDatabase&, CVOS_SavingSupport&)> setup;
    std::string title, message;
    std::vector<std::string> captions;
    int defaultButton;
  };
  const std::vector<SCase> cases = {
      {"Ok", [] { return new CZDialogOk; }, nullptr, "", "PRESS_OK_TO#0", {"OK#0"}, -1},
      {"Ok keeps the graph's message",
       [] {
         // The dialog's own PRESS_OK_TO must give way to this message, while the OK caption is
         // still filled in.
         auto* d = new CZDialogOk;
         d->GetMessage()->SetId("SAVE_DONE", 2);
         return d;
       },
       nullptr,
       "",
       "SAVE_DONE#2",
       {"OK#0"},
       -1},
      {"YesNo", [] { return new CZDialogYesNo; }, nullptr, "", "", {"YES#0", "NO#0"}, -1},
      {"NoYes focuses NO", [] { return new CZDialogNoYes; }, nullptr, "", "", {"YES#0", "NO#0"}, 1},
      {"YesNoCancel", [] { return new CZDialogYesNoCancel; }, nullptr, "", "", {"YES#0", "NO#0", "CANCEL#0"}, -1},
      {"Pause", [] { return new CZDialogPause; }, nullptr, "PAUSE#0", "", {}, -1},
      {"ReplayPause",
       [] { return new CZReplayPause; },
       nullptr,
       "PAUSE#1",
       "",
       {"RESUME_RACE#1", "BACK_TO_RESULTS#0"},
       -1},
      {"ReplayPause keeps a caption the graph set",
       [] {
         // Only button 0 is set, so the case shows that captions are filled in button by button:
         // CONTINUE stays and button 1 still gets BACK_TO_RESULTS.
         auto* d = new CZReplayPause;
         d->GetButtonText(0)->SetId("CONTINUE", 3);
         d->m_apszButtonEvent[0] = CZDialog::GetDefaultButtonEvent(0);
         return d;
       },
       nullptr,
       "PAUSE#1",
       "",
       {"CONTINUE#3", "BACK_TO_RESULTS#0"},
       -1},
      {"Vibration", [] { return new CZDialogVibration; }, nullptr, "CONTROLLER_OP#2", "", {}, -1},
      {"ConfirmRestart", [] { return new CZDialogConfirmRestartGame; }, nullptr, "", "WARNING_EXITRACE#0", {}, -1},
      {"ConfirmExit in time attack with a device",
       [] { return new CZDialogConfirmExitGame; },
       [](flowtest::FlowDatabase& db, CVOS_SavingSupport&) { db.mode = 2; },
       "",
       "WARNING_EXITRACE#1",
       {},
       -1},
      {"ConfirmExit in a weekend practice",
       [] { return new CZDialogConfirmExitGame; },
       [](flowtest::FlowDatabase& db, CVOS_SavingSupport&) {
         // Mode 3 alone doesn't settle the warning. The session does: 9 gives column 2, and 10 in
         // the next case gives column 0.
         db.mode = 3;
         db.session = 9;
       },
       "",
       "WARNING_EXITRACE#2",
       {},
       -1},
      {"ConfirmExit in a weekend race",
       [] { return new CZDialogConfirmExitGame; },
       [](flowtest::FlowDatabase& db, CVOS_SavingSupport&) {
         db.mode = 3;
         db.session = 10;
       },
       "",
       "WARNING_EXITRACE#0",
       {},
       -1},
      {"ConfirmExit in an online quick race",
       [] { return new CZDialogConfirmExitGame; },
       [](flowtest::FlowDatabase& db, CVOS_SavingSupport&) { db.mode = 10; },
       "",
       "OL_DIALOG_CONF_QUIT_RKD#0",
       {},
       -1},
      {"ConfirmExit in a quick race",
       [] { return new CZDialogConfirmExitGame; },
       [](flowtest::FlowDatabase& db, CVOS_SavingSupport&) { db.mode = 1; },
       "",
       "WARNING_EXITRACE#0",
       {},
       -1},
      {"NotEnoughSpace composes its message",
       [] { return new CMCNotEnoughtSpace; },
       nullptr,
       "",
       "SAVE_NOSPACE#0 0SAVE_NOSPACE_END#0",
       {},
       -1},
      {"GhostSpace",
       [] { return new CMCGhostSpaceDialog; },
       nullptr,
       "",
       "SAVE_NOGHOSTSPACE#0 0SAVE_NOGHOSTSPACE_END#0",
       {},
       -1},
      {"NoSavedGame for bike settings",
       [] { return new CMCNoSavedGame; },
       [](flowtest::FlowDatabase&, CVOS_SavingSupport& s) { s.SelectSlotManager(3); },
       "",
       "SAVE_BIKESLOTSEMPTY#0",
       {},
       -1},
      {"NoSavedGame without a kind", [] { return new CMCNoSavedGame; }, nullptr, "", "SAVE_LOADNOSET#0", {}, -1},
      {"save title of the telemetry kind",
       [] {
         // A plain CZDialog with this flag takes its title from the slot manager selected in the
         // saving support; kind 4 gives SAVETITLE_TELEMETRY.
         auto* d = new CZDialog;
         d->m_bSaveTitle = 1;
         return d;
       },
       [](flowtest::FlowDatabase&, CVOS_SavingSupport& s) { s.SelectSlotManager(4); },
       "SAVETITLE_TELEMETRY#0",
       "",
       {},
       -1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A machine is set up once with one initial state, so each kind gets its own.
    TearDown();
    SetUp();
    CZDialog* dialog = Own(c.make());
    dialog->SetName(c.name);
    // The dialog stands directly under the controller here, without the enclosing page state that
    // Open adds.
    controller->AddState(dialog);
    controller->m_poInitialState = dialog;
    controller->Init();
    // This goes between Init and Run: the controller is ready to give out its saving support, and
    // the dialog has not yet been entered. Set after Run, the mode, session or slot kind would
    // come too late for the texts.
    if (c.setup) c.setup(database, *controller->GetSavingSupport());
    Run();
    CVOS_ZVDialog* view = dialogs.Page();
    ASSERT_NE(view, nullptr);
    // A text that is switched off counts as "", so a leftover entry on an inactive text doesn't
    // fail a case that expects none.
    EXPECT_EQ(view->m_TitleText.m_bActive ? DialogTextOf(view->m_TitleText.m_oText) : "", c.title);
    EXPECT_EQ(view->m_MessageText.m_bActive ? DialogTextOf(view->m_MessageText.m_oText) : "", c.message);
    std::vector<std::string> captions;
    for (int i = 0; i < CZDialog::kButtons; ++i) {
      // A button without a caption has no text entry on the page at all.
      if (!view->m_apButtonText[i]) continue;
      captions.push_back(DialogTextOf(*view->m_apButtonText[i]));
      // The event goes with the button's own place and not with its position in the captions list,
      // so a gap between buttons doesn't shift it.
      EXPECT_EQ(view->m_apszButtonEvent[i], CZDialog::GetDefaultButtonEvent(i)) << "button " << i;
    }
    EXPECT_EQ(captions, c.captions);
    // Counted from 0: the 1 expected for CZDialogNoYes is the second button, NO.
    EXPECT_EQ(view->m_iDefaultButton, c.defaultButton);
  }
}

// One dialog goes through opening, refused press, accepted press, closing and exit, and is then
// entered a second time. The counts taken from the log add up over the test, so each expected
// number includes the calls of the earlier steps.
TEST_F(Dialogs, ThePageLivesFromItsOpeningToTheEndOfItsMovie) {
  dialogs.AddModel("std", 3, 200);
  auto* dialog = Own(new CZDialog);
  dialog->GetTitle()->SetId("QUIT_TITLE", 0);
  // Made before Open because both buttons need it as their target.
  page = Own(new PageState);
  // YES gets the default event of button 1, BTN_CHOICE1, while QUIT brings an event of its own.
  // The end of the test relies on this difference.
  dialog->AddButton("YES", 0, page);
  dialog->AddButton("QUIT", 0, page, "QUIT_NOW");
  Open(dialog);
  ASSERT_EQ(controller->GetCurrentState(), dialog);
  CVOS_ZVDialog* view = dialogs.Page();
  flowtest::FakeDialogMovie* movie = dialogs.Movie();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(fakes.log.Count("Movie.SaveOtherViews 2"), 1) << "the other movies are suspended";
  EXPECT_EQ(fakes.log.Count("Movie.Position 440 260"), 1) << "the movie is centred";

  // The names come in mixed case, as "T_TITLE" and "t_message" show, and the page has to know them
  // either way. Button 2 is shown although no text object is registered for it.
  FakeDialogObject title("T_TITLE"), message("t_message"), yes("BTN_1"), quit("BTN_2"), third("BTN_3"),
      yesText("TXT_BUTTON1"), thirdText("TXT_BUTTON3");
  for (FakeDialogObject* object : {&title, &message, &yes, &quit, &third, &yesText, &thirdText})
    view->RegisterObject(object);
  view->Update(0.0f);
  EXPECT_EQ(title.text, "QUIT_TITLE#0");
  EXPECT_FALSE(message.active) << "no message: its text object is off";
  EXPECT_TRUE(yes.visible);
  EXPECT_TRUE(quit.visible);
  EXPECT_FALSE(third.visible) << "a button without a caption is not shown";
  EXPECT_EQ(yesText.text, "YES#0");
  EXPECT_FALSE(thirdText.active);
  EXPECT_EQ(fakes.log.Count("Movie.Focus BTN_1"), 1) << "the first button has the focus";
  EXPECT_EQ(fakes.log.Count("Movie.GoToLabel FRM_START"), 1) << "the model's start label, once";

  // The early press is dropped and not saved for later: once the dialog is open, the next delivery
  // yields QUIT_NOW alone.
  movie->Press("BTN_1");
  EXPECT_TRUE(Deliver().empty()) << "no button works during the opening";
  PlayOpening();
  EXPECT_EQ(fakes.log.Count("Movie.Play"), 1) << "the opening resumes after its first label";
  EXPECT_EQ(view->m_iOpenState, CVOS_ZVDialog::eOpen);

  movie->Press("BTN_2");
  EXPECT_EQ(Deliver(), std::vector<std::string>{"QUIT_NOW"}) << "button 2 becomes its own event";
  EXPECT_EQ(view->m_iCloseState, CVOS_ZVDialog::eClosing);
  // The answer itself only marks the page as closing; the movie is set going again by the next
  // update. The count of 2 includes the Play of the opening.
  view->Update(0.0f);
  EXPECT_EQ(fakes.log.Count("Movie.Play"), 2) << "the closing plays on from the buttons";
  // The movie's own end event is what marks the page's movie as ended.
  EXPECT_EQ(view->OnTransition("MOVIEEND", 0), 0);
  EXPECT_TRUE(view->IsMovieEnded());
  EXPECT_EQ(fakes.log.Count("Movie.FrameTransitions 0.02"), 1);

  Run();
  EXPECT_EQ(controller->GetCurrentState(), page);
  EXPECT_EQ(fakes.log.Count("Movie.RestoreOtherViews"), 1) << "leaving unloads the movie, the others come back";
  // The enclosing state is told of QUIT_NOW because the event was named by the graph.
  EXPECT_EQ(page->notified, std::vector<std::string>{"QUIT_NOW"});

  // Again, leaving on the first button's default event: the page is not told.
  controller->SetEvent("AGAIN", 1, 0);
  Run();
  ASSERT_EQ(controller->GetCurrentState(), dialog);
  // The first exit unloaded the movie, so the second entry has a page and a movie of its own. They
  // are fetched again here; the earlier view and movie pointers belong to the first visit.
  PlayOpening();
  dialogs.Movie()->Press("BTN_1");
  EXPECT_EQ(Deliver(), std::vector<std::string>{"BTN_CHOICE1"});
  // No MOVIEEND is sent this time, and the machine still reaches the page on the button's event.
  Run();
  EXPECT_EQ(controller->GetCurrentState(), page);
  // Still the single entry from the first visit: BTN_CHOICE1 was not passed up.
  EXPECT_EQ(page->notified, std::vector<std::string>{"QUIT_NOW"});
}

TEST_F(Dialogs, ButtonsOneAndThreeAreTheOnlyOnesShown) {
  dialogs.AddModel("std", 3, 200);
  auto* dialog = Own(new CZDialog);
  // Filled in by index to leave a hole at the second button.
  dialog->GetButtonText(0)->SetId("A", 0);
  dialog->GetButtonText(2)->SetId("C", 0);
  dialog->m_apszButtonEvent[0] = CZDialog::GetDefaultButtonEvent(0);
  dialog->m_apszButtonEvent[2] = CZDialog::GetDefaultButtonEvent(2);
  // Counts the captions and not the highest button used: buttons 1 and 3 make two.
  EXPECT_EQ(dialog->CountButtons(), 2);
  Open(dialog);
  // The two TXT_BUTTON0 objects carry no usable number, so their parents BTN_2 and BTN_3 supply
  // it. BTN_7 and TXT_BUTTON9 name buttons the page doesn't have: each is switched off and
  // reported once.
  FakeDialogObject b1("btn_1"), b2("BTN_2"), b3("BTN_3"), t2("TXT_BUTTON0", "BTN_2"), t3("TXT_BUTTON0", "BTN_3"),
      bad("BTN_7"), badText("TXT_BUTTON9");
  unsigned reports = Shell::GetReportCount();
  for (FakeDialogObject* object : {&b1, &b2, &b3, &t2, &t3, &bad, &badText}) dialogs.Page()->RegisterObject(object);
  EXPECT_TRUE(b1.visible);
  EXPECT_FALSE(b2.visible);
  EXPECT_TRUE(b3.visible);
  EXPECT_FALSE(t2.active) << "a text object takes its number from its parent";
  EXPECT_EQ(t3.text, "C#0");
  EXPECT_FALSE(bad.active);
  EXPECT_FALSE(badText.active);
  EXPECT_EQ(Shell::GetReportCount(), reports + 2);
  EXPECT_STREQ(Shell::GetLastReport(), "CVOS_ZVDialog::ViewRegisterObj: invalid button number!");
  // The movie's name for button 3 is its own event's name: accepted as it is.
  PlayOpening();
  dialogs.Movie()->Press("BTN_CHOICE3");
  EXPECT_EQ(Deliver(), std::vector<std::string>{});
  EXPECT_EQ(fakes.log.Count("Movie.AddTransition BTN_CHOICE3"), 1) << "nothing posted twice";
}

// Of 1.0 s, the 0.7 s spent in the opening leave 0.3, and the next update leaves 0.1. The one
// after it passes the limit and posts the event, and the last update must not post it again.
TEST_F(Dialogs, TheTimeOutCountsFromTheEntryAndFiresOnceTheOpeningIsDone) {
  dialogs.AddModel("std", 3, 200);
  auto* dialog = Own(new CZDialogOk);
  dialog->m_fTimeout = 1.0f;
  Open(dialog);
  CVOS_ZVDialog* view = dialogs.Page();
  view->Update(0.7f);
  PlayOpening();
  view->Update(0.2f);
  EXPECT_EQ(fakes.log.Count("Movie.AddTransition DLG_TIMEELAPSED"), 0) << "0.1 s left";
  view->Update(0.2f);
  view->Update(0.2f);
  EXPECT_EQ(fakes.log.Count("Movie.AddTransition DLG_TIMEELAPSED 60"), 1);
}

TEST_F(Dialogs, ANotifyingDialogTellsTheFlowWhenItsOpeningIsDone) {
  dialogs.AddModel("std", 3, 200);
  // The two labels lead to the same news by different ways: FRM_OPENED posts it at once,
  // FRM_OPENED1 on the second update after it.
  for (const char* label : {"FRM_OPENED1", "FRM_OPENED"}) {
    SCOPED_TRACE(label);
    CVOS_ZVDialog* view = OpenNotifying(new CZDialog);
    view->OnFrameLabel(label);
    bool direct = std::string(label) == "FRM_OPENED";
    if (!direct) {
      // Looked at before any update, to show that the label alone posts nothing on this way.
      EXPECT_EQ(Event(), "");
      view->Update(0.0f);
      EXPECT_EQ(Event(), "") << "one frame's wait";
      view->Update(0.0f);
    }
    EXPECT_EQ(Event(), "MC_DIALOGOPENED");
    EXPECT_EQ(view->m_iOpenState, CVOS_ZVDialog::eOpen);
  }
}

// Another event of the same rank in the flow's one slot as the opening
// ends: the news of the opening comes a frame later instead of being lost,
// which left the flow waiting under "Saving. Do not quit the game." for
// good.
TEST_F(Dialogs, TheNewsOfTheOpeningWaitsForAnEventAlreadyPending) {
  dialogs.AddModel("std", 3, 200);
  for (const char* label : {"FRM_OPENED1", "FRM_OPENED"}) {
    SCOPED_TRACE(label);
    CVOS_ZVDialog* view = OpenNotifying(new CZDialogNoQuit);
    // Three frames are more than the two updates FRM_OPENED1 needs, so on both ways the news comes
    // due while the slot is taken.
    for (int frame = 0; frame < 3; ++frame) {
      // The slot is emptied and filled again each frame, so another event is pending whenever the
      // page tries to post. The label arrives on the first frame only, after the slot has been
      // taken.
      controller->GetTag(0).ClearEvent();
      controller->SetEvent("ELSEWHERE", 1, 0);
      if (frame == 0) view->OnFrameLabel(label);
      view->Update(0.0f);
    }
    EXPECT_EQ(Event(), "ELSEWHERE");
    // The page doesn't count as open until the news is out. That is how the next update still
    // knows that it owes the event.
    EXPECT_NE(view->m_iOpenState, CVOS_ZVDialog::eOpen);
    controller->GetTag(0).ClearEvent();  // the flow took the other event
    view->Update(0.0f);
    EXPECT_EQ(Event(), "MC_DIALOGOPENED");
    EXPECT_EQ(view->m_iOpenState, CVOS_ZVDialog::eOpen);
    controller->GetTag(0).ClearEvent();
    // With the slot free again, a further update would show a second posting.
    view->Update(0.0f);
    EXPECT_EQ(Event(), "") << "told once";
  }
}

// Escape (cancel) and Backspace (back) take the player back where he was:
// a question is answered with its No, Cancel or Back, the race's pause
// menu with its Resume, a notice with its only button, pressed as confirm
// on it would press it; a dialog whose every answer is a decision of its
// own leaves the step back to the game flow; a notice without buttons (a
// save under way) takes it and does nothing.
TEST_F(Dialogs, AStepBackPressesTheDialogsWayBack) {
  struct SCase {
    const char* name;
    std::function<CZDialog*()> make;
    const char* pressed;  // null: "PLAYER_BACK" to the flow; "": nothing
  };
  // Builds a maker for a plain dialog from captions alone. The inner function holds copies of the
  // list and the back index, since it runs long after this call has returned.
  auto captions = [](std::vector<std::pair<const char*, uint16_t>> buttons, int back = -1) {
    return [buttons, back] {
      auto* d = new CZDialog;
      for (size_t i = 0; i < buttons.size(); ++i) {
        d->GetButtonText(static_cast<int>(i))->SetId(buttons[i].first, buttons[i].second);
        d->m_apszButtonEvent[i] = CZDialog::GetDefaultButtonEvent(static_cast<int>(i));
      }
      // Counted from 0, with -1 for none named: 1 stands for BTN_2. An index whose button has no
      // caption counts for nothing, and the step back then goes to the flow.
      d->m_iBackButton = back;
      return d;
    };
  };
  // Key and column both matter: SAVE_ANSWER in column 5 is taken as the way back, even ahead of a
  // NO, while columns 1 and 6 are decisions and leave the step to the flow.
  const std::vector<SCase> cases = {
      {"OK", [] { return new CZDialogOk; }, "BTN_1"},
      {"yes/no", [] { return new CZDialogYesNo; }, "BTN_2"},
      {"no/yes, focus on no", [] { return new CZDialogNoYes; }, "BTN_2"},
      {"yes/no/cancel: cancel", [] { return new CZDialogYesNoCancel; }, "BTN_3"},
      {"no first", captions({{"NO", 0}, {"YES", 0}}), "BTN_1"},
      {"the storage answers' cancel before no", captions({{"YES", 0}, {"NO", 0}, {"SAVE_ANSWER", 5}}), "BTN_3"},
      {"load, new or back", captions({{"MC_BTN_CONFIRM", 0}, {"MC_BTN_CONFIRM", 3}, {"BACK", 0}}), "BTN_3"},
      {"the race's pause: resume", captions({{"RESUME_RACE", 0}, {"RESTART_RACE", 0}, {"LEAVE_RACE", 0}}), "BTN_1"},
      {"named by the graph", captions({{"A", 0}, {"B", 0}}, 1), "BTN_2"},
      {"retry or go on without saving", captions({{"SAVE_ANSWER", 1}, {"SAVE_ANSWER", 6}}), nullptr},
      {"named by the graph but without a caption", captions({{"A", 0}, {"B", 0}}, 2), nullptr},
      {"a notice without buttons", [] { return new CZDialogNoQuit; }, ""},
  };
  // Cancel and back must have the same result in every case.
  for (const SCase& c : cases)
    for (int action : {CVOS_ZVDialog::kActionCancel, CVOS_ZVDialog::kActionBack}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(action);
      TearDown();
      SetUp();
      dialogs.AddModel("std", 3, 200);
      Open(Own(c.make()));
      CVOS_ZVDialog* view = dialogs.Page();
      ASSERT_NE(view, nullptr);
      FakeDialogObject b1("BTN_1"), b2("BTN_2"), b3("BTN_3");
      for (FakeDialogObject* object : {&b1, &b2, &b3}) view->RegisterObject(object);
      // The page reads the action from the second byte.
      const uint8_t input[4] = {0, static_cast<uint8_t>(action), 0, 0};
      // Emptied first, so that whatever Event returns next was posted by this input.
      controller->GetTag(0).ClearEvent();
      EXPECT_FALSE(view->OnInput(input)) << "the page keeps the step back";
      // These cases end here, before any opening is played: a step back that presses no button is
      // settled while the dialog is still opening.
      if (!c.pressed || !*c.pressed) {
        EXPECT_EQ(Event(), c.pressed ? "" : "PLAYER_BACK");
        EXPECT_TRUE(dialogs.Movie()->queue.empty());
        continue;
      }
      EXPECT_TRUE(dialogs.Movie()->queue.empty()) << "nothing is answered while the dialog opens";
      PlayOpening();
      // The same input again, now with the dialog open. The first one left no press behind, so the
      // queue holds exactly one.
      EXPECT_FALSE(view->OnInput(input));
      EXPECT_EQ(Event(), "") << "answered on the page, not as a step back of the flow";
      ASSERT_EQ(dialogs.Movie()->queue.size(), 1u);
      EXPECT_EQ(dialogs.Movie()->queue.front().first, c.pressed);
      EXPECT_EQ(dialogs.Movie()->queue.front().second, flowtest::FakeDialogMovie::kButtonPressCode);
      // The press becomes the button's event, as a click's would.
      const std::string event = CZDialog::GetDefaultButtonEvent(c.pressed[4] - '1');
      // Counted before the delivery, so the check is on what this one press adds.
      const int before = fakes.log.Count("Movie.AddTransition " + event + " 40");
      Deliver();
      EXPECT_EQ(fakes.log.Count("Movie.AddTransition " + event + " 40"), before + 1);
      EXPECT_EQ(view->m_iCloseState, CVOS_ZVDialog::eClosing);
      // The page is closing by now, and the input must not queue another press.
      view->OnInput(input);
      EXPECT_TRUE(dialogs.Movie()->queue.empty()) << "an answered dialog takes no second answer";
    }
}

// Keys other than the two steps back pass on to the movie.
TEST_F(Dialogs, OtherKeysPassOn) {
  dialogs.AddModel("std", 3, 200);
  Open(Own(new CZDialogYesNo));
  PlayOpening();
  // None of these is the cancel or the back action. True from OnInput means that the page hands
  // the key on.
  for (int action : {22, 24, 26, 0, 3}) {
    const uint8_t input[4] = {0, static_cast<uint8_t>(action), 0, 0};
    controller->GetTag(0).ClearEvent();
    EXPECT_TRUE(dialogs.Page()->OnInput(input)) << action;
    EXPECT_EQ(Event(), "") << action;
    EXPECT_TRUE(dialogs.Movie()->queue.empty()) << action;
  }
}

TEST_F(Dialogs, APendingPageEventIsPostedAtTheNextUpdate) {
  dialogs.AddModel("std", 3, 200);
  Open(Own(new CZDialogOk));
  PlayOpening();
  // The call wants a char* it could write to, hence the cast from a constant text.
  static const char kEvent[] = "SAVE_COMPLETED";
  EXPECT_TRUE(SetDialogPageLabel(controller->GetCurrentState(), "MCPROCEED", const_cast<char*>(kEvent)));
  // Two updates, one posting: the first takes the pending event, the second finds nothing left.
  // What is posted is the event text and not the MCPROCEED name passed with it.
  dialogs.Page()->Update(0.0f);
  dialogs.Page()->Update(0.0f);
  EXPECT_EQ(fakes.log.Count("Movie.AddTransition SAVE_COMPLETED 60"), 1);
}

// Each pass fails at a different step. First the only model has one button for a dialog of two, so
// no model is found; then the model is made to fit and its movie fails to load.
TEST_F(Dialogs, WithoutAModelOrAMovieTheDialogStaysWithoutAPage) {
  dialogs.AddModel("tiny", 1, 3);
  for (bool movieLoads : {true, false}) {
    SCOPED_TRACE(movieLoads);
    TearDown();
    SetUp();
    dialogs.dialogMoviesLoad = movieLoads;
    auto* dialog = Own(new CZDialogYesNo);  // two buttons: no model when the movie would load
    if (!movieLoads) {
      dialog->GetButtonText(1)->SetId("X", 0);
      // Room for two buttons and a wide message box let the search succeed, so the report can only
      // come from the movie.
      dialogs.models[0]->m_iButtons = 2;
      dialogs.models[0]->m_oMessageBox.m_fWidth = 100;
    }
    // Read just before Open, because exactly one report is expected from the entry.
    unsigned reports = Shell::GetReportCount();
    Open(dialog);
    EXPECT_EQ(controller->GetCurrentState(), dialog);
    EXPECT_EQ(dialog->GetPage(), nullptr);
    EXPECT_EQ(Shell::GetReportCount(), reports + 1);
    EXPECT_NE(std::string(Shell::GetLastReport()).find(movieLoads ? "cannot find a dialog" : "cannot execute"),
              std::string::npos);
    controller->SetEvent("AGAIN", 1, 0);
    Run();
    EXPECT_EQ(controller->GetCurrentState(), dialog) << "a transition of its own still leaves it";
  }
}

// The dialog lifts on leaving only a pause that it set itself. A race that was already paused, or
// is held by a menu, gets no SetPause call either way.
TEST_F(Dialogs, TheQuitDialogPausesARaceOnlyWhenItWasRunning) {
  dialogs.AddModel("std", 3, 200);
  struct {
    const char* name;
    bool race, paused, held;
    int exitRequest;
    std::vector<std::string> calls;
  } cases[] = {
      {"running race", true, false, false, 0, {"Race.SetPause 1 1", "Race.SetPause 0 0"}},
      {"race already paused", true, true, false, 0, {}},
      {"race held by a save menu", true, false, true, 0, {}},
      {"no race, exit requested", false, false, false, 1, {"App.QuitRequest 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Cleared after SetUp, so the calls collected below belong to this case.
    fakes.log.calls.clear();
    race.race = c.race ? &race.object : nullptr;
    race.paused = c.paused;
    race.menuHeld = c.held;
    auto* dialog = Own(new CZQuitDialog);
    Open(dialog);
    // The flag goes up whether or not there is a race to pause, and comes down on leaving.
    EXPECT_EQ(GameFlowFlags().m_bQuitDialogOpen, 1);
    // Set while the dialog is open and before it is left: the quit request is made on the way out.
    controller->m_iExitRequest = c.exitRequest;
    controller->SetEvent("LEAVE", 1, 0);
    Run();
    EXPECT_EQ(GameFlowFlags().m_bQuitDialogOpen, 0);
    std::vector<std::string> calls;
    // The log holds the movie's calls too; the prefixes pick out those that matter and keep their
    // order, so the pause must come before its release.
    for (const std::string& call : fakes.log.calls)
      if (call.rfind("Race.SetPause", 0) == 0 || call.rfind("App.QuitRequest", 0) == 0) calls.push_back(call);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(Dialogs, AnOverDialogGoesAboveTheOthersAndStopsTheirInput) {
  dialogs.AddModel("std", 3, 200);
  auto* dialog = Own(new CZDialogYesNo);
  dialog->m_bOverDialog = 1;
  Open(dialog);
  EXPECT_EQ(fakes.log.Count("Movie.Layer 3"), 1);
  // An ordinary dialog asks for 2 here, as the page's life test shows; an over dialog asks for 10.
  EXPECT_EQ(fakes.log.Count("Movie.SaveOtherViews 10"), 1);
  // The loading mark is shared by all dialogs, so it has to be down again once the opening call is
  // through.
  EXPECT_FALSE(CZDialog::IsOverDialogLoading());
}

TEST(TemperatureText, NumberThenTheUnitText) {
  shelltest::CallLog log;
  flowtest::DialogMenu menu(&log);
  // Starts from the current neighbours and swaps the menu player alone. The log and the menu are
  // declared before the scope and so outlive it.
  Shell::SNeighbours set = Shell::Neighbours();
  set.menuPlayer = &menu;
  Shell::CScopedNeighbours scope(set);
  CKD_ZTextEntry entry;
  // A negative value shows that the sign is kept: "-7" is followed directly by the unit text,
  // column 6 of MEASURE_UNITS.
  SetTemperatureText(&entry, -7);
  EXPECT_EQ(DialogTextOf(entry), "-7MEASURE_UNITS#6");
}

}  // namespace
