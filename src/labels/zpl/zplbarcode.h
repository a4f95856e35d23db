#pragma once
// Barcode symbols of the label preview, encoded by zint: a grid of modules
// the painter scales to the label's module width.
#include <QString>
#include <vector>

namespace labels::zpl {

enum class BarcodeKind { Code128, Ean13, Code39, Qr, DataMatrix };

struct BarcodeOptions {
    bool checkDigit = false; // Code 39: mod 43 check character
    int qrEccLevel = 0;      // QR: 1 (L) .. 4 (H); 0 lets the encoder choose
};

struct BarcodeSymbol {
    int rows = 0, columns = 0;
    std::vector<bool> dark; // row by row
    QString text;           // the human-readable line as the encoder makes it
    QString error;          // set when the data cannot be encoded
    bool linear() const { return rows == 1; }
    bool at(int row, int column) const { return dark[size_t(row) * size_t(columns) + size_t(column)]; }
};

BarcodeSymbol encodeBarcode(BarcodeKind kind, const QString &data, const BarcodeOptions &options = {});

} // namespace labels::zpl
