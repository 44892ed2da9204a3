/*
 * Builds the whole preview as a tree of widgets, once, in the constructor. The make methods return
 * widgets without a parent; the layout each is added to gives it one, so Qt deletes the tree with
 * the view. They read the stored name, listing and size formatter, which must therefore be set
 * before the first of them runs. The listing's error decides both the middle part, rows or
 * placeholder, and the form of the subtitle. Nothing is refreshed later: another listing needs a
 * new view.
 */
#include "PeekView.h"

#include "MiddleElidedLabel.h"
#include "PeekRowDelegate.h"
#include "PeekRowsModel.h"
#include "PeekStyle.h"
#include "SystemSymbols.h"
#include "WorkspaceIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int headerPadding = 14;
constexpr int headerIconSize = 40;
constexpr int errorSymbolSize = 40;
constexpr int defaultPadding = 16;

QFrame* makeDivider() {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    // A plain frame draws its line in the window text colour, so setting the text colour tints the
    // divider.
    PeekStyle::setTextColor(divider, PeekStyle::tertiary(divider->palette()));
    return divider;
}

QLabel* makeText(const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text);
    // QLabel's default is to guess the format, which would render a string that looks like HTML as
    // rich text. Format and error texts come from the listing, so they are shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    PeekStyle::setTextColor(label, color);
    return label;
}

// Sizes summed without overflowing: crafted headers can claim sizes near the 64-bit limit.
qint64 totalSize(const QList<PeekEntry>& entries) {
    qint64 total = 0;
    for (const PeekEntry& entry : entries) {
        // A negative size, such as the -1 of a ZIP record whose 64-bit size is absent, counts as
        // zero instead of lowering the total.
        const qint64 size = std::max<qint64>(entry.size, 0);
        // Compares with the room left before adding: with a total 5 below the maximum, a size of
        // 10 exceeds that room and the total stays at the maximum from then on.
        total = size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                  : total + size;
    }
    return total;
}

} // namespace

PeekView::PeekView(QString name, PeekListing listing, ByteCountFormatter sizeFormatter, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), listing_(std::move(listing)),
      sizeFormatter_(std::move(sizeFormatter)) {
    setMinimumSize(420, 300);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(makeHeader());
    content->addWidget(makeDivider());
    // The only part with a stretch factor, so it takes the spare height while header and footer
    // keep theirs.
    content->addWidget(listing_.error ? makeErrorPlaceholder() : makeListRows(), 1);
    content->addWidget(makeDivider());
    content->addWidget(makeFooter());
}

QWidget* PeekView::makeHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    row->setSpacing(12);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("headerIcon"));
    icon->setFixedSize(headerIconSize, headerIconSize);
    icon->setPixmap(
        WorkspaceIcons::zipArchive().pixmap(QSize(headerIconSize, headerIconSize), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(makeHeaderTexts(), 0, Qt::AlignVCenter);
    // Takes up the spare width, which pushes the badge to the right edge.
    row->addStretch(1);
    if (!listing_.format.isEmpty())
        row->addWidget(makeFormatBadge(), 0, Qt::AlignVCenter);
    return header;
}

QWidget* PeekView::makeHeaderTexts() {
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* name = new MiddleElidedLabel(name_);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(PeekStyle::headline());
    column->addWidget(name);

    QLabel* subtitleLabel = makeText(subtitle(), PeekStyle::subheadline(), PeekStyle::secondary(palette()));
    subtitleLabel->setObjectName(QStringLiteral("subtitle"));
    column->addWidget(subtitleLabel);
    return texts;
}

QWidget* PeekView::makeFormatBadge() {
    const QColor accent = PeekStyle::accent(palette());
    QFont font = PeekStyle::caption();
    font.setWeight(QFont::DemiBold);
    auto* badge = makeText(listing_.format, font, accent);
    badge->setObjectName(QStringLiteral("formatBadge"));
    QColor fill = accent;
    fill.setAlphaF(0.15f);
    // The text height plus the 3 pixels of padding above and below set in the style sheet; the two
    // must change together. Half of it as radius rounds the ends fully: a text height of 14 gives
    // 20 and a radius of 10.
    const int height = QFontMetrics(font).height() + 2 * 3;
    // The HexArgb form carries the fill's alpha into the style sheet; the default form of the
    // colour name would drop it and paint a solid accent behind text of the same colour.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 3px 8px; }")
                             .arg(fill.name(QColor::HexArgb))
                             .arg(height / 2));
    return badge;
}

