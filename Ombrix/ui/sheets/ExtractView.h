#pragma once

#include "ExtractRequest.h"
#include "sheets/FileNameField.h"

#include <QDialog>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class FolderChoice;
class FormSection;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QPushButton;

// The sheet in which the user chooses where and how to extract an archive or a part of it: the name of
// the folder to create, the folder it goes into, what to do with files that exist, and whether to show
// the result in the file manager. It does no extraction: its one completion gets an ExtractRequest, or
// none for Cancel (Escape and the window's close button too), and is called at most once. The sheet
// never closes itself: the presenter closes it. Main thread only.
class ExtractView : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize initialSize{460, 330};
    using Completion = std::function<void(std::optional<ExtractRequest>)>;

    // `count` is the number of entries chosen (a folder counts once), none for the whole archive. The
    // folder name starts as the archive's base name and the folder as the archive's own (the default
    // destination for an archive opened from inside another one).
    ExtractView(std::filesystem::path archive, std::optional<int64_t> count, Completion onDone,
                QWidget* parent = nullptr);

    // "Extract All", or "Extract N item(s)".
    static QString header(std::optional<int64_t> count);

    // Calls the completion with the destination (the folder, plus the trimmed name with "/" made "-"
    // when a name is given), the overwrite mode and the reveal choice. There is nothing to refuse.
    void submit();

    FileNameField* nameField() const { return name_; }
    FolderChoice* folderChoice() const { return folder_; }
    FormSection* destinationSection() const { return destination_; }
    QAbstractButton* overwriteButton(OverwriteMode mode) const;
    QCheckBox* revealToggle() const { return reveal_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void reject() override;

private:
    void finish(std::optional<ExtractRequest> request);

    bool finished_ = false;
    Completion onDone_;
    // Every widget below is a child of the sheet (not owned here).
    FormSection* destination_;
    FileNameField* name_;
    FolderChoice* folder_;
    QButtonGroup* overwrite_;
    QCheckBox* reveal_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};
