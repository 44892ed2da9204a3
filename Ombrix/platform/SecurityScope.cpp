/*
 * Counts open accesses per path in one mutex-guarded map that the three functions share. A path
 * stays in the map only while its count is at least 1, so isAccessing needs no more than a lookup.
 */
#include "SecurityScope.h"

#include "Sandbox.h"

#include <map>
#include <mutex>

namespace Platform::SecurityScope {
namespace {

struct OpenAccesses {
    std::mutex mutex;
    std::map<std::filesystem::path, int> counts;
};

OpenAccesses& openAccesses() {
    static OpenAccesses accesses;
    return accesses;
}

} // namespace

bool startAccessing(const std::filesystem::path& url) {
    if (!isSandboxed())
        return false;
    auto& accesses = openAccesses();
    std::lock_guard lock(accesses.mutex);
    // A path not yet in the map starts at 0, so its first access makes 1.
    ++accesses.counts[url];
    return true;
}

void stopAccessing(const std::filesystem::path& url) {
    auto& accesses = openAccesses();
    std::lock_guard lock(accesses.mutex);
    const auto found = accesses.counts.find(url);
    // After two starts, the first stop leaves 1 and the second reaches 0, which must erase the
    // entry or isAccessing would still find it.
    if (found != accesses.counts.end() && --found->second == 0)
        accesses.counts.erase(found);
}

bool isAccessing(const std::filesystem::path& url) {
    auto& accesses = openAccesses();
    std::lock_guard lock(accesses.mutex);
    return accesses.counts.contains(url);
}

} // namespace Platform::SecurityScope
