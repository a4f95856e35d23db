#pragma once
// Stored graphics for the label preview: the ~DG downloads a GRF file holds
// (name, size, the bitmap in hexadecimal, optionally compressed) decoded to
// images, and the GRF files of a layout's packages read from the host.
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

namespace labels::zpl {

// Graphics by name without the device ("LOGO.GRF" for R:LOGO.GRF), upper case.
// Each image is one bit deep: black dots opaque, the rest transparent.
using GraphicStore = QMap<QString, QImage>;

// The key of a graphic name as ~DG and ^XG write it: device dropped, upper
// case, ".GRF" added when no extension is given.
QString graphicKey(const QString &name);

// Decodes the parameters of one ~DG command (what follows "~DG"). False with
// a reason in error when the download cannot be read; a bitmap shorter than
// its declared size is padded with white and reported.
bool decodeDownloadGraphic(const QString &params, QString *name, QImage *image, QString *error);

// Adds every ~DG download found in text (a GRF file as stored) to store.
// Returns how many were added; what could not be read goes to errors.
int addDownloadGraphics(GraphicStore &store, const QString &text, QStringList *errors = nullptr);

// Reads the GRF files of the packages linked to a label layout from the host
// database (the module's session) into store, so ^XG finds them. Returns how
// many graphics were added. Database failures are raised as usual.
int loadLayoutGraphics(GraphicStore &store, double idLayout, QStringList *errors = nullptr);

// The largest graphic accepted, in dots on either side and in all: drawing
// converts it to 32 bits a dot.
inline constexpr int kMaxGraphicSide = 8000;
inline constexpr qint64 kMaxGraphicDots = 4'000'000;

} // namespace labels::zpl
