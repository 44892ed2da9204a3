#pragma once

#include "ByteCountFormatter.h"
#include "PeekListing.h"

#include <QWidget>

// The preview of one archive: a header with the archive's icon, name, summary and format badge; the
// indented list of entries (or the error placeholder); a footer. Read-only: nothing reacts to clicks.
// Child widgets carry object names ("name", "subtitle", "formatBadge", "rows", "errorPlaceholder",
// "errorText", "footer") for hosts and tests that look at the structure.
class PeekView : public QWidget {
    Q_OBJECT

public:
    // `name` is the archive's file name; `sizeFormatter` writes every size of this preview.
    PeekView(QString name, PeekListing listing, ByteCountFormatter sizeFormatter, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const PeekListing& listing() const { return listing_; }

private:
    QWidget* makeHeader();
    QWidget* makeHeaderTexts();
    QWidget* makeFormatBadge();
    QWidget* makeErrorPlaceholder();
    QWidget* makeListRows();
    QWidget* makeFooter();
    QString subtitle() const;

    QString name_;
    PeekListing listing_;
    ByteCountFormatter sizeFormatter_;
};
