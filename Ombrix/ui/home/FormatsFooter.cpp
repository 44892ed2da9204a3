/*
 * Stacks two fixed caption lines, one for the formats that open and one for those that can be
 * created. Both lists are literal text, so they must be edited by hand when the supported formats
 * change.
 */
#include "home/FormatsFooter.h"

#include "components/SymbolLine.h"

#include <QVBoxLayout>

FormatsFooter::FormatsFooter(QWidget* parent) : QWidget(parent) {
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    lines->addWidget(new SymbolLine(
        QStringLiteral("tray.and.arrow.down"),
        tr("Opens ZIP, RAR, RAR5, 7Z, TAR, GZ, BZ2, XZ, ISO, CAB, LZH, XAR, CPIO, DEB, RPM, JAR, APK, IPA"),
        TextStyle::caption, Tint::secondary));
    lines->addWidget(new SymbolLine(QStringLiteral("tray.and.arrow.up"),
                                    tr("Creates ZIP (AES-256), 7Z, TAR, TAR.GZ, TAR.BZ2, TAR.XZ"),
                                    TextStyle::caption, Tint::secondary));
}
