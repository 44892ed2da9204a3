/*
 * Lays out a fixed part, the up and root buttons, and a nested layout that rebuild() empties and
 * refills from the browser's folder components. A click does not change the bar directly: it asks
 * the browser to open a folder, and the browser's folderChanged signal leads back to rebuild().
 * Component names are escaped for display, and componentTitles() reverses that.
 */
#include "archive/BreadcrumbBar.h"

#include "archive/ArchiveBrowser.h"
#include "components/PlainText.h"
#include "components/SymbolImage.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int itemSpacing = 2;
constexpr int afterUpButton = 6;

QToolButton* borderlessButton(const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // A single ampersand in a button's text would mark a shortcut letter and not be shown, so
    // names must be escaped first.
    button->setText(mnemonicSafe(title));
    // Without a focus policy, a click on the bar leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

BreadcrumbBar::BreadcrumbBar(ArchiveBrowser& browser, QAction* enclosingFolder, QWidget* parent)
    : QWidget(parent), browser_(browser) {
    setTextStyle(this, TextStyle::callout);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(itemSpacing);

    auto* up = new QToolButton(this);
    up->setAutoRaise(true);
    up->setFocusPolicy(Qt::NoFocus);
    // The action supplies the button's icon, text and enabled state and is triggered by a click,
    // so no connection is needed here.
    up->setDefaultAction(enclosingFolder);
    layout->addWidget(up);
    layout->addSpacing(afterUpButton);

    auto* root = borderlessButton(browser.session()->displayName(), this);
    root->setObjectName(QStringLiteral("rootButton"));
    root->setIcon(symbolIcon(QStringLiteral("doc.zipper"), palette().color(QPalette::ButtonText)));
    root->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The empty path stands for the archive's root. This button lies outside the nested layout, so
    // rebuild() leaves it alone.
    connect(root, &QToolButton::clicked, this, [this] { browser_.open({}); });
    layout->addWidget(root);

    components_ = new QHBoxLayout();
    components_->setSpacing(itemSpacing);
    layout->addLayout(components_);
    layout->addStretch(1);

    connect(&browser_, &ArchiveBrowser::folderChanged, this, &BreadcrumbBar::rebuild);
    rebuild();
}

void BreadcrumbBar::rebuild() {
    // takeAt() gives up the layout item but not its widget, which stays a child of the bar. Both
    // are deleted, or the old buttons would remain on show.
    while (QLayoutItem* item = components_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList parts = browser_.folderComponents();
    const QFont chevronFont = textStyleFont(TextStyle::caption2);
    const QPixmap chevron =
        symbolPixmap(QStringLiteral("chevron.right"), QFontMetrics(chevronFont).height() * 3 / 4,
                     tintColor(Tint::tertiary, palette()), devicePixelRatioF());
    for (int index = 0; index < parts.size(); ++index) {
        auto* separator = new QLabel(this);
        separator->setPixmap(chevron);
        components_->addWidget(separator);
        auto* button = borderlessButton(parts[index], this);
        // The index is captured by value, so each button keeps its own depth: in a/b/c the button
        // for b passes 1.
        connect(button, &QToolButton::clicked, this, [this, index] { browser_.openBreadcrumb(index); });
        components_->addWidget(button);
    }
}

QStringList BreadcrumbBar::componentTitles() const {
    QStringList titles;
    for (int index = 0; index < components_->count(); ++index) {
        // The layout holds chevron labels as well; the cast gives null for them, so they are
        // passed over.
        if (const auto* button = qobject_cast<QToolButton*>(components_->itemAt(index)->widget()))
            titles.append(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    return titles;
}
