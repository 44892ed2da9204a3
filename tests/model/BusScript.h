#pragma once

// The user in front of the window, scripted: answers the bus's prompts from queues (as the window's
// presenter does: clear the field, then reply), records every prompt, alert, toast and operation, and
// can press Cancel in the overlay. A prompt without a scripted answer is cancelled.

#include "UIBus.h"

#include <QObject>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace modeltest {

class BusScript : public QObject {
public:
    struct PasswordPrompt {
        QString name;
        bool wrong = false;
    };

    explicit BusScript(UIBus& bus);

    void answerPassword(std::optional<QString> answer) { passwords_.push_back(std::move(answer)); }
    void answerText(std::optional<QString> answer) { texts_.push_back(std::move(answer)); }
    // Presses Cancel in the overlay of the next operation as soon as it reports progress.
    void cancelNextOperation() { cancelNext_ = true; }
    // Leaves password prompts on the bus unanswered (they are still recorded) until released.
    void holdPasswordPrompts() { holdPasswords_ = true; }
    // Answers the password prompt shown now, and every later one, from the script again.
    void releasePasswordPrompts();

    std::vector<PasswordPrompt> passwordPrompts;
    std::vector<UIBus::TextRequest> textPrompts;
    std::vector<UIBus::AlertInfo> alerts; // dismissed as soon as shown
    std::vector<UIBus::Toast> toasts;
    std::vector<QString> operations; // titles, in the order they were shown

private:
    void onPassword();
    void answerShownPassword();
    void onText();
    void onOperation();

    UIBus& bus_;
    std::deque<std::optional<QString>> passwords_;
    std::deque<std::optional<QString>> texts_;
    bool cancelNext_ = false;
    bool holdPasswords_ = false;
};

} // namespace modeltest
