#include <gtest/gtest.h>

#include <string>

#include "kerravel_json_reader.h"

namespace kerravel {
namespace {

// Deep empty levels still read: the limit counts the levels around a value.
TEST(JsonPlaces, SixtyFiveEmptyLevelsStillRead) {
    const nlohmann::ordered_json value = ParseJson(std::string(65, '[') + std::string(65, ']'));
    EXPECT_TRUE(value.is_array());
}

}  // namespace
}  // namespace kerravel
