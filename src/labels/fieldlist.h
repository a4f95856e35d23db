#pragma once
// Field-list label layouts: the layout's records and fields composed into one
// SELECT over its data statement, each record a column group of the result,
// and the result written to the printer port as lines in the ANSI code page.
// Display-free: the progress indicator is an interface.
#include "labels/labelengine.h"
#include "labels/printerport.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TDataSet;
class TQuery;
struct TDeploymentSettings;

namespace labels {

// Text in a single-byte code page; a character the code page lacks becomes "?".
class CodePageEncoder {
public:
    // Throws EModuleError when the system knows no such code page.
    explicit CodePageEncoder(const QString &codePage);
    ~CodePageEncoder();
    CodePageEncoder(const CodePageEncoder &) = delete;
    CodePageEncoder &operator=(const CodePageEncoder &) = delete;

    const QString &codePage() const { return codePage_; }
    QByteArray encode(const QString &text) const;

private:
    QString codePage_;
    void *cd_; // iconv_t
};

// A port opened for the lines of a field-list layout: "TSPRN" is a print job
// on the default destination, any other name the file or device the
// settings map it to. Each line goes out in the code page, then CR LF.
// Opening and writing fail with the operating system's own message.
class FieldListPort {
public:
    FieldListPort(const QString &portName, const PortMap &ports, const QString &codePage);
    // The ports and code page of the settings given, or of the deployment settings.
    FieldListPort(const QString &portName, const TDeploymentSettings &settings);
    explicit FieldListPort(const QString &portName);

    void open();
    void writeLine(const QString &line);
    // Closing what is not open does nothing.
    void close();
    bool isOpen() const { return open_; }

private:
    PrinterPort port_;
    CodePageEncoder encoder_;
    bool open_ = false;
};

} // namespace labels

// Appends the column expression of the current field of campos (a row of
// the fields statement) to tempSql. dados is the layout's data statement,
// opened, whose column types decide the conversion; a "V" field naming no
// column of it fails with the data layer's message.
void MontaCampoLayout(const TDataSet &campos, const TDataSet &dados, QString &tempSql);

// The statement that yields the lines: the composed columns over the data statement.
QString MontaSqlLayout(const QString &tempSql, const QString &dataStatement);

// Every field of the layout through MontaCampoLayout, then MontaSqlLayout.
QString ComposeFieldListStatement(double idLayout, const TDataSet &dados, const QString &dataStatement);

// Writes the opened composed statement copies times to the port, one line
// per column group of each row. The whole result is read before the first
// line goes out, so a failing fetch sends nothing.
void EscreveLinhasLayout(TDataSet &linhas, int copias, labels::FieldListPort &porta, TLabelProgress *progress);

// One registration's labels of a field-list layout: opens the port, composes
// the statement over sql (the data statement as printed, dados its opened
// query with the parameters bound), runs it with the same parameters, writes
// the copies, stamps the layout's usage date and closes the port, also when
// a step fails (the step's error is passed on; lines written stay written).
void ImprimeLayoutCampos(labels::FieldListPort &porta, TQuery &dados, const QString &sql, int copias, double idLayout,
                         TLabelProgress *progress);
