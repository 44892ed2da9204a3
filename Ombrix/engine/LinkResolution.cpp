/*
 * Decides whether a path below an open folder stays inside it, by walking it one component at a
 * time instead of letting the system follow links. Components still to be walked wait in
 * `pending`, those walked are in `resolved`, and a link's text goes back into `pending` in the
 * link's place. Only a ".." above the root or an absolute link text gives false; a path that leads
 * nowhere counts as inside.
 */
#include "LinkResolution.h"

#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ArchiveEngine {
namespace {

// As many links as the system follows before it gives up with ELOOP.
constexpr int maxLinksFollowed = 40;

void appendComponents(std::string_view text, std::deque<std::string>& out, bool atFront) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t end = std::min(text.find('/', begin), text.size());
        if (end > begin)
            parts.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (atFront)
        out.insert(out.begin(), parts.begin(), parts.end());
    else
        out.insert(out.end(), parts.begin(), parts.end());
}

std::string joined(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components)
        path += (path.empty() ? "" : "/") + component;
    return path;
}

bool readLink(int rootFd, const std::string& path, std::string& text) {
    char buffer[4096];
    const ssize_t length = ::readlinkat(rootFd, path.c_str(), buffer, sizeof buffer);
    // readlinkat cuts a long text short without an error, so a full buffer may hold only part of
    // it and is refused.
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return false;
    text.assign(buffer, static_cast<size_t>(length));
    return true;
}

} // namespace

bool linkResolvesInside(int rootFd, std::string_view linkRelative) {
    std::vector<std::string> resolved; // real folders below the root, never links
    std::deque<std::string> pending;
    appendComponents(linkRelative, pending, false);
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.front());
        pending.pop_front();
        if (component == ".")
            continue;
        if (component == "..") {
            if (resolved.empty())
                return false;
            resolved.pop_back();
            continue;
        }
        resolved.push_back(component);
        const std::string path = joined(resolved);
        struct stat st {};
        if (::fstatat(rootFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return true; // ends at nothing
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            if (++linksFollowed > maxLinksFollowed || !readLink(rootFd, path, text))
                return true; // loops or unreadable: leads nowhere
            if (text.starts_with('/'))
                return false;
            // The link's own name is dropped because its text is relative to the folder that holds
            // it. For a link a/l with text "../b", `resolved` goes back to a, ".." then empties
            // it, and b is looked up at the root.
            resolved.pop_back();
            appendComponents(text, pending, true);
        } else if (!S_ISDIR(st.st_mode) && !pending.empty()) {
            return true; // a file in the middle of a path: leads nowhere
        }
    }
    return true;
}

} // namespace ArchiveEngine
