#pragma once

// Answering the password prompt shown on the bus as the window's presenter does: clear the field,
// then reply. Header only, for the interface's tests too.

#include "UIBus.h"

#include <optional>
#include <utility>

namespace modeltest {

// Answers the password prompt shown now with `answer` (none means Cancel); returns whether one was
// shown. As a condition of testloop::runUntil it waits for the prompt and answers it.
inline bool answerShownPassword(UIBus& bus, std::optional<QString> answer) {
    auto request = bus.passwordRequest();
    if (!request)
        return false;
    bus.setPasswordRequest(std::nullopt);
    request->reply(std::move(answer));
    return true;
}

} // namespace modeltest
