/*
 * Words the refusals of values outside their range: RefusalText builds on RangeText, and
 * CheckTextValue throws the result, while CheckPointSize has its own wording and tests the upper
 * end alone.
 */
#include "kerravel_limits.h"

#include "lec_errors.h"

namespace kerravel {

std::string RangeText(const TRange& range) {
    return std::string(range.Takes) + " from " + std::to_string(range.Low) + " to " + std::to_string(range.High);
}

std::string RefusalText(const std::string& subject, const TRange& range, const std::string& given) {
    return subject + " must be " + RangeText(range) + ", not " + given;
}

void CheckPointSize(std::int32_t size) {
    if (size > kPointSizes.High) {
        throw EKerravelError("The font size " + std::to_string(size) + " is too large to draw (at most " +
                             std::to_string(kPointSizes.High) + " points)");
    }
}

// The value comes in 64 bits wide, so 4294967296 is refused instead of wrapping to 0.
void CheckTextValue(const std::string& name, std::int64_t value, const TRange& range) {
    if (!range.Holds(value)) {
        throw EKerravelError(RefusalText("The " + name, range, std::to_string(value)));
    }
}

}  // namespace kerravel