// Requires listing_.error to hold a value, as it is dereferenced unchecked; the constructor calls
// this only then. The stretches above and below keep symbol and text centred vertically.
QWidget* PeekView::makeErrorPlaceholder() {
    auto* placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("errorPlaceholder"));
    auto* column = new QVBoxLayout(placeholder);
    column->setContentsMargins(defaultPadding, defaultPadding, defaultPadding, defaultPadding);
    column->setSpacing(10);
    column->addStretch(1);

    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("errorSymbol"));
    symbol->setPixmap(SystemSymbols::pixmap(QStringLiteral("lock.doc"), errorSymbolSize,
                                            PeekStyle::secondary(palette()), devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    QLabel* text = makeText(*listing_.error, font(), PeekStyle::secondary(palette()));
    text->setObjectName(QStringLiteral("errorText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
    return placeholder;
}

QWidget* PeekView::makeListRows() {
    auto* rows = new QListView;
    rows->setObjectName(QStringLiteral("rows"));
    // A view takes ownership of neither its model nor its delegate, hence the view passed to both
    // constructors.
    rows->setModel(new PeekRowsModel(listing_, sizeFormatter_, rows));
    rows->setItemDelegate(new PeekRowDelegate(rows));
    // Lets the view measure one row and reuse that size for the rest, which keeps long lists quick
    // to lay out. It holds only while the delegate gives every row the same size.
    rows->setUniformItemSizes(true);
    rows->setAlternatingRowColors(true);
    rows->setSelectionMode(QAbstractItemView::NoSelection);
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows->setFocusPolicy(Qt::NoFocus);
    rows->setFrameShape(QFrame::NoFrame);
    rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inset style: the rows keep a margin from the window's edges.
    auto* inset = new QWidget;
    auto* layout = new QVBoxLayout(inset);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(rows);
    return inset;
}

QWidget* PeekView::makeFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(headerPadding, 8, headerPadding, 8);
    const QFont font = PeekStyle::caption();
    row->addWidget(makeText(tr("Open in Ombrix to extract or edit"), font, PeekStyle::secondary(palette())));
    row->addStretch(1);
    row->addWidget(makeText(tr("Ombrix · Ruvelko"), font, PeekStyle::tertiary(palette())));
    return footer;
}

// Joins the parts in a fixed order, each optional part bringing its own separator. A damaged,
// truncated listing with one encrypted file reads "Damaged archive · Partial list · 1 file · total
// → archive size · 🔒 Password". With an error there is only the archive's size.
QString PeekView::subtitle() const {
    if (listing_.error)
        return sizeFormatter_.string(listing_.archiveSize);
    // The counts and sizes are those of the listed entries: say first when that is not the whole archive.
    QString text;
    if (listing_.damaged)
        text += tr("Damaged archive") + QStringLiteral(" · ");
    if (listing_.truncated)
        text += tr("Partial list") + QStringLiteral(" · ");
    const qint64 files = listing_.fileCount();
    text += files == 1 ? QStringLiteral("1 file") : QString::number(files) + QStringLiteral(" files");
    text += QStringLiteral(" · ") + sizeFormatter_.string(totalSize(listing_.entries));
    // An archive size of zero or less leaves out the arrow and shows the total alone.
    if (listing_.archiveSize > 0)
        text += QStringLiteral(" → ") + sizeFormatter_.string(listing_.archiveSize);
    if (listing_.hasEncryptedEntry())
        text += QStringLiteral(" · 🔒 Password");
    return text;
}
