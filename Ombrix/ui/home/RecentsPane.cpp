#include "home/RecentsPane.h"

#include "AppModel.h"
#include "LibraryVersionText.h"
#include "RevealInFileManager.h"
#include "components/TextStyle.h"
#include "components/Tint.h"
#include "home/RecentRow.h"
#include "home/SecondClickGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QWidget* makeHeader(QWidget* parent, QPushButton* clear) {
    auto* header = new QWidget(parent);
    auto* title = new QLabel(QObject::tr("Recent"), header);
    setTextStyle(title, TextStyle::headline);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 12, 14, 12);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(clear);
    return header;
}

QLabel* makeVersionLabel(QWidget* parent) {
    auto* version = new QLabel(libraryVersionText(), parent);
    version->setTextFormat(Qt::PlainText);
    setTextStyle(version, TextStyle::caption2);
    setTextTint(version, Tint::tertiary);
    version->setContentsMargins(10, 10, 10, 10);
    return version;
}

} // namespace

RecentsPane::RecentsPane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), clear_(new QPushButton(tr("Clear"), this)),
      body_(new QStackedWidget(this)), empty_(new QLabel(tr("No recent archives"), body_)),
      list_(new QListWidget(body_)), version_(makeVersionLabel(this)) {
    setFixedWidth(paneWidth);
    clear_->setFlat(true);
    clear_->setCursor(Qt::PointingHandCursor);
    connect(clear_, &QPushButton::clicked, this, &RecentsPane::clearRecents);

    empty_->setAlignment(Qt::AlignCenter);
    setTextTint(empty_, Tint::secondary);

    // A sidebar: no frame, the window's background, whole rows selectable.
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows follow the list's width, also when a scroll bar comes and takes some of it.
    list_->setResizeMode(QListView::Adjust);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QListWidget::customContextMenuRequested, this, &RecentsPane::showMenuAt);
    // A click opens the archive at once, and its window replaces this one: the rest of a double click
    // must not reach it. Return opens the row the keyboard chose.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (openRow(item))
            SecondClickGuard::afterClick(window());
    });
    connect(list_, &QListWidget::itemActivated, this, &RecentsPane::openRow);

    body_->addWidget(empty_);
    body_->addWidget(list_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader(this, clear_));
    column->addWidget(body_, 1);
    column->addWidget(version_, 0, Qt::AlignLeft);

    connect(&model_.recents(), &Recents::itemsChanged, this, &RecentsPane::showItems);
    showItems();
}

void RecentsPane::showItems() {
    const QList<Recents::Item>& items = model_.recents().items();
    clear_->setVisible(!items.isEmpty());
    list_->clear();
    for (const Recents::Item& item : items) {
        auto* entry = new QListWidgetItem(list_);
        auto* row = new RecentRow(item.url);
        // As wide as the list (the texts are cut to fit), as high as the row wants.
        entry->setSizeHint(QSize(1, row->sizeHint().height()));
        entry->setToolTip(item.id);
        list_->setItemWidget(entry, row);
    }
    body_->setCurrentWidget(items.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
}

bool RecentsPane::openRow(QListWidgetItem* item) {
    const int row = list_->row(item);
    // A pane already replaced by the archive it opened opens nothing more (a style that activates
    // items on a single click reports that click twice).
    if (!isVisible() || row < 0 || row >= model_.recents().items().size())
        return false;
    openRecent(model_.recents().items()[row]);
    return true;
}

void RecentsPane::openRecent(const Recents::Item& item) {
    model_.open(item.url);
}

void RecentsPane::removeRecent(Recents::Item item) {
    QList<Recents::Item> kept = model_.recents().items();
    kept.removeIf([&](const Recents::Item& other) { return other.matches(item.url); });
    model_.recents().setItems(std::move(kept));
    model_.recents().save();
}

void RecentsPane::clearRecents() {
    model_.recents().setItems({});
    model_.recents().save();
}

std::unique_ptr<QMenu> RecentsPane::menuFor(const Recents::Item& item) {
    auto menu = std::make_unique<QMenu>(this);
    // The actions run after the menu has closed; they hold copies, never the row that may be gone.
    menu->addAction(tr("Open"), this, [this, item] { openRecent(item); });
    menu->addAction(tr("Extract…"), this, [this, item] { model_.setPendingExtract(item.url); });
    menu->addAction(tr("Show in File Manager"), this,
                    [this, item] { revealInFileManager(model_.bus(), {item.url}); });
    menu->addSeparator();
    menu->addAction(tr("Remove from Recents"), this, [this, item] { removeRecent(item); });
    return menu;
}

void RecentsPane::showMenuAt(const QPoint& position) {
    const int row = list_->row(list_->itemAt(position));
    if (row < 0 || row >= model_.recents().items().size())
        return;
    // Not exec(): an action may replace the home window, which must not happen inside a nested loop.
    QMenu* menu = menuFor(model_.recents().items()[row]).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(position));
}
