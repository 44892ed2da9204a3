#pragma once

#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class AppModel;
class BusPresentations;
class ModalWait;

// The content of the application's window. Shows the home window while no archive is open and
// otherwise the archive window of the last open archive (a fresh one whenever that archive changes),
// shows the model's bus over it, and presents the New Archive and Extract sheets while the model asks
// for them (pendingCreate, pendingExtract). A sheet's result first clears the request that shows it,
// which closes the sheet; then a returned request starts AppModel::create or AppModel::extract, which
// nothing waits for. While a modal window is shown (a file panel, a sheet, an alert or a prompt) the
// content and the sheets stay as they are, and what the model asked for meanwhile shows once it has
// closed: nothing is deleted under the panel that is still open, and nothing the user picks in it goes
// to an archive other than the one it was opened for. Main thread only.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    // The home window or the archive window now shown (not owned; a child).
    QWidget* content() const { return content_; }
    // The session whose archive window is shown; none while the home window shows.
    const std::optional<QUuid>& shownSession() const { return shownSession_; }
    // The sheets while they are presented (not owned; children), nullptr otherwise.
    QDialog* newArchiveSheet() const { return createSheet_; }
    QDialog* extractSheet() const { return extractSheet_; }
    BusPresentations* presentations() const { return presentations_; }

signals:
    // The shown content changed; its windowTitle is the window's title.
    void contentChanged(QWidget* content);

private:
    void showRequested();
    void showContent();
    void setContent(QWidget* content, bool takesFocus);
    void followPendingCreate();
    void followPendingExtract();
    void presentSheet(QPointer<QDialog>& slot, QDialog* sheet, std::function<void()> dismissed);
    static void closeSheet(QPointer<QDialog>& slot);

    AppModel& model_;            // not owned; outlives the window
    QWidget* content_ = nullptr; // owned (child)
    std::optional<QUuid> shownSession_;
    BusPresentations* presentations_; // owned (child)
    ModalWait* modalWait_;            // owned (child)
    QPointer<QDialog> createSheet_;   // owned (child)
    std::vector<std::filesystem::path> createSources_;
    QPointer<QDialog> extractSheet_; // owned (child)
    std::filesystem::path extractArchive_;
};
