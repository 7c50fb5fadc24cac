#include <gtest/gtest.h>

#include <string>

#include "kerravel_json.h"

namespace kerravel {
namespace {

// Deep empty levels still read: the limit counts the levels around a value.
TEST(JsonPlaces, SixtyFiveEmptyLevelsStillRead) {
    const TJsonValue value = ParseJson(std::string(65, '[') + std::string(65, ']'));
    EXPECT_EQ(value.Kind(), TJsonValue::TKind::Array);
}

}  // namespace
}  // namespace kerravel
