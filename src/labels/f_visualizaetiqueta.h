#pragma once
// "Visualizar Etiqueta": the picture of a label as the printer would print
// it, drawn from the label text, with the commands the picture leaves out.
#include "forms/base/baseforms.h"

#include <QImage>
#include <QStringList>

class QLabel;
class QListWidget;
class QScrollArea;

class TF_VisualizaEtiqueta : public TCF_Global_Form7 {
    Q_OBJECT

public:
    explicit TF_VisualizaEtiqueta(QWidget *parent = nullptr);

    // The label at dpi dots per inch; skipped and errors are listed under it.
    // The picture at full size is also the window's property "etiqueta"
    // (with "dpi" and "ignorados"), for a host that saves it.
    void SetEtiqueta(const QImage &image, int dpi, const QStringList &skipped, const QStringList &errors);

    QLabel *lblTamanho = nullptr;
    QLabel *imgEtiqueta = nullptr;
    QListWidget *lstIgnorados = nullptr;

private:
    QScrollArea *scroll_ = nullptr;
};
