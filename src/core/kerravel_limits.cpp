#include "kerravel_limits.h"

#include "lec_errors.h"

namespace kerravel {

void CheckPointSize(std::int32_t size) {
    if (size > kPointSizes.High) {
        throw EKerravelError("The font size " + std::to_string(size) + " is too large to draw (at most " +
                             std::to_string(kPointSizes.High) + " points)");
    }
}

void CheckTextValue(const std::string& name, std::int64_t value, const TRange& range) {
    if (!range.Holds(value)) {
        const std::string text = "The " + name + " " + std::to_string(value) + " is out of range: " +
                           std::to_string(range.Low) + " to " + std::to_string(range.High);
        throw EKerravelError(text);
    }
}

}  // namespace kerravel
