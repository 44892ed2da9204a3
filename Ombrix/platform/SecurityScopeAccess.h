#pragma once

#include <filesystem>
#include <vector>

namespace Platform {

// Security-scoped access to several files for as long as the guard lives: access to each is started on
// construction, and on destruction exactly the accesses that did start are stopped, however the owner's
// scope is left (return, exception, a coroutine's co_return after it suspended). Not copyable, so no
// access is ever stopped twice.
class SecurityScopeAccess {
public:
    explicit SecurityScopeAccess(const std::vector<std::filesystem::path>& urls);
    ~SecurityScopeAccess();

    SecurityScopeAccess(const SecurityScopeAccess&) = delete;
    SecurityScopeAccess& operator=(const SecurityScopeAccess&) = delete;

private:
    std::vector<std::filesystem::path> started_;
};

} // namespace Platform
