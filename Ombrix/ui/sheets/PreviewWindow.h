#pragma once

#include "bus/ToastView.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <vector>

class FileIcon;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The application's own preview of a file extracted for viewing: an image scaled to fit, the first
// 1 MiB of a text file, or otherwise the file's icon and name with "Open With Default App". Space and
// Escape (and the window's close button) ask to close it; the arrow keys ask for the previous or next
// item of the list it pages through. It never closes itself and never changes what it shows on its
// own: its presenter answers those requests. The file is read on the thread pool. When "Open With
// Default App" opens nothing (the desktop has no application for the file), a problem toast at the
// window's bottom says so. Main thread only.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize initialSize{720, 540};
    static constexpr qint64 textLimit = 1 << 20; // bytes of a text file shown

    // What a file previews as.
    struct Content {
        enum class Kind { image, text, other };
        Kind kind = Kind::other;
        QImage image;
        QString text;
    };
    // Reads `file`: an image when it decodes as one, text (its first textLimit bytes, UTF-8) when its
    // type is a kind of plain text, otherwise nothing. Safe on any thread.
    static Content load(const std::filesystem::path& file);

    // A top-level window owned by `parent`, not yet shown.
    explicit PreviewWindow(QWidget* parent);

    // Shows `file`, one of `items` (the list the arrow keys page through), and brings the window to the
    // front with the keyboard focus. The window first shows centred over its owner's window (or the
    // screen), wholly on that screen. While a modal window is open (the password prompt for the file,
    // which closes a moment later and then gives the focus back to its own window), the window comes to
    // the front again once that one has closed.
    void showItem(const std::filesystem::path& file, std::vector<std::filesystem::path> items);

    const std::filesystem::path& file() const { return file_; }
    // Whether the file's content is on screen (false while it is being read).
    bool isLoaded() const { return loaded_; }
    Content::Kind kind() const { return kind_; }
    QLabel* imageLabel() const { return image_; }
    QPlainTextEdit* textView() const { return text_; }
    QPushButton* openButton() const { return open_; }
    QLabel* fileNameLabel() const { return name_; }
    // The toast that says the file could not be opened; nullptr when none is shown.
    ToastView* problemToast() const { return problem_; }

signals:
    void navigateRequested(const std::filesystem::path& file);
    void closeRequested();
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeOtherPage();
    void placeOverOwner();
    void showContent(const Content& content);
    void showScaledImage();
    void comeToFront();
    void comeToFrontAfter(QWidget* modal);
    void showProblem(const QString& text);
    void step(int offset);

    std::filesystem::path file_;
    std::vector<std::filesystem::path> items_;
    bool loaded_ = false;
    Content::Kind kind_ = Content::Kind::other;
    QImage picture_;
    uint64_t reads_ = 0; // raised by every file shown; only the latest read is shown
    // Every widget below is a child of the window (not owned here).
    QStackedWidget* pages_;
    QLabel* image_;
    QPlainTextEdit* text_;
    FileIcon* icon_;
    QLabel* name_;
    QPushButton* open_;
    QPointer<ToastView> problem_;       // a child while shown
    QPointer<QWidget> modalBeforeShown_; // the modal window this one waits to close
};
