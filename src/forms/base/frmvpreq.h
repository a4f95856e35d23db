#pragma once
// The pictures of the filter panel's buttons and of the lookup button. They
// live in the module's resources; this class only hands them out.
#include <QPixmap>

class TFrmVpImagem {
public:
    // Makes sure the resources of the static core are registered.
    TFrmVpImagem();

    // Search glyph, for a 23 x 22 flat button.
    QPixmap spdImagem() const;
    // Clear glyph, for a 23 x 22 flat button.
    QPixmap spdClear() const;
    // 25 x 25 picture.
    QPixmap Image1() const;
    // 41 x 41 picture of the lookup button.
    QPixmap Image2() const;
};
