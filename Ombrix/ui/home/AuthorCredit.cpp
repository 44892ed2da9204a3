/*
 * Builds the credit line in one pass in the constructor: a symbol, the author and the version, set
 * side by side in the footnote font. Nothing is kept in members or updated later; Qt's parent
 * ownership frees the labels and the layout.
 */
#include "home/AuthorCredit.h"

#include "DisplayText.h"
#include "components/SymbolImage.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString authorName = QStringLiteral("Ruvelko");

} // namespace

AuthorCredit::AuthorCredit(QWidget* parent) : QWidget(parent) {
    const QFont font = textStyleFont(TextStyle::footnote);
    // The symbol is as high as a line of the text beside it, so it grows with the font.
    const int symbolSize = QFontMetrics(font).height();
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(QStringLiteral("person.crop.circle.fill"), symbolSize,
                                   palette().color(QPalette::Highlight), devicePixelRatioF()));
    symbol->setFixedSize(symbolSize, symbolSize);

    // The name is escaped because the label is rich text, where a "<" or "&" in it would be read
    // as markup.
    auto* madeBy = new QLabel(tr("Made by <b>%1</b>").arg(authorName.toHtmlEscaped()), this);
    madeBy->setTextFormat(Qt::RichText);
    madeBy->setFont(font);

    auto* version = new QLabel(tr("· v%1").arg(QString::fromStdString(appVersion())), this);
    version->setTextFormat(Qt::PlainText);
    version->setFont(font);
    setTextTint(version, Tint::secondary);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbol);
    row->addWidget(madeBy);
    row->addWidget(version);
}
