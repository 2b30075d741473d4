#pragma once

#include <cstddef>
#include <functional>

namespace veridon {

// Runs task(0) ... task(count - 1) on a few threads at once and returns when
// all have run. For work that mostly waits on the disk (a deletion on a file
// system that discards freed blocks waits for the device): the waits overlap.
// Tasks must not depend on each other's order.
void runConcurrently(std::size_t count, const std::function<void(std::size_t)>& task);

} // namespace veridon
