/*
 * Drives the menus from a text script. FromEnvironment reads the file and has Parse turn it into
 * steps; Frame, called again and again, starts at most one step per call once its page has been up
 * long enough. AfterDraw, hooked into the 2D world, counts the drawn frames that pace Frame and
 * writes the picture a png step asked for. The two share the atomic frame count, the pending flag
 * and the picture's file name. The constructor installs the draw hook and the report handler, and
 * the destructor gives both back.
 */
#include "gamelib/shell/CKD_MenuScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/render/RenderDevice.h"
#include "gamelib/shell/ShellReport.h"
#include "libs/genericlib/KDNarrowText.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZText.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "orv/Report.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/input.h"
#include "pl/utf16.h"

namespace {

// The longest wait a step may name (about an hour of frames at 60 Hz).
constexpr int kMenuScriptMaxFrames = 216000;

void SayScript(const char* what, const std::string& detail) {
  std::fprintf(stderr, "qrb2009: menu script: %s%s%s\n", what, detail.empty() ? "" : " ", detail.c_str());
}

// While a script runs, the reports of the engine and the game go to the
// log too: a script that stalls says why.
void MenuScriptReport(const char* text) {
  const size_t n = std::strlen(text);
  std::fprintf(stderr, "qrb2009: report: %s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
}

// Walks siblings in the loop and children by recursion, a parent before its children. An invisible
// object is skipped together with everything below it, because the continue also passes over the
// recursion.
void CollectTexts(CKD_ZFlashFile* movie, CKD_ZPlacedObj* object, std::vector<std::string>* out) {
  for (; object; object = object->GetNextSibling()) {
    if (!object->IsVisible()) continue;
    // Hidden by the page (an inactive widget) or not placed yet.
    CKD_ZCharacter* character = object->GetCharacter();
    if (character && character->GetType() == kCharText) {
      // A static text: its records, read in the current language.
      auto* text = static_cast<CKD_ZText*>(character);
      std::string line;
      for (unsigned i = 0; i < text->GetTextRecordCount(); ++i)
        if (const SKD_ZTextRecord* record = text->GetTextRecords(i); record && record->text)
          line += pl::ToUtf8(record->text);
      if (!line.empty()) out->push_back(std::string(object->GetName()) + ": " + line);
    }
    if (character && character->GetType() == kCharEditText) {
      // The text the object shows: its bound entry, else the movie's own.
      const char16_t* text = static_cast<CKD_ZEditText*>(character)->StringOf(object);
      if (text) out->push_back(std::string(object->GetName()) + ": " + pl::ToUtf8(text));
    }
    CollectTexts(movie, object->GetFirstChild(), out);
  }
}

}  // namespace

// A line reads page, frames, kind and, for key and png, an argument; "-" as page means any page.
// "main 30 key Enter # go" gives page "main", 30 frames, kKey and "Enter". Blank and comment lines
// make no step but still count in the reported line number. On a refusal, the steps read before
// the bad line stay in the vector.
bool CKD_MenuScript::Parse(const std::string& text, std::vector<SStep>* steps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    SStep step;
    std::string kind;
    if (!(words >> step.page)) continue;
    long frames = -1;
    std::string count;
    words >> count >> kind;
    char* end = nullptr;
    frames = std::strtol(count.c_str(), &end, 10);
    // The whole word must be a number: "30x" stops at the x and is refused. An overflowing number
    // comes back from strtol as the largest long and fails the upper limit.
    bool ok = !count.empty() && end && !*end && frames >= 0 && frames <= kMenuScriptMaxFrames;
    step.frames = static_cast<int>(frames);
    if (kind == "key") {
      step.kind = kKey;
      ok = ok && static_cast<bool>(words >> step.argument);
    } else if (kind == "png") {
      step.kind = kPng;
      ok = ok && static_cast<bool>(words >> step.argument);
    } else if (kind == "texts") {
      step.kind = kTexts;
    } else if (kind == "quit") {
      step.kind = kQuit;
    } else {
      ok = false;
    }
    std::string extra;
    // A leftover word refuses the line, so a file name with a space in it, such as "my shot.png",
    // cannot be used.
    if (!ok || (words >> extra)) {
      if (error) *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
    steps->push_back(std::move(step));
  }
  return true;
}

// Gives null when the variable is unset or empty, the file cannot be read or one line is refused;
// a script never runs in part because of a bad line. The caller owns the result.
CKD_MenuScript* CKD_MenuScript::FromEnvironment(CKD_ZPlayer* player) {
  const char* file = std::getenv("QRB09_MENU_SCRIPT");
  if (!file || !*file) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SayScript("cannot read", file);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<SStep> steps;
  std::string error;
  if (!Parse(text.str(), &steps, &error)) {
    SayScript("refused,", error);
    return nullptr;
  }
  SayScript("loaded,", std::to_string(steps.size()) + " steps");
  return new CKD_MenuScript(player, std::move(steps));
}

CKD_MenuScript::CKD_MenuScript(CKD_ZPlayer* player, std::vector<SStep> steps)
    : m_poPlayer(player), m_oSteps(std::move(steps)) {
  m_pfnPreviousReport = ORV::SetReportHandler(&MenuScriptReport);
  if (CKD_Z2dManager* world = m_poPlayer ? m_poPlayer->Get2dWorld() : nullptr)
    world->SetAfterDrawHook(&CKD_MenuScript::AfterDraw, this);
}

// The hook holds a raw pointer to this object, so it is taken off here, and a player that is set
// must still be alive. Keys still held are let go, so none stays down after the script.
CKD_MenuScript::~CKD_MenuScript() {
  ORV::SetReportHandler(m_pfnPreviousReport);
  if (CKD_Z2dManager* world = m_poPlayer ? m_poPlayer->Get2dWorld() : nullptr) world->SetAfterDrawHook(nullptr, nullptr);
  for (const auto& key : m_oReleases) pl::gfx::PushInputKey(key.first.c_str(), false);
}

// A page counts only once it takes input and its view is initialised, so a step cannot act on a
// page that is still loading. The first match in the list wins.
CKD_ZFlashFile* CKD_MenuScript::FindInputPage(const std::string& page) const {
  if (!m_poPlayer) return nullptr;
  CKD_ZMovieList& movies = m_poPlayer->GetMovieList();
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = movies.Update();
  for (unsigned i = 0; i < list.size(); ++i) {
    CKD_ZFlashFile* movie = list[i].movie;
    if (movie && movie->IsInputEnabled() && movie->IsViewInitialised() &&
        GenericLib::KDNamesEqual(movie->GetFileName(), page.c_str()))
      return movie;
  }
  return nullptr;
}

std::vector<std::string> CKD_MenuScript::PageTexts(CKD_ZFlashFile* movie) {
  std::vector<std::string> texts;
  CKD_ZDisplayList* list = movie ? movie->GetDisplayList() : nullptr;
  if (list) CollectTexts(movie, list->GetUpdateRoot(), &texts);
  return texts;
}

// Counts the frame even when no picture is wanted, since Frame paces its waits by this number.
void CKD_MenuScript::AfterDraw(void* user, ORV::CRenderDevice* device) {
  auto* self = static_cast<CKD_MenuScript*>(user);
  if (self) self->m_uDrawnFrames.fetch_add(1);
  if (!self || !self->m_bPngPending.load() || !device) return;
  const std::string file = self->m_strPngFile;
  pl::gfx::IDevice* native = device->GetNativeDevice();
  pl::gfx::ISurface* back = nullptr;
  pl::gfx::SurfaceDesc desc{};
  const bool sized = native && !pl::gfx::Failed(native->GetBackBuffer(0, 0, &back)) && back &&
                     !pl::gfx::Failed(back->GetDesc(&desc));
  pl::gfx::SafeRelease(back);
  pl::gfx::Image image;
  std::vector<uint8_t> png;
  bool written = false;
  if (sized && pl::gfx::ReadBackBufferImage(native, desc.width, desc.height, &image) &&
      !pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) {
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
      written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
      // fclose stands first in the test so that the file is closed even after a short write.
      written = std::fclose(out) == 0 && written;
    }
  }
  SayScript(written ? "wrote" : "could not write (no pixels)", file);
  // Cleared last, whether or not the write worked: Frame starts no step while the flag is set, so
  // a quit after a png waits for the file.
  self->m_bPngPending.store(false);
}

