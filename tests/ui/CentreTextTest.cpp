/*
 * Checks the wording of the count line for a library that may hold videos as well as photos. Each
 * row gives four numbers, in the order photos, videos, selected photos, selected videos, and the
 * exact English text that countText must return for them.
 */
#include <gtest/gtest.h>

#include "ui/BackupPresenter.h"

namespace fotolode::ui::testing {
namespace {

using Counts = BackupPresenter::Counts;

struct CountLineCase {
  const char* name;
  Counts counts;
  const char* expected;
};

// GoogleTest finds this through the type's namespace and prints the row's name when a test fails,
// instead of the bytes of the struct.
void PrintTo(const CountLineCase& c, std::ostream* out) {
  *out << c.name;
}

class ACountLine : public ::testing::TestWithParam<CountLineCase> {};

TEST_P(ACountLine, CountsPhotosAloneUntilVideosAreShown) {
  EXPECT_EQ(BackupPresenter::countText(GetParam().counts).toStdString(), GetParam().expected);
}

// One selected video is enough to change the wording to items and the total to both kinds: {4, 2,
// 3, 1} gives 3 + 1 = 4 of 4 + 2 = 6. Without a selected video, the total is that of the photos
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ACountLine,
    ::testing::Values(CountLineCase{"Nothing", {0, 0, 0, 0}, "No Photos"},
                      CountLineCase{"OnePhoto", {1, 0, 0, 0}, "1 Photo"},
                      CountLineCase{"OneOfOnePhoto", {1, 0, 1, 0}, "1 of 1 Photos Selected"},
                      CountLineCase{"Photos", {6, 0, 0, 0}, "6 Photos"},
                      CountLineCase{"SomePhotosSelected", {6, 0, 4, 0}, "4 of 6 Photos Selected"},
                      CountLineCase{"OneVideo", {0, 1, 0, 0}, "1 Video"},
                      CountLineCase{"Videos", {0, 3, 0, 0}, "3 Videos"},
                      CountLineCase{"OnePhotoOneVideo", {1, 1, 0, 0}, "1 Photo, 1 Video"},
                      CountLineCase{"OnePhotoVideos", {1, 2, 0, 0}, "1 Photo, 2 Videos"},
                      CountLineCase{"PhotosOneVideo", {5, 1, 0, 0}, "5 Photos, 1 Video"},
                      // Digits grouped as the locale the tests run in (English) groups them.
                      CountLineCase{"PhotosVideos", {1234, 56, 0, 0}, "1,234 Photos, 56 Videos"},
                      // Photos alone selected are counted among the photos, videos or not.
                      CountLineCase{"OnlyPhotosSelectedBesideVideos", {4, 2, 3, 0}, "3 of 4 Photos Selected"},
                      CountLineCase{"AVideoSelected", {4, 2, 3, 1}, "4 of 6 Items Selected"},
                      CountLineCase{"OnlyVideosSelected", {4, 2, 0, 2}, "2 of 6 Items Selected"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fotolode::ui::testing
