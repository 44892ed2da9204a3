#pragma once

#include "ArchiveTypes.h"

#include <QDialog>
#include <QSize>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The outcome of an integrity test: a green seal and "No Errors Found", or an orange triangle, "N
// Problem(s) Found" and the list of error texts; under the title "Tested N files (bytes).". Its "Done"
// button (Return, Escape and the window's close button too) calls `dismiss`; the presenter closes it.
class TestResultView : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize initialSizeWithoutErrors{420, 260};
    static constexpr QSize initialSizeWithErrors{420, 440};
    static constexpr int minimumErrorListHeight = 160;

    TestResultView(TestResult result, std::function<void()> dismiss, QWidget* parent = nullptr);

    static QString title(const TestResult& result);
    static QString testedLine(const TestResult& result);

    QLabel* symbolLabel() const { return symbol_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* testedLabel() const { return tested_; }
    QListWidget* errorList() const { return errors_; } // nullptr without errors
    QPushButton* doneButton() const { return done_; }

public slots:
    void reject() override;

private:
    std::function<void()> dismiss_;
    // Every widget below is a child of the sheet (not owned here).
    QLabel* symbol_;
    QLabel* title_;
    QLabel* tested_;
    QListWidget* errors_ = nullptr;
    QPushButton* done_;
};
