#pragma once

#include "engine/signatures/SignatureSets.h"
#include "platform/OwnPaths.h"

namespace veridon {

// Reads the members of Core.def and Addition.def, keeping each archive open
// while its members are read in turn. Of the copies that `paths` lists for an
// archive the first that opens is read: a damaged update of the user's falls
// back to the installed copy. A failure names the archive and the cause of
// the last copy tried: "Addition.def: Archive file not found".
MemberReader definitionMemberReader(const OwnPaths& paths);

} // namespace veridon
