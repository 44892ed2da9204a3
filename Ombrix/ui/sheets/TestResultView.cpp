/*
 * Builds the whole dialog once, in the constructor, from a single result; whether the result holds
 * errors picks its size, symbol, colour and layout. The two static text functions work from the
 * result alone, so the wording can be had without a dialog. The Done button and QDialog's own ways
 * of cancelling meet in the overridden reject(), which hands the request to the stored callback
 * and leaves the dialog's visibility alone.
 */
#include "sheets/TestResultView.h"

#include "ByteFormatter.h"
#include "components/SheetParts.h"
#include "components/SymbolImage.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 54;
constexpr int padding = 24;
constexpr int spacing = 14;

// Plain text format keeps Qt from guessing at markup in the string, and word wrap lets a long line
// grow downwards instead of widening the dialog.
QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

TestResultView::TestResultView(TestResult result, std::function<void()> dismiss, QWidget* parent)
    : QDialog(parent), dismiss_(std::move(dismiss)), symbol_(new QLabel(this)),
      title_(centredText(title(result), this)), tested_(centredText(testedLine(result), this)) {
    // The error list alone decides the variant: a test that covered zero files and reported no
    // errors still gets the seal.
    const bool clean = result.errors.empty();
    setWindowTitle(tr("Test Result"));
    setWindowModality(Qt::WindowModal);
    resize(clean ? initialSizeWithoutErrors : initialSizeWithErrors);

    const Tint tint = clean ? Tint::green : Tint::orange;
    symbol_->setPixmap(symbolPixmap(clean ? "checkmark.seal.fill" : "exclamationmark.triangle.fill",
                                    symbolSize, tintColor(tint, palette()), devicePixelRatioF()));
    symbol_->setAlignment(Qt::AlignCenter);
    // A pixmap carries no text for a screen reader, so the outcome is named here.
    symbol_->setAccessibleName(clean ? tr("No errors") : tr("Errors"));
    setTextStyle(title_, TextStyle::title2, QFont::DemiBold);
    setTextTint(tested_, Tint::secondary);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    // This stretch and the one after the content share the spare height equally, which centres the
    // content when there is no list. With a list, its factor of 100 against 1 and 1 gives it
    // nearly all of that height.
    column->addStretch(1);
    column->addWidget(symbol_);
    column->addWidget(title_);
    column->addWidget(tested_);
    if (!clean) {
        // Created only for a result with errors; otherwise the pointer keeps its null default,
        // which errorList() passes on to callers.
        errors_ = new QListWidget(this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(textStyleFont(TextStyle::caption).pointSizeF());
        errors_->setFont(mono);
        errors_->setMinimumHeight(minimumErrorListHeight);
        // The list is only for reading: without selection or focus it takes no part in the
        // keyboard handling, but it can still be scrolled with the mouse.
        errors_->setSelectionMode(QAbstractItemView::NoSelection);
        errors_->setFocusPolicy(Qt::NoFocus);
        // Long problems wrap to the list's width: nothing to scroll sideways for. Alternating colours
        // tell a wrapped problem from the next one.
        errors_->setWordWrap(true);
        errors_->setAlternatingRowColors(true);
        errors_->setTextElideMode(Qt::ElideNone);
        errors_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        errors_->setResizeMode(QListView::Adjust);
        // List items never read markup; the error texts come from the archive and the engine.
        for (const std::string& error : result.errors)
            errors_->addItem(QString::fromStdString(error));
        column->addWidget(errors_, 100);
    }
    column->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    done_ = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    setBoldDefault(done_);
    // The button has the accept role but is wired to reject(), so that it takes the same path as
    // Escape and the close button and the callback is the one way out.
    connect(done_, &QPushButton::clicked, this, &TestResultView::reject);
    column->addWidget(buttons);
}

// Zero, one and several errors are worded apart: 1 gives "1 Problem Found" and 3 gives "3 Problems
// Found".
QString TestResultView::title(const TestResult& result) {
    const auto count = result.errors.size();
    if (count == 0)
        return tr("No Errors Found");
    return QString::number(count) + (count == 1 ? tr(" Problem") : tr(" Problems")) + tr(" Found");
}

QString TestResultView::testedLine(const TestResult& result) {
    return tr("Tested ") + QString::number(result.files) + tr(" files (") +
           Platform::byteFormatter().string(result.bytes) + ").";
}

// QDialog::reject() is deliberately not called, so the dialog stays open until the callback's
// owner closes it. The test is needed because calling an empty std::function throws.
void TestResultView::reject() {
    if (dismiss_)
        dismiss_();
}
