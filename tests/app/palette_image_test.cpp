// The palette grid's rule for which entry a mouse release picks.

#include <gtest/gtest.h>

#include <cstdint>

#include "kerravel_palette_image.h"

namespace kerravel {
namespace {

TEST(PaletteGridTest, ReleasesSelectTheCellUnderOrNearestThePointer) {
    struct Case {
        std::int32_t X, Y, Index;
    };
    const Case cases[] = {{0, 0, 0},      {9, 9, 0},        {10, 0, 1},      {0, 10, 32},  {319, 79, 255},
                          {20, 15, 34},   {-5, -5, 0},      {-1000, 35, 96}, {320, 0, 31}, {5000, 5000, 255},
                          {15, -1, 1},    {-1, 85, 224}};
    for (const Case& c : cases) {
        EXPECT_EQ(PaletteIndexAt(c.X, c.Y), c.Index) << c.X << "," << c.Y;
    }
}

}  // namespace
}  // namespace kerravel
