/*
 * Prints a label layout whose fields are described by rows of a query. Each field row becomes one
 * padded column of a SELECT wrapped around the data statement, so the database does the
 * formatting. The result rows are then cut into lines by column group, encoded in the printer's
 * code page and sent to the port. ImprimeLayoutCampos runs these steps in order and sees that the
 * port is closed on failure too.
 */
#include "labels/fieldlist.h"

#include "data/dataset/query.h"
#include "data/errors.h"
#include "data/settings.h"
#include "labels/statements.h"

#include <QCoreApplication>

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace labels {

CodePageEncoder::CodePageEncoder(const QString &codePage) : codePage_(codePage)
{
    cd_ = ::iconv_open(codePage.toLatin1().constData(), "UTF-16LE");
    // Throwing here means the destructor does not run, so the invalid handle is never passed to
    // iconv_close.
    if (cd_ == reinterpret_cast<void *>(iconv_t(-1)))
        throw EModuleError(QStringLiteral("Página de código %1 não reconhecida pelo sistema.").arg(codePage));
}

CodePageEncoder::~CodePageEncoder()
{
    ::iconv_close(iconv_t(cd_));
}

// Uses the conversion state behind cd_ although it is const, so one encoder must not be used by
// two threads at once.
QByteArray CodePageEncoder::encode(const QString &text) const
{
    const auto cd = iconv_t(cd_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.reserve(text.size());
    char *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
    // iconv counts bytes, and each UTF-16 unit has two.
    size_t inLeft = size_t(text.size()) * 2;
    char buffer[1024];
    while (inLeft > 0) {
        char *to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t rc = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        // Appended before the result is looked at: on an error the buffer still holds what was
        // converted ahead of the failing character.
        out.append(buffer, qsizetype(to - buffer));
        if (rc != size_t(-1))
            continue;
        // The buffer is full, not the text wrong; in and inLeft have already moved on, so the next
        // pass continues from there.
        if (errno == E2BIG)
            continue;
        // A character the code page lacks, or a lone surrogate: "?" for the whole character.
        const char16_t unit = char16_t(quint8(in[0]) | (quint8(in[1]) << 8));
        // A character outside the basic plane takes two units, 4 bytes, and becomes one "?". A
        // high surrogate at the very end has only 2 bytes left, and skipping those ends the loop.
        const size_t skip = QChar::isHighSurrogate(unit) && inLeft >= 4 ? 4 : 2;
        out.append('?');
        in += skip;
        inLeft -= skip;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

FieldListPort::FieldListPort(const QString &portName, const PortMap &ports, const QString &codePage)
    : port_(portName, OutputKind::FieldListLines, ports), encoder_(codePage)
{
}

FieldListPort::FieldListPort(const QString &portName, const TDeploymentSettings &settings)
    : FieldListPort(portName, settings.Ports, settings.LabelCodePage)
{
}

FieldListPort::FieldListPort(const QString &portName) : FieldListPort(portName, loadDeploymentSettings())
{
}

void FieldListPort::open()
{
    port_.open();
    // Set only once the port has opened, so close() after a failed open does nothing.
    open_ = true;
}

void FieldListPort::writeLine(const QString &line)
{
    port_.write(encoder_.encode(line) + "\r\n");
}

void FieldListPort::close()
{
    if (!open_)
        return;
    // Cleared before the port is closed, so a second close() does nothing even if this one throws.
    open_ = false;
    port_.close();
}

} // namespace labels

// ------------------------------------------------------------------ composing

namespace {

// Doubling keeps a quote inside the SQL text: d'água becomes 'd''água'.
QString literal(QString text)
{
    return u'\'' + text.replace(u'\'', QLatin1String("''")) + u'\'';
}

// A quoted identifier; a quote inside cannot end it early.
QString identifier(QString name)
{
    return u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"';
}

// A number of the fields statement as SQL text: digits and a point whatever the locale.
QString numberSql(const TField &field)
{
    if (field.IsNull())
        return QString();
    // Fifteen digits keep whole numbers out of exponent form: 1234567 stays "1234567", where the
    // default six digits would give "1.23457e+06".
    return QString::number(field.AsFloat(), 'g', 15);
}

enum class ColumnClass { Number, DateTime, Text, Other };

// The class decides how MontaCampoLayout wraps the column; Other leaves it out of the statement.
ColumnClass classOf(TFieldType type)
{
    if (IsNumericType(type))
        return ColumnClass::Number;
    switch (type) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftTimeStamp: return ColumnClass::DateTime;
    case TFieldType::ftString: return ColumnClass::Text;
    default: return ColumnClass::Other; // large texts, bytes, Booleans
    }
}

} // namespace

// Appends one column to tempSql, so the order of calls is the order of columns. dados supplies
// only the column types and must already have its fields. A constant "LOTE:" with size 10 and
// order 1 gives SELECT RPAD('LOTE:', 10) AS X1.
void MontaCampoLayout(const TDataSet &campos, const TDataSet &dados, QString &tempSql)
{
    const QString conteudo = campos.FieldByName(QStringLiteral("CONTEUDO")).AsString();
    const QString tamanho = numberSql(campos.FieldByName(QStringLiteral("TAMANHO")));
    const QString alias = QStringLiteral(") AS X") + numberSql(campos.FieldByName(QStringLiteral("ORDEM_REGISTRO")));
    // Taken from the text, not from a counter: if the first field adds nothing, the next one still
    // begins with SELECT.
    const bool first = tempSql.isEmpty();
    const QString head = first ? QStringLiteral("SELECT ") : QStringLiteral(", ");

    // For any type but "V", CONTEUDO is printed as it stands; for "V" it names a column of dados.
    if (campos.FieldByName(QStringLiteral("TIPO")).AsString() != QLatin1String("V")) {
        if (!first)
            tempSql += u'\r';
        tempSql += head + QStringLiteral("RPAD(") + literal(conteudo) + QStringLiteral(", ") + tamanho + alias;
        return;
    }
    const TField &column = dados.FieldByName(conteudo);
    const QString formato = literal(campos.FieldByName(QStringLiteral("FORMATO")).AsString());
    switch (classOf(column.DataType())) {
    case ColumnClass::Number:
        // The setting fixes the comma as decimal sign and the point as group sign, whatever the
        // session uses. TRIM drops the leading blanks TO_CHAR leaves: 12.5 with format 9990D00
        // becomes "12,50", and RPAD then fills it on the right.
        tempSql += head + QStringLiteral("RPAD(TRIM(TO_CHAR(") + identifier(conteudo) + QStringLiteral(", ") + formato +
                   QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')), ") + tamanho + alias;
        break;
    case ColumnClass::DateTime:
        tempSql += head + QStringLiteral("RPAD(TO_CHAR(") + identifier(conteudo) + QStringLiteral(" , ") + formato +
                   QStringLiteral("), ") + tamanho + alias;
        break;
    case ColumnClass::Text:
        tempSql += head + QStringLiteral("RPAD(") + identifier(conteudo) + QStringLiteral(", ") + tamanho + alias;
        break;
    case ColumnClass::Other: break;
    }
}

QString MontaSqlLayout(const QString &tempSql, const QString &dataStatement)
{
    // With no column composed the statement must still be valid; it returns one row with a null
    // for each data row.
    if (tempSql.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + dataStatement + u')';
    return tempSql + QStringLiteral("   FROM (") + dataStatement + u')';
}

QString ComposeFieldListStatement(double idLayout, const TDataSet &dados, const QString &dataStatement)
{
    TQuery campos{QStringLiteral("Q_Campos")};
    campos.SetSQL(QLatin1String(labelengine::Q_Campos));
    campos.ParamByName(QStringLiteral("ID_LAYOUT_EXP")).SetValue(idLayout);
    campos.Open();
    QString tempSql;
    for (campos.First(); !campos.Eof(); campos.Next())
        MontaCampoLayout(campos, dados, tempSql);
    return MontaSqlLayout(tempSql, dataStatement);
}

// ------------------------------------------------------------------ writing

namespace {

// Blanks and control characters off both ends.
QString trimmed(const QString &text)
{
    // Only the ends are cut. The padding between joined columns stays and keeps them aligned,
    // while that of the last column goes.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// A column's group: its name up to the first "_".
QString groupOf(const QString &name)
{
    // X1 and X1_1 both belong to group X1; a name without "_" is a group of its own.
    const qsizetype cut = name.indexOf(u'_');
    return cut < 0 ? name : name.left(cut);
}

} // namespace

// Consecutive columns of one group are joined into one line: X1, X1_1 and X2 holding "A", "B" and
// "C" send "AB" and then "C". Copies repeat the whole set, so rows 1 and 2 in two copies go out as
// 1, 2, 1, 2; zero copies send nothing.
void EscreveLinhasLayout(TDataSet &linhas, int copias, labels::FieldListPort &porta, TLabelProgress *progress)
{
    // The columns, and so their groups, are the same for every row.
    std::vector<QString> groups;
    for (int c = 0; c < linhas.FieldCount(); ++c)
        groups.push_back(groupOf(linhas.Fields(c)->FieldName()));
    const int rows = linhas.RecordCount();
    for (int copy = 0; copy < copias; ++copy) {
        linhas.First();
        if (progress)
            progress->Start(rows, 0);
        for (; !linhas.Eof(); linhas.Next()) {
            QString line;
            // Starting with the first column's own group avoids an empty line ahead of it.
            QString group = groups.empty() ? QString() : groups.front();
            for (int c = 0; c < linhas.FieldCount(); ++c) {
                const QString value = linhas.Fields(c)->AsString();
                if (groups[size_t(c)] != group) {
                    porta.writeLine(trimmed(line));
                    line = value;
                } else {
                    line += value;
                }
                group = groups[size_t(c)];
            }
            // No group change follows the last group, so its line is sent here.
            porta.writeLine(trimmed(line));
            if (progress)
                progress->Advance(1);
            // The gauge repaints; the operator cannot start anything else meanwhile.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
}

// dados must arrive open on sql, because its column types shape the new statement; it is left
// holding the composed statement.
void ImprimeLayoutCampos(labels::FieldListPort &porta, TQuery &dados, const QString &sql, int copias, double idLayout,
                         TLabelProgress *progress)
{
    // Opened first and outside the try: if the port fails, dados is still unchanged and there is
    // nothing to close.
    porta.open();
    try {
        // Composed before dados is closed, while the fields of the original statement are still
        // there to be read.
        const QString composed = ComposeFieldListStatement(idLayout, dados, sql);
        dados.Close();
        dados.SetSQL(composed); // the parameters keep their values
        dados.Open();
        EscreveLinhasLayout(dados, copias, porta, progress);
        // Reached only when every line of all copies was written without an error. Inside the try,
        // so its own failure also closes the port.
        SetarDataUtilizacaoLayout(idLayout);
    } catch (...) {
        // The step's error is what the operator must see, not a closing one after it.
        try {
            porta.close();
        } catch (...) {
        }
        throw;
    }
    // After a successful run an error on closing does reach the caller, unlike in the handler
    // above.
    porta.close();
}
