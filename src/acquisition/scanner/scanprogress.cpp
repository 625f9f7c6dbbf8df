/*
 * Modeless progress display that depends on the caller for its event handling: Begin shows page 1
 * with 0 bytes, and Update refreshes the labels and then runs the pending events. A click on the
 * button is handled inside that call, so CancelRequested can be emitted before Update returns.
 */
#include "scanprogress.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kRefreshMs = 40;
}

TScanProgress::TScanProgress(QWidget* parent) : QDialog(parent) {
    setObjectName("ScanProgress");
    setWindowTitle(QStringLiteral("Сканирование"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName("PageLabel");
    BytesLabel = new QLabel(this);
    BytesLabel->setObjectName("BytesLabel");
    BytesLabel->setMinimumWidth(260);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName("CancelButton");
    layout->addWidget(PageLabel);
    layout->addWidget(BytesLabel);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(CancelButton);
    row->addStretch(1);
    layout->addLayout(row);
    connect(CancelButton, &QPushButton::clicked, this, &TScanProgress::CancelRequested);
}

void TScanProgress::Begin() {
    page_ = 0;
    Show(1, 0);
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

void TScanProgress::Update(int page, qint64 bytes) {
    // A new page shows at once; otherwise the labels wait 40 ms from the last Show, so with calls
    // 10 ms apart about every fourth one redraws them.
    if (page != page_ || sinceShown_.elapsed() >= kRefreshMs) Show(page, bytes);
    QCoreApplication::processEvents();
}

void TScanProgress::Show(int page, qint64 bytes) {
    page_ = page;
    PageLabel->setText(QStringLiteral("Страница: %1").arg(page));
    BytesLabel->setText(QStringLiteral("Получено: %1 байт").arg(QLocale().toString(bytes)));
    sinceShown_.start();
}

// QDialog::reject is not called, so the window stays up until its owner hides it.
void TScanProgress::reject() { emit CancelRequested(); }
