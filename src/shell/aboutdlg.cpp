/*
 * Lays out the about box: the icon on the left, the name, purpose, version and build beside it,
 * and an OK button below. The version and build lines come from static functions, so the same
 * wording can be had without opening the dialog.
 */
#include "aboutdlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "buildinfo.h"

QString TAboutDlgH::VersionText() {
    return QStringLiteral("Версия %1").arg(QString::fromLatin1(kHardnessVersion));
}

QString TAboutDlgH::BuildText() {
    return QStringLiteral("Сборка %1").arg(QString::fromLatin1(kHardnessBuild));
}

TAboutDlgH::TAboutDlgH(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/tool-square.svg")).pixmap(64, 64));
    top->addWidget(icon);
    auto* texts = new QVBoxLayout();
    ProductName = new QLabel(QStringLiteral("VELMORA Sciviro Kelvane 2.3"), this);
    // The label's own font is copied and changed, so the family stays that of the application; a 9
    // point font becomes 12 point bold.
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    ProductName->setFont(bold);
    texts->addWidget(ProductName);
    texts->addWidget(
        new QLabel(QStringLiteral("Измерение твёрдости по отпечатку индентора"), this));
    Version = new QLabel(VersionText(), this);
    Build = new QLabel(BuildText(), this);
    texts->addWidget(Version);
    texts->addWidget(Build);
    top->addLayout(texts);
    layout->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Comes last because the size hint counts what the layout holds by now; the window cannot be
    // resized afterwards.
    setFixedSize(sizeHint());
}
