// A fake dialog movie and a menu player that makes a dialog page for every
// movie named by one of its dialog models, as the view factory does. The
// movie records what the page asks of it and holds the transitions the page
// posts; Deliver plays them as the transition manager would: the page
// judges each one, the accepted ones go through the game flow's transition
// behaviour to the machine.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <cstdio>
#include <vector>

#include "gamelib/shell/flow/CKD_ZFSMTransitionBehaviour.h"
#include "gamelib/shell/dialogs/CVOS_ZVDialog.h"
#include "gamelib/shell/tests/FlowFakes.h"
#include "libs/plyxplayer/ZID.h"

namespace flowtest {

// Entries keep the hash of their key, so the fakes name the keys the tests
// expect by looking the hash up among them; any other key shows in hex.
inline std::string DialogKeyName(uint32_t key) {
  static const char* const kNames[] = {"A", "C", "BACK_TO_RESULTS", "CANCEL", "CONTINUE", "CONTROLLER_OP", "ENTER_WEEKEND_LOAD_OR_NEW", "MEASURE_UNITS", "NO", "NO_GAME_SAVED", "OK", "OL_DIALOG_CONF_QUIT_RKD", "PAUSE", "PRESS_OK_TO", "QUIT_TITLE", "RESUME_RACE", "SAVETITLE_TELEMETRY", "SAVE_BIKESLOTSEMPTY", "SAVE_CHSLOTSEMPTY", "SAVE_DONE", "SAVE_LOADNOSET", "SAVE_NOGHOSTSPACE", "SAVE_NOGHOSTSPACE_END", "SAVE_NOSPACE", "SAVE_NOSPACE_END", "SAVE_WESLOTDELETE", "SAVE_WESLOTSEMPTY", "WARNING_EXITRACE", "YES"};
  for (const char* name : kNames)
    if (CKD_ZID::Compute(name) == key) return name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", key);
  return hex;
}

inline std::string DialogTextOf(const CKD_ZTextEntry& text) {
  if (text.IsEmpty()) return std::string();
  if (text.IsLiteral()) {
    const char16_t* literal = text.GetText();
    return literal ? std::string(literal, literal + std::char_traits<char16_t>::length(literal)) : std::string();
  }
  return DialogKeyName(text.GetKey()) + "#" + std::to_string(text.GetColumn());
}

class FakeDialogObject : public IKD_ZDialogObject {
 public:
  FakeDialogObject(const char* name, const char* parent = "") : name(name), parent(parent) {}
  const char* GetName() override { return name.c_str(); }
  const char* GetParentName() override { return parent.c_str(); }
  void SetVisible(bool v) override { visible = v; }
  void SetActive(bool a) override { active = a; }
  void SetText(const CKD_ZTextEntry& t) override { text = DialogTextOf(t); }
  std::string name, parent, text;
  bool visible = true, active = true;
};

class FakeDialogMovie : public IKD_ZDialogMovie {
 public:
  explicit FakeDialogMovie(CallLog* log) : m_log(log) {}
  bool AddTransition(const char* name, int32_t code) override {
    m_log->Add("Movie.AddTransition %s %d", name, code);
    queue.push_back({name, code});
    return true;
  }
  void FrameTransitions(float time) override { m_log->Add("Movie.FrameTransitions %.2f", time); }
  void QueueGoToLabel(const char* label) override { m_log->Add("Movie.GoToLabel %s", label); }
  void QueuePlay() override { m_log->Add("Movie.Play"); }
  void SetNavigationLocked(bool locked) override { m_log->Add("Movie.Navigation %s", locked ? "locked" : "free"); }
  void ResetNavigationFocus() override {}
  void SetFocus(IKD_ZDialogObject* object) override { m_log->Add("Movie.Focus %s", object->GetName()); }
  // The pressed button asks for its transition, as a press in the movie does.
  void PressButton(IKD_ZDialogObject* object) override { AddTransition(object->GetName(), kButtonPressCode); }
  static constexpr int32_t kButtonPressCode = 40;
  bool IsInputEnabled() override { return inputEnabled; }
  void SetDisplayFlag(uint8_t flag) override { m_log->Add("Movie.DisplayFlag %d", flag); }
  void SetLayer(int32_t layer) override { m_log->Add("Movie.Layer %d", layer); }
  void GetSize(float* w, float* h) override { *w = 400, *h = 200; }
  void GetScreenSize(float* w, float* h) override { *w = 1280, *h = 720; }
  void SetPosition(float x, float y) override { m_log->Add("Movie.Position %.0f %.0f", x, y); }
  void SaveOtherViews(CKD_ZViewsState*, int32_t flags) override { m_log->Add("Movie.SaveOtherViews %d", flags); }
  void RestoreOtherViews(CKD_ZViewsState*) override { m_log->Add("Movie.RestoreOtherViews"); }

  // A button of the movie asks for its transition (its name in the movie).
  void Press(const char* name) { AddTransition(name, 1); }
  // Plays the queued transitions; answers the events the flow took.
  std::vector<std::string> Deliver(CVOS_ZVDialog* page, IKD_ZTransitionBehaviour* behaviour) {
    std::vector<std::string> taken;
    for (int guard = 0; guard < 16 && !queue.empty(); ++guard) {
      auto [name, code] = queue.front();
      queue.pop_front();
      if (page->OnTransition(name.c_str(), code) != 1) continue;
      if (behaviour->CanTransit(name.c_str()) == IKD_ZTransitionBehaviour::eRefused) continue;
      page->OnTransitionAccepted(name.c_str());
      if (behaviour->DoTransition(name.c_str())) taken.push_back(name);
    }
    return taken;
  }

