// The settings dialog in a test: a scratch data folder (XDG_DATA_HOME) of
// the test's own, a machine of the tests' making, and the dialog opened on
// it headless through the toolkit's host. The environment and the
// settings store's state are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Setupbox/LauncherDialog.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/tests/LauncherTestMachine.h"
#include "Setupbox/toolkit/WindowHost.h"

// Saves an environment variable and puts it back when it goes.
struct SavedEnv {
  explicit SavedEnv(const char* n) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    if (had) value = v;
  }
  ~SavedEnv() {
    if (had) setenv(name, value.c_str(), 1);
    else unsetenv(name);
  }
  SavedEnv(const SavedEnv&) = delete;
  SavedEnv& operator=(const SavedEnv&) = delete;
  const char* name;
  bool had = false;
  std::string value;
};

class DialogFixture : public ::testing::Test {
 public:
  // prefix names the scratch folder, so that two suites never share one.
  explicit DialogFixture(const char* prefix) : m_pPrefix(prefix) {}

  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           (std::string(m_pPrefix) + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    m_poData = std::make_unique<SavedEnv>("XDG_DATA_HOME");
    m_poDialogMode = std::make_unique<SavedEnv>("QRB09_SETUP_DIALOG");
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    unsetenv("QRB09_SETUP_DIALOG");
    SetupboxSetMessageHook([](const char*, const char*) {});
    sbx::ResetState();
  }
  void TearDown() override {
    host.reset();
    dialog.reset();
    SetupboxSetMessageHook(nullptr);
    sbx::ResetState();
    m_poDialogMode.reset();
    m_poData.reset();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path Folder() const { return root / "Tavrigo" / "QRB09"; }

  // Prepared, made and initialised, as ShowConfigurationDialog does.
  void Open() {
    dialog = std::make_unique<CLauncherDialog>(&machine);
    ASSERT_TRUE(dialog->Prepare());
    ASSERT_TRUE(dialog->CreateMainWindow());
    host = std::make_unique<sbx::WindowHost>(dialog.get());
    ASSERT_TRUE(dialog->OnInitDialog());
    ASSERT_TRUE(dialog->PagesCreated());
  }

  std::filesystem::path root;
  LauncherTestMachine machine;
  std::unique_ptr<CLauncherDialog> dialog;
  std::unique_ptr<sbx::WindowHost> host;

 private:
  const char* m_pPrefix;
  std::unique_ptr<SavedEnv> m_poData;
  std::unique_ptr<SavedEnv> m_poDialogMode;
};
