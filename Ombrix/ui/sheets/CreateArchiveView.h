#pragma once

#include "CreateRequest.h"
#include "OutFormat.h"
#include "sheets/FileNameField.h"

#include <QDialog>
#include <QSize>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class FolderChoice;
class FormSection;
class PasswordField;
class PasswordReveal;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class SymbolLine;

// The sheet that names and configures a new archive, in one of two modes: creating an archive from
// files and folders, or converting an open archive into another format. It does no archive work: it
// checks the user's choices and hands one CreateRequest to its presenter. Its one completion gets the
// request, or none for Cancel (Escape and the window's close button too); it is called at most once.
// The sheet never closes itself: the presenter closes it. Main thread only.
class CreateArchiveView : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize initialSize{480, 580};

    struct Create {
        std::vector<std::filesystem::path> sources; // files and folders to compress, never empty
    };
    struct Convert {
        std::filesystem::path from; // the open archive
        bool encrypted = false;     // whether its listing holds encrypted entries
    };
    using Mode = std::variant<Create, Convert>;
    using Completion = std::function<void(std::optional<CreateRequest>)>;

    struct SplitPreset {
        const char* label;
        int64_t bytes;
    };
    static constexpr std::array<SplitPreset, 6> splitPresets = {{{"10 MB · email", 10000000},
                                                                 {"25 MB · Gmail", 25000000},
                                                                 {"100 MB", 100000000},
                                                                 {"700 MB · CD", 700000000},
                                                                 {"1 GB", 1000000000},
                                                                 {"4 GB · FAT32 USB", 4000000000}}};

    // Builds the sheet with the mode's defaults applied (name, folder and format proposed from the
    // sources or the archive: 7Z for a conversion, or ZIP with an AES-256 password turned on when the
    // archive holds encrypted entries). Not shown yet. One file's name keeps its extension for GZ, BZ2 and
    // XZ, which give the file back under that name (notes.txt.gz), and drops it for the archive formats
    // (notes.zip); a proposed name that the user has not changed follows each change of format.
    CreateArchiveView(Mode mode, Completion onDone, QWidget* parent = nullptr);

    // The header of the first section: the archive's file name when converting, the single source's
    // name, or "N items".
    static QString summary(const Mode& mode);
    // Whether the mode creates from exactly one source that exists and is not a folder (links followed).
    static bool isSingleFileSource(const Mode& mode);
    // GZ, BZ2 and XZ compress one file only; every other format is always allowed.
    static bool isAllowed(OutFormat format, bool singleFileSource);
    static QString formatDescription(OutFormat format);
    // "Creates <name>.<ext>.001, .002 … Open the .001 part to extract." ("archive" for an empty name).
    static QString splitFooter(const QString& name, OutFormat format);

    // Checks the choices: on success calls the completion with the request; otherwise shows the first
    // problem in the error row ("Enter a valid name.", "Enter a password.", "Passwords don’t match.").
    void submit();

    // The current choices and the sheet's parts, for the presenter and the tests.
    const Mode& mode() const { return mode_; }
    OutFormat format() const;
    const std::filesystem::path& folder() const;
    std::optional<QString> error() const;
    FileNameField* nameField() const { return name_; }
    QLabel* extensionLabel() const { return extension_; }
    FormSection* nameSection() const { return nameSection_; }
    FolderChoice* folderChoice() const { return folder_; }
    QComboBox* formatPicker() const { return format_; }
    QComboBox* levelPicker() const { return level_; }
    FormSection* formatSection() const { return formatSection_; }
    FormSection* securitySection() const { return securitySection_; }
    QCheckBox* passwordToggle() const { return usePassword_; }
    QComboBox* encryptionPicker() const { return encryption_; }
    PasswordField* passwordField() const { return password_; }
    PasswordField* verifyField() const { return confirm_; }
    FormSection* splitSection() const { return splitSection_; }
    QCheckBox* splitToggle() const { return split_; }
    QComboBox* partSizePicker() const { return splitSize_; }
    QCheckBox* junkToggle() const { return excludeJunk_; }
    QCheckBox* openAfterToggle() const { return openAfter_; }
    SymbolLine* errorRow() const { return errorRow_; }
    // Above the buttons, shown while converting an archive with encrypted entries into a copy that the
    // chosen format or settings leave unencrypted: "The converted archive won’t be encrypted."
    SymbolLine* encryptionWarning() const { return encryptionWarning_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void reject() override;

private:
    QWidget* makeForm();
    FormSection* makeNameSection(QWidget* form);
    FormSection* makeFormatSection(QWidget* form);
    FormSection* makeSecuritySection(QWidget* form);
    FormSection* makeSplitSection(QWidget* form);
    FormSection* makeOptionsSection(QWidget* form);
    void applyDefaults();
    std::string proposedName(OutFormat format) const;
    void formatChanged();
    void updateVisibility();
    void updateSplitFooter();
    bool encryptsCopy() const;
    std::optional<QString> problem() const;
    CreateRequest request() const;
    void finish(std::optional<CreateRequest> request);

    Mode mode_;
    // Every widget below is a child of the sheet (not owned here).
    Completion onDone_;
    bool singleFileSource_;
    bool finished_ = false;
    QScrollArea* scroll_;
    FormSection* nameSection_;
    FileNameField* name_;
    QLabel* extension_;
    FolderChoice* folder_;
    FormSection* formatSection_;
    QComboBox* format_;
    QComboBox* level_;
    FormSection* securitySection_;
    QCheckBox* usePassword_;
    QComboBox* encryption_;
    PasswordReveal* reveal_;
    PasswordField* password_;
    PasswordField* confirm_;
    FormSection* splitSection_ = nullptr;
    QCheckBox* split_ = nullptr;
    QComboBox* splitSize_ = nullptr;
    QCheckBox* excludeJunk_ = nullptr;
    QCheckBox* openAfter_;
    SymbolLine* errorRow_;
    SymbolLine* encryptionWarning_;
    QPushButton* cancel_;
    QPushButton* confirmButton_;
};
