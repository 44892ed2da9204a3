#pragma once

#include <QImage>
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
// own: its presenter answers those requests. The file is read on the thread pool. Main thread only.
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

    // Shows `file`, one of `items` (the list the arrow keys page through), and raises the window. The
    // window first shows centred over its owner's window (or the screen), wholly on that screen.
    void showItem(const std::filesystem::path& file, std::vector<std::filesystem::path> items);

    const std::filesystem::path& file() const { return file_; }
    // Whether the file's content is on screen (false while it is being read).
    bool isLoaded() const { return loaded_; }
    Content::Kind kind() const { return kind_; }
    QLabel* imageLabel() const { return image_; }
    QPlainTextEdit* textView() const { return text_; }
    QPushButton* openButton() const { return open_; }
    QLabel* fileNameLabel() const { return name_; }

signals:
    void navigateRequested(const std::filesystem::path& file);
    void closeRequested();
    void loaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeOtherPage();
    void placeOverOwner();
    void showContent(const Content& content);
    void showScaledImage();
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
};