  std::deque<std::pair<std::string, int32_t>> queue;
  bool inputEnabled = true;

 private:
  CallLog* m_log;
};

// Dialog models: "Menu\dlg_<name>.mwf" with the given buttons and boxes.
// A text fits a box when its shown form ("KEY#n" or the literal) has at
// most as many characters as the box is wide.
class DialogMenu : public FlowMenu {
 public:
  explicit DialogMenu(CallLog* log) : FlowMenu(log), m_log(log) {}

  void AddModel(const char* name, int buttons, float messageWidth, float titleWidth = 100, int kind = 0,
                int exitAnimation = 0) {
    auto model = std::make_unique<SKD_DialogModel>();
    m_names.push_back(std::make_unique<std::string>(std::string("Menu\\dlg_") + name + ".mwf"));
    model->m_szName = m_names.back()->c_str();
    model->m_iButtons = buttons;
    model->m_szStartLabel = "FRM_START";
    model->m_iExitAnimation = exitAnimation;
    model->m_szMainText = "t_message";
    model->m_szTitle = "t_title";
    model->m_szSubTitle = "t_subtitle";
    model->m_iKind = kind;
    model->m_szButtonPrefix = "BTN_";
    model->m_oTitleBox = {"TitleFont", titleWidth, 1};
    model->m_oSubTitleBox = {"TitleFont", titleWidth, 1};
    model->m_oMessageBox = {"BodyFont", messageWidth, 2};
    models.push_back(std::move(model));
  }

  int32_t GetDialogModelCount() override { return static_cast<int32_t>(models.size()); }
  const SKD_DialogModel* GetDialogModel(int32_t i) override {
    return i >= 0 && i < static_cast<int32_t>(models.size()) ? models[i].get() : nullptr;
  }
  bool TextFits(const CKD_ZTextEntry& text, void*, float width, float) override {
    return static_cast<float>(DialogTextOf(text).size()) <= width;
  }
  bool GetText(const CKD_ZTextEntry& text, char16_t* out, uint32_t capacity) override {
    std::string s = DialogTextOf(text);
    uint32_t n = 0;
    for (; n + 1 < capacity && n < s.size(); ++n) out[n] = static_cast<char16_t>(s[n]);
    out[n] = 0;
    return !s.empty();
  }
  void* GetFont(const char* name) override {
    ++fontsHeld;
    return FlowMenu::GetFont(name);
  }
  void ReleaseFont(void* font) override {
    --fontsHeld;
    FlowMenu::ReleaseFont(font);
  }
  int32_t LoadPage(const char* file, int32_t arg, KD_PFNViewFactory factory, bool display) override {
    int32_t id = FlowMenu::LoadPage(file, arg, factory, display);
    if (!id || !dialogMoviesLoad) return dialogMoviesLoad ? id : 0;
    for (const auto& model : models) {
      if (std::string(model->m_szName) != file) continue;
      auto& page = pages[id];
      page.movie = std::make_unique<FakeDialogMovie>(m_log);
      page.view = std::make_unique<CVOS_ZVDialog>(page.movie.get());
      page.view->InitWindow(arg);
    }
    return id;
  }
  void Unload(int32_t id) override {
    FlowMenu::Unload(id);
    auto it = pages.find(id);
    if (it == pages.end()) return;
    it->second.view->CloseWindow();
    pages.erase(it);
  }
  CKD_ZView* GetPageView(int32_t id) override {
    auto it = pages.find(id);
    return it == pages.end() ? nullptr : it->second.view.get();
  }
  // The page and movie of the one open dialog (null when none).
  CVOS_ZVDialog* Page() { return pages.empty() ? nullptr : pages.begin()->second.view.get(); }
  FakeDialogMovie* Movie() { return pages.empty() ? nullptr : pages.begin()->second.movie.get(); }

  struct SPage {
    std::unique_ptr<FakeDialogMovie> movie;
    std::unique_ptr<CVOS_ZVDialog> view;
  };
  std::vector<std::unique_ptr<SKD_DialogModel>> models;
  std::map<int32_t, SPage> pages;
  int fontsHeld = 0;
  bool dialogMoviesLoad = true;

 private:
  std::vector<std::unique_ptr<std::string>> m_names;
  CallLog* m_log;
};

// FlowEnv with the dialog menu installed in place of the plain one.
class DialogEnv : public FlowEnv {
 protected:
  DialogEnv() : dialogs(&fakes.log), dialogScope(WithDialogs(&dialogs)) {}
  static Shell::SNeighbours WithDialogs(DialogMenu* menu) {
    Shell::SNeighbours set = Shell::Neighbours();
    set.menuPlayer = menu;
    return set;
  }
  void TearDown() override {
    dialogs.pages.clear();  // movies the flow left open
    FlowEnv::TearDown();
  }
  DialogMenu dialogs;
  Shell::CScopedNeighbours dialogScope;
};

}  // namespace flowtest
