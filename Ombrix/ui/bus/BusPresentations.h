#pragma once

#include "UIBus.h"
#include "bus/OperationOverlay.h"
#include "bus/ToastView.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>

class PasswordPrompt;
class TextPrompt;

// Shows everything the request bus asks of the user in one window: attach it once to the widget that
// holds the window's whole content.
//
// - The running operation: an OperationOverlay over the content (input to the content under it is
//   blocked; when the overlay goes, the keyboard focus returns where the window had it, or to the
//   content when that is gone).
// - The toast: a ToastView at the bottom of the content, above the overlay; its "Show" calls `reveal`.
// - The alert: a window-modal message box with "OK"; closing it clears the bus's alert. A message too
//   tall for a share of the screen, or with a line too wide to wrap at its words (a path), shows in a
//   read-only view that wraps anywhere and scrolls, so that the box and its button stay on the screen.
//   The bus shows one alert at a time: the next one comes when this one is closed.
// - The password request: the PasswordPrompt sheet, which stays open while the password is checked and
//   closes `passwordCloseDelay` after an answer unless a new request (a wrong password) came meanwhile,
//   and at once when the request is withdrawn by the flow that asked (its archive was closed).
// - The text request: the TextPrompt; the confirmed answer is trimmed (and may be empty); Cancel
//   answers none.
//
// Each prompt's reply is called exactly once, after its field on the bus was cleared. Main thread only.
class BusPresentations : public QObject {
    Q_OBJECT
public:
    using RevealFile = std::function<void(const std::filesystem::path&)>;

    static constexpr std::chrono::milliseconds defaultPasswordCloseDelay{700};
    static constexpr std::chrono::milliseconds overlayFade{150};
    static constexpr std::chrono::milliseconds toastTransition{300};

    // Attaches to `content` (becomes its child) and shows `bus` (not owned; it outlives the window).
    // `reveal` shows a file in the file manager. `passwordCloseDelay` is how long the password sheet
    // stays after an answer.
    BusPresentations(QWidget* content, UIBus* bus, RevealFile reveal,
                     std::chrono::milliseconds passwordCloseDelay = defaultPasswordCloseDelay);

    // What is shown now, for the window and its tests; nullptr when nothing is.
    OperationOverlay* operationOverlay() const { return overlay_; }
    ToastView* toastView() const { return toast_; }
    QMessageBox* alertBox() const { return alert_; }
    PasswordPrompt* passwordPrompt() const; // nullptr while the sheet is closed
    TextPrompt* textPrompt() const;         // nullptr while the prompt is closed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void operationChanged();
    void removeOverlay();
    void toastChanged();
    void removeToast();
    void alertChanged();
    void passwordRequestChanged();
    void showPasswordPrompt();
    void answerPassword(std::optional<QString> password);
    void cancelPrompt();
    void textRequestChanged();
    void answerText(std::optional<QString> text);
    void placePresentations();
    bool isBlockedInput(QObject* watched, QEvent* event) const;

    QWidget* content_;    // not owned (parent)
    QPointer<UIBus> bus_; // not owned
    RevealFile reveal_;
    std::chrono::milliseconds passwordCloseDelay_;
    QPointer<OperationOverlay> overlay_; // owned by content_
    QPointer<QWidget> focusBeforeOverlay_;
    QPointer<ToastView> toast_;   // owned by content_
    QPointer<QMessageBox> alert_; // owned by content_
    QUuid alertId_;
    PasswordPrompt* passwordPrompt_; // owned by content_
    bool showPrompt_ = false;
    QString lastPromptName_;
    bool lastPromptWrong_ = false;
    bool answeringPassword_ = false; // this presenter is clearing the request it answers
    TextPrompt* textPrompt_;         // owned by content_
};
