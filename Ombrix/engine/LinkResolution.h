#pragma once

#include <string_view>

namespace ArchiveEngine {

// Whether the symbolic link at `linkRelative` (plain components below the folder `rootFd`) resolves
// inside that folder when every link on the way is followed as the system would: through links that
// are on disk now, including links to links. Each link text may look harmless on its own while a
// chain of them leads out ("l1" -> "l2/..", "l2" -> "."). A path that ends at something missing, or
// loops, leads nowhere and counts as inside.
bool linkResolvesInside(int rootFd, std::string_view linkRelative);

} // namespace ArchiveEngine
