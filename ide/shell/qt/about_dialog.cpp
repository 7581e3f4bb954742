/*
 * Builds a small modal-style dialog entirely in its constructor: a picture painted in code, two
 * text labels and an OK button. The labels are created blank and filled only if the version record
 * of the given program file opens, so the dialog still works without one. Widgets belong to the
 * dialog through Qt's parent ownership, and their object names are the numeric control ids as
 * text.
 */
#include "ide/shell/qt/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/shell/version_info.h"

namespace nwb::qt {
namespace {

// Bitmap 278: the program's picture.
QPixmap AboutPicture() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 50, 100), 2));
    p.setBrush(QColor(70, 110, 190));
    // The 2-pixel pen straddles the edge, so the outline covers 3 to 45 and stays inside the
    // 48-pixel pixmap.
    p.drawRoundedRect(QRectF(4, 4, 40, 40), 6, 6);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Up, diagonally down, up again: the three strokes form a white N.
    p.drawPolyline(QPolygonF{QPointF(14, 34), QPointF(14, 14), QPointF(34, 34), QPointF(34, 14)});
    return pm;
}

}  // namespace

CAboutDlg::CAboutDlg(const std::string& programFile, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(tr("About Norvane Workbench"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* picture = new QLabel(this);
    picture->setObjectName("278");
    picture->setPixmap(AboutPicture());
    auto* product = new QLabel(this);
    product->setObjectName(QString::number(kProductLineId));
    auto* legal = new QLabel(this);
    legal->setObjectName(QString::number(kLegalLineId));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // A program without a record leaves both lines empty.
    FileVersionInfo info;
    if (info.Open(programFile)) {
        // A name "App" and version "1.2" give "App (1.2)".
        product->setText(QString::fromStdString(info.GetProductName() + " (" + info.GetProductVersion() + ")"));
        legal->setText(QString::fromStdString(info.GetLegalCopyright() + " " + info.GetCompanyName()));
        info.Close();
    }

    // Has no parent until addLayout below hands it to the outer layout.
    auto* lines = new QVBoxLayout;
    lines->addWidget(product);
    lines->addWidget(legal);
    lines->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    // Stretch factor 1 gives the text column the spare width.
    top->addLayout(lines, 1);
    top->addWidget(buttons, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    setMinimumWidth(420);
}

}  // namespace nwb::qt
