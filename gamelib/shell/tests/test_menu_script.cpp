// The menu script's steps as its file states them: a table of good lines
// and one of malformed ones, each refused with its line number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/shell/CKD_MenuScript.h"

namespace {

TEST(MenuScript, StepsAreReadInOrderWithCommentsAndBlankLinesSkipped) {
  const std::string text =
      "# a comment\n"
      "\n"
      "Menu\\start_page_pc.mwf 20 png /tmp/start.png\n"
      "  Menu\\start_page_pc.mwf 2 texts   # trailing comment\n"
      "Menu\\main_menu.mwf 0 key RETURN\n"
      "- 120 quit\n";
  std::vector<CKD_MenuScript::SStep> steps;
  std::string error;
  ASSERT_TRUE(CKD_MenuScript::Parse(text, &steps, &error)) << error;
  ASSERT_EQ(4u, steps.size());
  const struct {
    const char* page;
    int frames;
    CKD_MenuScript::eKind kind;
    const char* argument;
  } expected[] = {
      {"Menu\\start_page_pc.mwf", 20, CKD_MenuScript::kPng, "/tmp/start.png"},
      {"Menu\\start_page_pc.mwf", 2, CKD_MenuScript::kTexts, ""},
      {"Menu\\main_menu.mwf", 0, CKD_MenuScript::kKey, "RETURN"},
      {"-", 120, CKD_MenuScript::kQuit, ""},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(expected[i].page, steps[i].page) << i;
    EXPECT_EQ(expected[i].frames, steps[i].frames) << i;
    EXPECT_EQ(expected[i].kind, steps[i].kind) << i;
    EXPECT_EQ(expected[i].argument, steps[i].argument) << i;
  }
}

TEST(MenuScript, MalformedLinesAreRefusedWithTheirNumber) {
  const char* const bad[] = {
      "Menu\\a.mwf key RETURN",        // no frame count
      "Menu\\a.mwf -1 quit",           // negative
      "Menu\\a.mwf 99999999 quit",     // beyond the longest wait
      "Menu\\a.mwf 12x quit",          // not a number
      "Menu\\a.mwf 3 key",             // no key
      "Menu\\a.mwf 3 png",             // no file
      "Menu\\a.mwf 3 jump",            // unknown step
      "Menu\\a.mwf 3 quit now",        // more than the step takes
      "Menu\\a.mwf",                   // nothing but a page
  };
  for (const char* line : bad) {
    std::vector<CKD_MenuScript::SStep> steps;
    std::string error;
    EXPECT_FALSE(CKD_MenuScript::Parse(std::string("- 1 texts\n") + line + "\n", &steps, &error)) << line;
    EXPECT_EQ(0u, error.find("line 2:")) << line << " -> " << error;
  }
}

}  // namespace
