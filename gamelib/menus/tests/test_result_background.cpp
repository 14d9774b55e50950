// The results background: the page's own movie stops drawing when it opens
// (the race's camera turns to the track behind it) and draws again from its
// first update; without a race it opens as a plain screen.
#include <gtest/gtest.h>

#include "gamelib/menus/results/CVOS_ZVResultBackground.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "orv/Memory.h"

using namespace menutest;

namespace {

CKD_ZView* MakeResultBackground(CKD_ZFlashFile* movie, const char*) {
  return ORV::GMemNew<CVOS_ZVResultBackground>(ORV::gmem, "", 0, "", movie);
}

class ResultBackground : public MenuFixture {};

// The movie hides as the page opens (the race's camera turns under it) and
// draws from the page's first update on: a page left hidden never showed.
TEST_F(ResultBackground, OpeningHidesThePagesOwnMovieUntilItsFirstUpdateAndNeedsNoRace) {
  CVOS_ZVResultBackground::SetRace(nullptr);
  const int id = Player().Load(Movie("front_plain").c_str(), 0, &MakeResultBackground, 0, 0);
  ASSERT_NE(0, id);
  CKD_ZFlashFile* movie = Player().GetFlashFile(id);
  auto* page = dynamic_cast<CVOS_ZVResultBackground*>(movie->GetView());
  ASSERT_NE(nullptr, page);
  Frame();
  EXPECT_TRUE(movie->IsViewInitialised());
  page->InitWindow(0);
  EXPECT_FALSE(movie->GetDisplayList()->IsVisible());
  Frame();
  EXPECT_TRUE(movie->GetDisplayList()->IsVisible());
}

}  // namespace
