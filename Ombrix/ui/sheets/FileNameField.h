#pragma once

#include <QLineEdit>

#include <string>

// A sheet's field for the name of a file or folder to make, holding a name proposed from a name on
// disk (the archive's base name, the source's name). A name on disk is bytes and need not be UTF-8: the
// field shows U+FFFD for each byte it cannot show, and that text written back would name another file
// ("caf\xE9" would come back as "caf\xEF\xBF\xBD"). So while the field still shows the proposal, its name
// is the proposal's own bytes; once the user has changed it, it is the text typed, in UTF-8.
class FileNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit FileNameField(QWidget* parent = nullptr);

    // Shows `bytes` as the proposal, replacing what the field held.
    void propose(std::string bytes);
    // Whether the field still shows the last proposal unchanged.
    bool showsProposal() const;
    // The name without the spaces and tabs around it, as bytes: the proposal's own while the field
    // shows it, otherwise the text typed.
    std::string trimmedName() const;

private:
    std::string proposal_;
    QString proposalText_; // the proposal as the field holds it
    bool proposed_ = false;
};
