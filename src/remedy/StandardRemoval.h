#pragma once

#include "remedy/RemovalServices.h"

namespace veridon {

class Environment;

// Removal's services over an environment: its processes (ended when their image
// is the very file), delete at restart through its registry, its browser's URL
// cache, real pauses.
RemovalServices standardRemovalServices(Environment& environment);

} // namespace veridon
