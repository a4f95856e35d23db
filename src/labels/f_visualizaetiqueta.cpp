/*
 * Shows a label image on white paper with its size in dots and millimetres, and lists what could
 * not be drawn below it. The constructor only builds the empty window; SetEtiqueta fills it and
 * replaces the previous picture, list and properties at each call. The view may be reduced, while
 * the image kept as a property stays at full size.
 */
#include "labels/f_visualizaetiqueta.h"

#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The label is shown whole on an ordinary screen; larger ones scroll.
constexpr int kMaxShownWidth = 760;
constexpr int kMaxShownHeight = 520;

} // namespace

TF_VisualizaEtiqueta::TF_VisualizaEtiqueta(QWidget *parent) : TCF_Global_Form7(parent)
{
    setObjectName(QStringLiteral("F_VisualizaEtiqueta"));
    setWindowTitle(QStringLiteral("Visualizar Etiqueta"));
    Panel_ToolBar->setVisible(false);
    auto *layout = new QVBoxLayout(ClientArea());
    lblTamanho = new QLabel(ClientArea());
    lblTamanho->setObjectName(QStringLiteral("lblTamanho"));
    layout->addWidget(lblTamanho);
    scroll_ = new QScrollArea(ClientArea());
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget hands it to the scroll area, which then owns it.
    imgEtiqueta = new QLabel;
    imgEtiqueta->setObjectName(QStringLiteral("imgEtiqueta"));
    scroll_->setWidget(imgEtiqueta);
    layout->addWidget(scroll_, 1);
    lstIgnorados = new QListWidget(ClientArea());
    lstIgnorados->setObjectName(QStringLiteral("lstIgnorados"));
    lstIgnorados->setMaximumHeight(90);
    layout->addWidget(lstIgnorados);
    auto *close = new QPushButton(QStringLiteral("&Fechar"), ClientArea());
    close->setObjectName(QStringLiteral("btnFechar"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(kMaxShownWidth + 40, kMaxShownHeight + 180);
}

void TF_VisualizaEtiqueta::SetEtiqueta(const QImage &image, int dpi, const QStringList &skipped, const QStringList &errors)
{
    // dpi must be above zero. At 203 dpi, 812 dots give 812 * 25.4 / 203 = 101.6 mm.
    const double mmPerDot = 25.4 / dpi;
    lblTamanho->setText(QStringLiteral("%1 x %2 pontos a %3 dpi (%4 x %5 mm)")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(dpi)
                            .arg(image.width() * mmPerDot, 0, 'f', 1)
                            .arg(image.height() * mmPerDot, 0, 'f', 1));
    // White paper under the dots; scaled down only when it would not fit.
    QImage paper(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before the label is drawn over it.
    paper.fill(Qt::white);
    {
        // The inner block ends the painter before paper is read for the pixmap.
        QPainter p(&paper);
        p.drawImage(0, 0, image);
    }
    QPixmap shown = QPixmap::fromImage(paper);
    // Both limits apply with one factor: 1520 x 800 needs 0.5 for the width and 0.65 for the
    // height, so it is shown at 760 x 400.
    if (shown.width() > kMaxShownWidth || shown.height() > kMaxShownHeight)
        shown = shown.scaled(kMaxShownWidth, kMaxShownHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgEtiqueta->setPixmap(shown);
    // The scroll area does not resize its widget by default, so the label must take the pixmap's
    // size here.
    imgEtiqueta->resize(shown.size());
    lstIgnorados->clear();
    for (const QString &c : skipped)
        lstIgnorados->addItem(QStringLiteral("Comando não desenhado: ") + c);
    for (const QString &e : errors)
        lstIgnorados->addItem(e);
    lstIgnorados->setVisible(lstIgnorados->count() > 0);
    setProperty("etiqueta", paper);
    setProperty("dpi", dpi);
    // Kept without the list's "Comando não desenhado" prefix, skipped commands first and errors
    // after them.
    setProperty("ignorados", skipped + errors);
}
