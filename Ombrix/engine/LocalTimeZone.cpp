#include "EngineSetup.h"

#include <cstdlib>

namespace ArchiveEngine {

// With TZ unset, glibc looks at /etc/localtime again on every local time conversion, to notice a
// changed zone; libarchive converts the date of every ZIP entry, so a large listing spent most of its
// time on those checks. TZ naming the same file keeps the same zone and reads it once.
void readLocalTimeZoneOnce() {
    setenv("TZ", ":/etc/localtime", 0); // 0: a TZ of the user's own, even an empty one, stays
}

} // namespace ArchiveEngine