// True only when a quit step runs; a script that runs out of steps just stays idle.
bool CKD_MenuScript::Frame() {
  for (auto it = m_oReleases.begin(); it != m_oReleases.end();) {
    // Held keys count calls of Frame, not drawn frames: a count of 3 lets the key go on the third
    // call, and that same call may go on to the next step.
    if (--it->second > 0) {
      ++it;
      continue;
    }
    pl::gfx::PushInputKey(it->first.c_str(), false);
    it = m_oReleases.erase(it);
  }
  // A step waits for the keys of the last one to be let go.
  if (!m_oReleases.empty() || m_bPngPending.load() || m_uStep >= m_oSteps.size()) return false;
  const SStep& step = m_oSteps[m_uStep];
  const bool anyPage = step.page == "-";
  CKD_ZFlashFile* page = anyPage ? nullptr : FindInputPage(step.page);
  const uint32_t drawn = m_uDrawnFrames.load();
  const bool newFrame = drawn != m_uSeenDrawnFrames;
  m_uSeenDrawnFrames = drawn;
  if (!page && !anyPage) {
    // The wait starts over when the page goes away, so its frames must come in one unbroken stay.
    m_iFramesOnPage = 0;
    return false;
  }
  // Without a drawing hook (nothing drawn yet) every pass counts.
  if (drawn != 0 && !newFrame) return false;
  // With frames 2, the counted passes that find 0 and 1 wait and the third runs the step; with 0
  // the first one does.
  if (m_iFramesOnPage++ < step.frames) return false;
  m_iFramesOnPage = 0;
  // Advanced before the step runs, so a key that cannot be pressed is logged and the script moves
  // on.
  ++m_uStep;
  switch (step.kind) {
    case kKey:
      if (pl::gfx::PushInputKey(step.argument.c_str(), true)) {
        m_oReleases.emplace_back(step.argument, kKeyHoldFrames);
        SayScript("key", step.argument + " on " + step.page);
      } else {
        SayScript("cannot press", step.argument);
      }
      return false;
    case kPng:
      // The name must be set before the flag, because AfterDraw reads it as soon as it sees the
      // flag.
      m_strPngFile = step.argument;
      m_bPngPending.store(true);
      return false;
    case kTexts:
      SayScript("texts of", step.page);
      for (const std::string& t : PageTexts(page)) SayScript("text", t);
      return false;
    case kQuit:
      SayScript("quit", "");
      return true;
  }
  return false;
}
