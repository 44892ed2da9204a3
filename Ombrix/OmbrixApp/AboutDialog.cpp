/*
 * Shows one panel at a time, built as a single column of labels above an OK button. The
 * constructor makes every widget a child of the dialog, so Qt deletes them together with it.
 * showAboutDialog creates the panel on demand and has closing destroy it, so the next call after a
 * close builds a new one.
 */
#include "AboutDialog.h"

#include "DisplayText.h"
#include "components/Tint.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString applicationName = QStringLiteral("Ombrix");
constexpr int iconSize = 64;
constexpr int creditsPixelSize = 11;

QLabel* makeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text stops Qt from guessing rich text, so characters such as < in a translation appear
    // as they are.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), version_(makeLabel(tr("Version %1").arg(QString::fromStdString(appVersion())), this)),
      credits_(
          makeLabel(tr("Created by Ruvelko") + QLatin1Char('\n') + tr("Archive manager for Linux"), this)) {
    setWindowTitle(tr("About %1").arg(applicationName));

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignHCenter);

    auto* name = makeLabel(applicationName, this);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.2);
    name->setFont(nameFont);

    QFont creditsFont = credits_->font();
    creditsFont.setPixelSize(creditsPixelSize);
    credits_->setFont(creditsFont);
    setTextTint(credits_, Tint::secondary);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 20, 28, 16);
    column->setSpacing(8);
    column->addWidget(icon);
    column->addWidget(name);
    column->addWidget(version_);
    column->addWidget(credits_);
    column->addSpacing(6);
    column->addWidget(buttons);
    // The dialog is held at its size hint: the user cannot resize it, and it grows with longer
    // translations.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void showAboutDialog(QWidget* parent) {
    // QPointer turns null when the dialog is destroyed, which is how the test below notices a
    // closed panel. While a panel exists, the parent given by a later call is ignored.
    static QPointer<AboutDialog> shown;
    if (!shown) {
        shown = new AboutDialog(parent);
        shown->setAttribute(Qt::WA_DeleteOnClose);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
}
