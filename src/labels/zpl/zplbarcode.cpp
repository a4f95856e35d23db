/*
 * Encodes one barcode's data with zint and hands back a plain grid of dark and light modules, so
 * callers need none of zint's types. The symbology and its options are set first, then the text is
 * encoded as UTF-8 and zint's bits are unpacked row by row. A failure comes back as text in error
 * with an empty grid, so error has to be checked before modules are read.
 */
#include "labels/zpl/zplbarcode.h"

#include <zint.h>

#include <memory>

namespace labels::zpl {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

int zintType(BarcodeKind kind)
{
    switch (kind) {
    case BarcodeKind::Code128: return BARCODE_CODE128;
    case BarcodeKind::Ean13: return BARCODE_EANX;
    case BarcodeKind::Code39: return BARCODE_CODE39;
    case BarcodeKind::Qr: return BARCODE_QRCODE;
    case BarcodeKind::DataMatrix: return BARCODE_DATAMATRIX;
    }
    return BARCODE_CODE128;
}

} // namespace

BarcodeSymbol encodeBarcode(BarcodeKind kind, const QString &data, const BarcodeOptions &options)
{
    BarcodeSymbol out;
    if (data.isEmpty()) {
        out.error = QStringLiteral("código de barras sem dados");
        return out;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        out.error = QStringLiteral("sem memória para o código de barras");
        return out;
    }
    symbol->symbology = zintType(kind);
    // The bytes passed below are UTF-8; without this mode zint would take an accented letter as
    // separate raw bytes.
    symbol->input_mode = UNICODE_MODE;
    if (kind == BarcodeKind::Code39 && options.checkDigit)
        symbol->option_2 = 1;
    if (kind == BarcodeKind::DataMatrix)
        symbol->option_3 = DM_SQUARE; // the printer makes square symbols unless told the size
    if (kind == BarcodeKind::Qr && options.qrEccLevel >= 1 && options.qrEccLevel <= 4)
        symbol->option_1 = options.qrEccLevel;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, which still leave a usable symbol.
    if (rc >= ZINT_ERROR) {
        out.error = QString::fromLatin1(symbol->errtxt);
        return out;
    }
    out.rows = symbol->rows;
    out.columns = symbol->width;
    out.dark.resize(size_t(out.rows) * size_t(out.columns));
    // zint packs eight modules in a byte, lowest bit first: column 10 is bit 2 of byte 1.
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.columns; ++c)
            out.dark[size_t(r) * size_t(out.columns) + size_t(c)] = (symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    out.text = QString::fromUtf8(reinterpret_cast<const char *>(symbol->text));
    return out;
}

} // namespace labels::zpl
