#pragma once
// How the other parts of a ping wait for its water-column image, so that they change the view in
// the paint that shows the image.

#include <chrono>

namespace image_pacing {

// Images count as coming while the last one is at most this old.
constexpr std::chrono::milliseconds kImagesCome(250);
// How long a part waits for the image at most.
constexpr int kWaitMs = 70;

}  // namespace image_pacing
