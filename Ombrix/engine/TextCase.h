#pragma once

#include <string>
#include <string_view>

// Unicode letter case of UTF-8 text, without Qt. Code points are mapped one to one by the C library's
// wide-character functions under a "C.UTF-8" locale object, so the process locale is never touched
// ("ß" stays "ß"; no mapping changes the length in code points). Bytes that are not well-formed UTF-8
// are kept as they are and only ever match themselves. Thread-safe.
namespace TextCase {

// `text` with every code point in upper case ("ärger.txt" gives "ÄRGER.TXT").
std::string uppercased(std::string_view text);

// A query for case-insensitive containment, prepared once and tested against many texts.
// Not thread-safe: one instance per searching thread.
class ContainmentQuery {
public:
    explicit ContainmentQuery(std::string_view query);

    // Whether `text` contains the query ignoring letter case; every text contains the empty query.
    bool isFoundIn(std::string_view text) const;

private:
    std::u32string query_;           // folded code points
    mutable std::u32string scratch_; // folded text, reused to avoid an allocation per test
};

} // namespace TextCase
