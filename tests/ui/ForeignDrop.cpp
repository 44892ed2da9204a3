/*
 * Percent-encodes each path from its native bytes, with no QString in between, so a name that is
 * not UTF-8 survives: byte 0xE9 becomes "%E9", "100%.txt" becomes "100%25.txt" and "/" stays as it
 * is.
 */
#include "ForeignDrop.h"

namespace uitest {

const std::vector<std::string>& namesOfEveryKind() {
    static const std::vector<std::string> names = {"plain.txt", "caf\xC3\xA9.txt", "caf\xE9.txt", "100%.txt",
                                                   "a b.txt"};
    return names;
}

std::unique_ptr<QMimeData> foreignDragOf(const std::vector<std::filesystem::path>& files) {
    QByteArray list;
    for (const std::filesystem::path& file : files)
        list += "file://" + QByteArray::fromStdString(file.native()).toPercentEncoding("/") + "\r\n";
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

} // namespace uitest
