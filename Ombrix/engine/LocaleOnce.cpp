#include "EngineSetup.h"

#include <clocale>
#include <mutex>

namespace ArchiveEngine {

// libarchive converts entry names through the C library's multibyte functions, which only handle
// UTF-8 once the character-type locale says so. Operations may start on several threads at once.
void localeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { std::setlocale(LC_CTYPE, "C.UTF-8"); });
}

} // namespace ArchiveEngine
