#include "sheets/FileNameField.h"

#include "PathText.h"
#include "components/SheetParts.h"

namespace {

// `bytes` without the spaces and tabs around it, as trimmedBlanks does for text: both are ASCII, so no
// byte of a longer character is taken.
std::string trimmedBlankBytes(const std::string& bytes) {
    const size_t begin = bytes.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return bytes.substr(begin, bytes.find_last_not_of(" \t") - begin + 1);
}

} // namespace

FileNameField::FileNameField(QWidget* parent) : QLineEdit(parent) {}

void FileNameField::propose(std::string bytes) {
    proposal_ = std::move(bytes);
    setText(Platform::pathText(proposal_));
    proposalText_ = text();
    proposed_ = true;
}

bool FileNameField::showsProposal() const {
    return proposed_ && text() == proposalText_;
}

std::string FileNameField::trimmedName() const {
    if (showsProposal())
        return trimmedBlankBytes(proposal_);
    return Platform::pathFromText(trimmedBlanks(text())).native();
}
