#include "kerravel_limits.h"

#include "lec_errors.h"

namespace kerravel {

void CheckPointSize(std::int32_t size) {
    if (size > kPointSizes.High) {
        throw EKerravelError("The font size " + std::to_string(size) + " is too large to draw (at most " +
                             std::to_string(kPointSizes.High) + " points)");
    }
}

}  // namespace kerravel
