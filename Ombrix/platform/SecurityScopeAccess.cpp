/*
 * Ties counted accesses to an object's lifetime: the constructor records the paths whose access
 * started and the destructor stops those. A path listed twice is started, recorded and stopped
 * twice.
 */
#include "SecurityScopeAccess.h"

#include "SecurityScope.h"

namespace Platform {

SecurityScopeAccess::SecurityScopeAccess(const std::vector<std::filesystem::path>& urls) {
    started_.reserve(urls.size()); // so that recording a started access cannot throw
    for (const std::filesystem::path& url : urls) {
        if (SecurityScope::startAccessing(url))
            started_.push_back(url);
    }
}

SecurityScopeAccess::~SecurityScopeAccess() {
    for (const std::filesystem::path& url : started_)
        SecurityScope::stopAccessing(url);
}

} // namespace Platform
