/*
 * Assembles the home window and connects its controls to the model. The constructor first creates
 * the zone, the buttons and the recents pane, then connects them, fills the zone's column from top
 * to bottom and sets zone, divider and pane side by side. Clicks and drops are passed straight on,
 * so what follows from them is decided outside this view.
 */
#include "home/MacHomeView.h"

#include "AppModel.h"
#include "components/ButtonStyle.h"
#include "components/SymbolImage.h"
#include "components/TextStyle.h"
#include "components/Tint.h"
#include "components/WrappingLabel.h"
#include "home/AuthorCredit.h"
#include "home/FormatsFooter.h"
#include "home/HomeDropZone.h"
#include "home/NewArchiveCommand.h"
#include "home/RecentsPane.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString appIconPath = QStringLiteral(":/icons/AppIcon.svg");
constexpr int appIconSize = 112;
constexpr int largeControlHeight = 34;
constexpr int framePadding = 16;

// The application's icon, when the program carries one.
QLabel* makeAppIcon(QWidget* parent) {
    // Checked first because QIcon reports no error for a missing file and would leave an empty 112
    // pixel gap. Callers must handle the nullptr.
    if (!QFile::exists(appIconPath))
        return nullptr;
    auto* icon = new QLabel(parent);
    // Rendered for the screen's pixel ratio: at a ratio of 2 the icon is asked for at 224 device
    // pixels and still fills the 112 pixel label sharply.
    icon->setPixmap(QIcon(appIconPath).pixmap(QSize(appIconSize, appIconSize), parent->devicePixelRatioF()));
    icon->setFixedSize(appIconSize, appIconSize);
    return icon;
}

QWidget* makeTitles(QWidget* parent) {
    auto* titles = new QWidget(parent);
    auto* title = new QLabel(QObject::tr("Drop Files Here"), titles);
    title->setFont(textStyleFont(TextStyle::title, QFont::DemiBold));
    // Its size hint is the whole sentence on one line, so the centred layout item takes that width
    // when there is room and wraps when there is less.
    auto* subtitle = new WrappingLabel(
        QObject::tr("Drop an archive to open it, or files and folders to compress them."), titles);
    // Centres the wrapped lines within the label; the alignment given to the layout below only
    // centres the label itself.
    subtitle->setAlignment(Qt::AlignHCenter);
    setTextTint(subtitle, Tint::secondary);
    auto* column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    return titles;
}

QPushButton* makeLargeButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    // The colour is read from the palette at this moment, so a later change of the button's style
    // needs the icon set again, as makeProminent does.
    button->setIcon(symbolIcon(symbol, button->palette().color(QPalette::ButtonText)));
    button->setMinimumHeight(largeControlHeight);
    button->setAutoDefault(false);
    return button;
}

// The prominent button, its symbol in the colour of its title.
void makeProminent(QPushButton* button, const QString& symbol) {
    // Comes before the icon, whose colour is read from the palette that the button has after
    // styling.
    setProminent(button);
    button->setIcon(symbolIcon(symbol, button->palette().color(QPalette::ButtonText)));
}

} // namespace

MacHomeView::MacHomeView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), dropZone_(new HomeDropZone(this)),
      open_(makeLargeButton(tr("Open Archive…"), QStringLiteral("doc.zipper"), this)),
      newArchive_(makeLargeButton(tr("New Archive…"), QStringLiteral("archivebox"), this)),
      extract_(makeLargeButton(tr("Extract…"), QStringLiteral("arrow.down.doc"), this)),
      recents_(new RecentsPane(model, this)) {
    setWindowTitle(QStringLiteral("Ombrix"));
    makeProminent(open_, QStringLiteral("doc.zipper"));
    // With the view as context object, these connections end when it is destroyed, so no lambda
    // runs with a dangling `this`.
    connect(open_, &QPushButton::clicked, this, [this] { model_.showOpenPanel(); });
    connect(newArchive_, &QPushButton::clicked, this, [this] { chooseFilesToCompress(model_); });
    connect(extract_, &QPushButton::clicked, this, [this] { model_.showExtractPanel(); });
    connect(dropZone_, &HomeDropZone::filesDropped, this,
            [this](const std::vector<std::filesystem::path>& files) { model_.handleOpen(files); });

    icon_ = makeAppIcon(dropZone_);
    auto* stack = new QVBoxLayout(dropZone_);
    // Everything stays inside the frame, with room beside its border (long lines wrap in a narrow
    // window); the credit line keeps its 16 pixels of padding above the frame's bottom.
    constexpr int inside = HomeDropZone::frameInset + framePadding;
    // The sides and the bottom get 36 pixels (20 of inset and 16 of padding), the top only the
    // inset.
    stack->setContentsMargins(inside, HomeDropZone::frameInset, inside, inside);
    stack->setSpacing(22);
    // This stretch and the equal one after the buttons share the spare height, which centres the
    // icon, titles and buttons above the two footer widgets.
    stack->addStretch(1);
    if (icon_)
        stack->addWidget(icon_, 0, Qt::AlignHCenter);
    stack->addWidget(makeTitles(dropZone_), 0, Qt::AlignHCenter);
    stack->addWidget(makeActionButtons(), 0, Qt::AlignHCenter);
    stack->addStretch(1);
    stack->addWidget(new FormatsFooter(dropZone_), 0, Qt::AlignHCenter);
    stack->addWidget(new AuthorCredit(dropZone_), 0, Qt::AlignHCenter);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The only stretch factor in the row: extra window width goes to the zone, while the recents
    // pane keeps its fixed width.
    row->addWidget(dropZone_, 1);
    row->addWidget(divider);
    row->addWidget(recents_);
}

// Moves the buttons from the view, their first parent, into a row inside the drop zone. The zone
// and the buttons must exist before the call.
QWidget* MacHomeView::makeActionButtons() {
    auto* buttons = new QWidget(dropZone_);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QPushButton* button : {open_, newArchive_, extract_}) {
        button->setParent(buttons);
        row->addWidget(button);
    }
    return buttons;
}
