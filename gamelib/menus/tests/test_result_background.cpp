// The results background: the page's own movie stops drawing when it opens
// (the finished race shows behind it); without a race it opens as a plain
// screen.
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

TEST_F(ResultBackground, OpeningHidesThePagesOwnMovieAndNeedsNoRace) {
  CVOS_ZVResultBackground::SetRace(nullptr);
  const int id = Player().Load(Movie("front_plain").c_str(), 0, &MakeResultBackground, 0, 0);
  ASSERT_NE(0, id);
  CKD_ZFlashFile* movie = Player().GetFlashFile(id);
  ASSERT_NE(nullptr, dynamic_cast<CVOS_ZVResultBackground*>(movie->GetView()));
  Frame();
  EXPECT_TRUE(movie->IsViewInitialised());
  EXPECT_FALSE(movie->GetDisplayList()->IsVisible());
}

}  // namespace
