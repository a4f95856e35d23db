// Sample content of a new stand-in database and the day generator.
//
// Everything goes through the owner session as Oracle text with binds, in one
// transaction. Statement texts are constants so the session translates each
// once; only the binds change from row to row.
#include "database.h"
#include "error.h"
#include "rng.h"
#include "session.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <tuple>
#include <vector>

namespace hostdb {

namespace {


QVariant key(qint64 v) { return v ? QVariant(v) : QVariant(); }
double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Control points in line order: a downgrade at one point holds for the later ones.
const QStringList &points()
{
    static const QStringList p = {QStringLiteral("CUR"), QStringLiteral("CAL"), QStringLiteral("CRO"), QStringLiteral("DIF"),
                                  QStringLiteral("FIN"), QStringLiteral("PH"), QStringLiteral("CAM")};
    return p;
}
bool wholeCarcassPoint(const QString &p)
{
    return p == QLatin1String("CUR") || p == QLatin1String("CAL") || p == QLatin1String("CRO");
}

// GTA age bands: 0-4, 5-12, 13-24, 25-36 and over 36 months.
int gtaBand(int months)
{
    if (months <= 4)
        return 0;
    if (months <= 12)
        return 1;
    if (months <= 24)
        return 2;
    if (months <= 36)
        return 3;
    return 4;
}

const QString kDiaMotive = QStringLiteral("B#D.I.A.");
const QString kSexMotive = QStringLiteral("S#D.I.A.");
const QString kAgeMotive = QStringLiteral("I#D.I.A.");
const QString kBreedMotive = QStringLiteral("R#D.I.A.");

struct Rule {
    bool desclassifica = false;
    QString resultado;
    qint64 rebaixamento = 0;
};

// What the writers need of the catalogues, read back from the tables.
struct Catalog {
    QHash<QString, qint64> destino;     // sigla -> id
    QHash<qint64, int> ordem;           // downgrade order (higher = worse)
    QHash<qint64, int> idadeMaxima;     // chronology limit in months, 0 = none
    QHash<qint64, bool> cronologia;
    QHash<QString, Rule> rules;         // "dest|motive"
    QHash<QString, QString> ident;      // "dest|sigla" -> identification
    QHash<QString, qint64> tipificacao; // sigla -> id
    QHash<QString, QString> tipMotivo;  // sigla -> motive of a condemning typification
    QSet<QString> condemnMotives;
    QHash<QString, bool> atDif;         // motive -> DESCLASSIFICA_DIF
    struct Age {
        qint64 id;
        int from, to;
    };
    std::vector<Age> ages;
    QHash<QString, qint64> raca;
    qint64 bovino = 0, bubalino = 0;
    std::vector<qint64> ocorrencias;

    static QString pair(qint64 dest, const QString &s) { return QString::number(dest) + u'|' + s; }
    const Rule *rule(qint64 dest, const QString &motive) const
    {
        auto it = rules.constFind(pair(dest, motive));
        return it == rules.constEnd() ? nullptr : &*it;
    }
    // The highest class whose range holds the months, as the D.I.A. check finds it.
    qint64 ageClass(int months) const
    {
        qint64 best = 0;
        for (const Age &a : ages)
            if (months >= a.from && months <= a.to)
                best = std::max(best, a.id);
        return best;
    }
    QString identification(qint64 dest, const QString &sigla) const { return ident.value(pair(dest, sigla), sigla); }
};

enum class Tag {
    Dia,   // ear tag = the full D.I.A. number
    Short, // the tag's short number (D.I.A. characters 10-15) typed instead
    NR,    // untracked animal
    SB,    // tag lost, animal not identified
    SBEX   // tag lost, identified by other means (keeps its D.I.A.)
};

struct Animal {
    char sex = 'M';
    int months = 24;
    qint64 raca = 0;
    qint64 especie = 0;
    bool birthOnly = false; // the D.I.A. carries only the birth date
    int gta = 0;
    qint64 idDia = 0;
    QString numeroDia;
};

struct AnomalyPlan {
    QString motive, point, band;
};

struct RegPlan {
    int animal = -1;
    Tag tag = Tag::Dia;
    char sex = 'M';
    qint64 idade = 0, raca = 0, especie = 0;
    QString tipA = QStringLiteral("LIB"), tipB = QStringLiteral("LIB");
    std::vector<AnomalyPlan> anomalies;
    bool diaAnomaly = false;
    double phA = 0, phB = 0;
    bool weighed = true, printed = false, secondCopy = false;
    std::vector<std::pair<qint64, QString>> occurrences;
    int counter = 0;  // slaughter order of the day, from 1001
    int badge = 0;    // counter printed on the badge, when moves changed it
    int sequence = 0;
    qint64 id = 0;
};

struct LotPlan {
    double company = 1;
    QDate date;
    int sequence = 1, numero = 1;
    QString destino;
    bool tracked = true, closed = true;
    QString rancher, property;
    int uf = 52;
    std::vector<int> gtaSizes;
    std::vector<Animal> animals;
    std::vector<RegPlan> regs;
    qint64 id = 0;
    std::vector<qint64> gtaIds;
};

// Tallies for the summary lines.
struct Counts {
    int lots = 0, regs = 0, dias = 0, gtas = 0, anomalies = 0, disqualified = 0, diaAnomalies = 0, gtaAnomalies = 0,
        occurrences = 0, weighings = 0, printed = 0, secondCopies = 0;
};

const char *const kFirstNames[] = {"JOSÉ", "JOÃO", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUIZ",
                                   "MARCOS", "MARIA", "ANA", "FRANCISCA", "ADRIANA", "JULIANA", "RAIMUNDO", "SEBASTIÃO"};
const char *const kSurnames[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA",
                                  "LIMA", "GOMES", "RIBEIRO", "CARVALHO", "MACHADO", "MENDES", "BARBOSA", "ARAÚJO"};
const char *const kFarms[] = {"SANTA RITA", "BOA ESPERANÇA", "SÃO JOSÉ", "TRÊS MARIAS", "PONTE ALTA", "RIO CLARO",
                              "SANTA LUZIA", "ÁGUA LIMPA", "CAPÃO BONITO", "SERRA DOURADA", "BURITI", "VEREDA GRANDE",
                              "SÃO JOÃO", "BELA VISTA", "TABOCA", "CACHOEIRA"};
const int kUfs[] = {52, 51, 50, 35, 31, 17};

template <typename T, size_t N>
QString pick(Rng &rng, T (&pool)[N])
{
    return QString::fromUtf8(pool[rng.below(int(N))]);
}

class Writer {
public:
    Writer(Session &s, quint64 seed) : s_(s), rng(seed) {}

    Result run(const QString &sql, const QVariantList &values = {})
    {
        Binds b;
        b.positional = values;
        return s_.execute(sql, b);
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        const Result r = run(sql, values);
        return r.rows.empty() || r.rows[0].isEmpty() ? QVariant() : r.rows[0][0];
    }
    qint64 count(const QString &sql, const QVariantList &values = {}) { return value(sql, values).toLongLong(); }

    void loadCatalog();
    void loadKeys();
    void makeAnimals(LotPlan &lot, int count);
    void planRegistrations(LotPlan &lot, int count);
    void writeLot(LotPlan &lot);
    void writeRegistration(RegPlan &r, LotPlan &lot, bool bandMode, const QDateTime &when);
    void writeGtaAnomaly(qint64 idGta, const QString &motive);

    // Plans that change a registration, as the line or the module would.
    void shortTag(LotPlan &lot, RegPlan &r);
    void sexMismatch(LotPlan &lot, RegPlan &r);
    void ageMismatch(LotPlan &lot, RegPlan &r);
    void breedMismatch(LotPlan &lot, RegPlan &r);
    void chronology(LotPlan &lot, RegPlan &r, int months);
    void highPh(LotPlan &lot, RegPlan &r, double a, double b);
    void condemn(RegPlan &r, const QString &tipificacao, bool bandMode);
    void lost(RegPlan &r, bool identified);

    Session &s_;
    Rng rng;
    Catalog cat;
    Counts counts;
    qint64 nextEntidade = 1, nextPropriedade = 1, nextOc = 1, nextRecebimento = 1, nextItem = 1, nextLote = 1,
           nextGta = 1, nextDia = 1, nextPesagem = 1;

private:
    qint64 nextKey(const QString &table, const QString &column)
    {
        return count(QStringLiteral("SELECT NVL(MAX(%1), 0) + 1 FROM %2").arg(column, table));
    }
    void diaCheck(LotPlan &lot, RegPlan &r, const QString &motive)
    {
        // The module records a D.I.A. motive only where the destination disqualifies for it.
        const Rule *rule = cat.rule(cat.destino.value(lot.destino), motive);
        if (rule && rule->desclassifica)
            r.anomalies.push_back({motive, QStringLiteral("CAL"), QStringLiteral("AB")});
    }
};

void Writer::loadCatalog()
{
    cat = Catalog();
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_DESTINO_ABATE, SIGLA, NVL(ORDEM_REBAIXAMENTO, 99), NVL(IDADE_MAXIMA_MESES, 0), "
                                                      "NVL(UTILIZA_CRONOLOGIA, 0) FROM VORPA_PEC.DESTINO_ABATE")).rows) {
        const qint64 id = row[0].toLongLong();
        cat.destino.insert(row[1].toString(), id);
        cat.ordem.insert(id, row[2].toInt());
        cat.idadeMaxima.insert(id, row[3].toInt());
        cat.cronologia.insert(id, row[4].toInt() == 1);
    }
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, NVL(DESCLASSIFICA, 0), RESULTADO_CLASSIFICACAO, "
                                                      "NVL(ID_DESTINO_REBAIXAMENTO, 0) FROM VORPA_PEC.DESTINO_ABATE_MOTIVO")).rows)
        cat.rules.insert(Catalog::pair(row[0].toLongLong(), row[1].toString()), Rule{row[2].toInt() == 1, row[3].toString(), row[4].toLongLong()});
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO FROM VORPA_PEC.IDENT_RASTREABILIDADE")).rows)
        cat.ident.insert(Catalog::pair(row[0].toLongLong(), row[1].toString()), row[2].toString());
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_TIPIFICACAO_GADO, SIGLA, NVL(CONDENACAO, 0), MOTIVO_DESCLASSIFICACAO "
                                                      "FROM VORPA_PEC.TIPIFICACAO_GADO")).rows) {
        cat.tipificacao.insert(row[1].toString(), row[0].toLongLong());
        if (!row[3].toString().isEmpty()) {
            cat.condemnMotives.insert(row[3].toString());
            if (row[2].toInt() == 1)
                cat.tipMotivo.insert(row[1].toString(), row[3].toString());
        }
    }
    for (const QVariantList &row : run(QStringLiteral("SELECT SIGLA, NVL(DESCLASSIFICA_DIF, 0) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO")).rows)
        cat.atDif.insert(row[0].toString(), row[1].toInt() == 1);
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_IDADE, MESES_INICIO, MESES_FIM FROM VORPA_PEC.IDADE ORDER BY MESES_INICIO")).rows)
        cat.ages.push_back({row[0].toLongLong(), row[1].toInt(), row[2].toInt()});
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_RACA, DESCRICAO FROM VORPA_PEC.RACA")).rows)
        cat.raca.insert(row[1].toString(), row[0].toLongLong());
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_ESPECIE_GADO, DESCRICAO FROM VORPA_PEC.ESPECIE_GADO")).rows) {
        if (row[1].toString() == QLatin1String("BOVINO"))
            cat.bovino = row[0].toLongLong();
        else if (row[1].toString() == QLatin1String("BUBALINO"))
            cat.bubalino = row[0].toLongLong();
    }
    for (const QVariantList &row : run(QStringLiteral("SELECT ID_OCORRENCIA_QUALIDADE FROM VORPA_PEC.OCORRENCIA_QUALIDADE ORDER BY ID_OCORRENCIA_QUALIDADE")).rows)
        cat.ocorrencias.push_back(row[0].toLongLong());

    for (const char *sigla : {"UE", "CHI", "LIS", "MI"})
        if (!cat.destino.contains(QLatin1String(sigla)))
            raise(ORA_GENERIC, QStringLiteral("the database has no sample catalogues (destination %1 missing); create it with hostdb init")
                                   .arg(QLatin1String(sigla)));
    for (const char *sigla : {"LIB", "FRIO", "CONS", "GRAX"})
        if (!cat.tipificacao.contains(QLatin1String(sigla)))
            raise(ORA_GENERIC, QStringLiteral("the database has no sample catalogues (typification %1 missing); create it with hostdb init")
                                   .arg(QLatin1String(sigla)));
    if (cat.ages.empty() || cat.raca.isEmpty() || !cat.bovino)
        raise(ORA_GENERIC, QStringLiteral("the database has no sample catalogues (ages, breeds, species); create it with hostdb init"));
}

void Writer::loadKeys()
{
    nextEntidade = nextKey(QStringLiteral("VORPA_VEN.ENTIDADE"), QStringLiteral("ID_ENTIDADE"));
    nextPropriedade = nextKey(QStringLiteral("VORPA_PEC.PROPRIEDADE_RURAL"), QStringLiteral("ID_PROPRIEDADE_RURAL"));
    nextOc = nextKey(QStringLiteral("VORPA_PEC.ORDEM_COMPRA_GADO"), QStringLiteral("ID_ORDEM_COMPRA_GADO"));
    nextRecebimento = nextKey(QStringLiteral("VORPA_PEC.RECEBIMENTO_GADO"), QStringLiteral("ID_RECEBIMENTO_GADO"));
    nextItem = nextKey(QStringLiteral("VORPA_PEC.ITEM_RECEBIMENTO_GADO"), QStringLiteral("ID_ITEM_RECEBIMENTO_GADO"));
    nextLote = nextKey(QStringLiteral("VORPA_PEC.LOTE_ABATE"), QStringLiteral("ID_LOTE_ABATE"));
    nextGta = nextKey(QStringLiteral("VORPA_PEC.GTA"), QStringLiteral("ID_GTA"));
    nextDia = nextKey(QStringLiteral("VORPA_PEC.DIA"), QStringLiteral("ID_DIA"));
    nextPesagem = nextKey(QStringLiteral("VORPA_PEC.CARCACA_PESAGEM"), QStringLiteral("ID_CARCACA_PESAGEM"));
}

// Herds by destination: export lots are young and mostly male, the home
// market takes older cows as well.
void Writer::makeAnimals(LotPlan &lot, int count)
{
    const QString &d = lot.destino;
    const bool export_ = d == QLatin1String("UE") || d == QLatin1String("CHI");
    const double maleShare = export_ ? 0.85 : d == QLatin1String("LIS") ? 0.7 : 0.5;
    const int minMonths = export_ ? 14 : 18;
    const int maxMonths = export_ ? 30 : d == QLatin1String("LIS") ? 40 : 72;
    struct Weighted {
        const char *name;
        int weight;
    };
    static const Weighted breeds[] = {{"NELORE", 55}, {"ANGUS", 10}, {"BRANGUS", 10}, {"CRUZAMENTO INDUSTRIAL", 15}, {"HEREFORD", 5}, {"GUZERÁ", 5}};
    const size_t first = lot.animals.size();
    int gta = 0, inGta = 0;
    for (size_t k = first; k < first + size_t(count); ++k) {
        while (gta < int(lot.gtaSizes.size()) && inGta >= lot.gtaSizes[size_t(gta)]) {
            ++gta;
            inGta = 0;
        }
        Animal a;
        a.sex = rng.chance(maleShare) ? 'M' : 'F';
        a.months = rng.between(minMonths, maxMonths);
        int w = rng.below(100);
        for (const Weighted &b : breeds) {
            w -= b.weight;
            if (w < 0) {
                a.raca = cat.raca.value(QString::fromUtf8(b.name));
                break;
            }
        }
        if (!a.raca)
            a.raca = cat.raca.constBegin().value();
        a.especie = cat.bovino;
        a.birthOnly = rng.chance(0.1);
        a.gta = std::min(gta, int(lot.gtaSizes.size()) - 1);
        ++inGta;
        lot.animals.push_back(a);
    }
}

// One registration per animal, as the line makes them.
void Writer::planRegistrations(LotPlan &lot, int count)
{
    const qint64 dest = cat.destino.value(lot.destino);
    for (int k = 0; k < count && k < int(lot.animals.size()); ++k) {
        const Animal &a = lot.animals[size_t(k)];
        RegPlan r;
        r.animal = k;
        r.tag = lot.tracked ? Tag::Dia : Tag::NR;
        r.sex = a.sex;
        r.idade = cat.ageClass(a.months);
        r.raca = a.raca;
        r.especie = a.especie;
        // pH is read in the chilling room for destinations that judge it.
        if (cat.rule(dest, QStringLiteral("PH"))) {
            r.phA = round2(rng.uniform(5.42, 5.78));
            r.phB = round2(rng.uniform(5.42, 5.78));
        }
        lot.regs.push_back(r);
    }
}

void Writer::shortTag(LotPlan &lot, RegPlan &r)
{
    // Where the destination does not judge the ear tag nobody corrects it to the
    // short number either: keep such animals on their full number.
    const Rule *rule = cat.rule(cat.destino.value(lot.destino), kDiaMotive);
    if (!rule || !rule->desclassifica)
        return;
    r.tag = Tag::Short;
    diaCheck(lot, r, kDiaMotive);
    r.diaAnomaly = true;
}

void Writer::sexMismatch(LotPlan &lot, RegPlan &r)
{
    r.sex = r.sex == 'M' ? 'F' : 'M';
    diaCheck(lot, r, kSexMotive);
}

void Writer::ageMismatch(LotPlan &lot, RegPlan &r)
{
    // Dentition read one class above the document's age.
    for (size_t k = 0; k + 1 < cat.ages.size(); ++k)
        if (cat.ages[k].id == r.idade) {
            r.idade = cat.ages[k + 1].id;
            break;
        }
    diaCheck(lot, r, kAgeMotive);
}

void Writer::breedMismatch(LotPlan &lot, RegPlan &r)
{
    const qint64 other = cat.raca.value(QStringLiteral("CRUZAMENTO INDUSTRIAL"));
    r.raca = r.raca == other ? cat.raca.value(QStringLiteral("NELORE")) : other;
    diaCheck(lot, r, kBreedMotive);
}

void Writer::chronology(LotPlan &lot, RegPlan &r, int months)
{
    Animal &a = lot.animals[size_t(r.animal)];
    a.months = months;
    r.idade = cat.ageClass(months);
    const qint64 dest = cat.destino.value(lot.destino);
    if (cat.cronologia.value(dest) && cat.idadeMaxima.value(dest) > 0 && months > cat.idadeMaxima.value(dest)
        && cat.rule(dest, QStringLiteral("CRO")))
        r.anomalies.push_back({QStringLiteral("CRO"), QStringLiteral("CRO"), QStringLiteral("AB")});
}

// A reading above 5.80 disqualifies the half where the destination's pH rule
// says so; elsewhere it is only recorded.
void Writer::highPh(LotPlan &lot, RegPlan &r, double a, double b)
{
    const Rule *rule = cat.rule(cat.destino.value(lot.destino), QStringLiteral("PH"));
    if (!rule)
        return;
    if (a > 0) {
        r.phA = a;
        if (rule->desclassifica)
            r.anomalies.push_back({QStringLiteral("PH"), QStringLiteral("PH"), QStringLiteral("A")});
    }
    if (b > 0) {
        r.phB = b;
        if (rule->desclassifica)
            r.anomalies.push_back({QStringLiteral("PH"), QStringLiteral("PH"), QStringLiteral("B")});
    }
}

void Writer::condemn(RegPlan &r, const QString &tipificacao, bool bandMode)
{
    const QString motive = cat.tipMotivo.value(tipificacao);
    const QString point = cat.atDif.value(motive) ? QStringLiteral("DIF") : QStringLiteral("FIN");
    r.tipA = tipificacao;
    if (bandMode) {
        r.tipB = tipificacao;
        r.anomalies.push_back({motive, point, QStringLiteral("A")});
        r.anomalies.push_back({motive, point, QStringLiteral("B")});
    } else {
        r.anomalies.push_back({motive, point, QStringLiteral("AB")});
    }
}

void Writer::lost(RegPlan &r, bool identified)
{
    r.tag = identified ? Tag::SBEX : Tag::SB;
}

// D.I.A. number: country 105, state, nine-digit animal number and a check
// digit, 15 characters, so characters 10-15 are the tag's short number. The
// animal number is a bijection of the key, so numbers never repeat.
QString numeroDia(int uf, qint64 idDia)
{
    const qint64 animal = (idDia * 7919 + 104729) % 900000000 + 100000000;
    QString n = QStringLiteral("105%1%2").arg(uf, 2, 10, QLatin1Char('0')).arg(animal, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < n.size(); ++k)
        sum += (n[k].digitValue()) * (k % 2 ? 3 : 1);
    return n + QString::number((10 - sum % 10) % 10);
}

void Writer::writeLot(LotPlan &lot)
{
    const qint64 dest = cat.destino.value(lot.destino);
    const qint64 entidade = nextEntidade++;
    const qint64 propriedade = nextPropriedade++;
    const qint64 oc = nextOc++;
    lot.id = nextLote++;
    run(QStringLiteral("INSERT INTO VORPA_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (:ID_ENTIDADE, :NOME)"), {entidade, lot.rancher});
    run(QStringLiteral("INSERT INTO VORPA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO) VALUES (:ID_PROPRIEDADE_RURAL, :DESCRICAO)"),
        {propriedade, lot.property});
    run(QStringLiteral("INSERT INTO VORPA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE, ID_PROPRIEDADE_RURAL, "
                       "ID_ENTIDADE_PROPRIETARIO) VALUES (:ID_ORDEM_COMPRA_GADO, :CODIGO_EMPRESA, :DATA_ABATE, :ID_PROPRIEDADE_RURAL, :ID_ENTIDADE)"),
        {oc, lot.company, lot.date, propriedade, entidade});
    const QVariant closedAt = lot.closed ? QVariant(QDateTime(lot.date, QTime(18, 0).addSecs(lot.sequence * 60))) : QVariant();
    run(QStringLiteral("INSERT INTO VORPA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA, NUMERO_LOTE, ID_DESTINO_ABATE, "
                       "DATA_ENCERRAMENTO, USUARIO_ENCERRAMENTO) VALUES (:ID_LOTE_ABATE, :ID_ORDEM_COMPRA_GADO, :DATA, :SEQUENCIA, :NUMERO_LOTE, "
                       ":ID_DESTINO_ABATE, :DATA_ENCERRAMENTO, :USUARIO_ENCERRAMENTO)"),
        {lot.id, oc, lot.date, lot.sequence, lot.numero, dest, closedAt,
         lot.closed ? QVariant(QLatin1String(SampleCredentials::user)) : QVariant()});
    ++counts.lots;

    for (size_t g = 0; g < lot.gtaSizes.size(); ++g) {
        const int size = lot.gtaSizes[g];
        const qint64 recebimento = nextRecebimento++;
        run(QStringLiteral("INSERT INTO VORPA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, DATA_RECEBIMENTO) "
                           "VALUES (:ID_RECEBIMENTO_GADO, :ID_ORDEM_COMPRA_GADO, :DATA_RECEBIMENTO)"),
            {recebimento, oc, QDateTime(lot.date.addDays(-1), QTime(14, 0).addSecs(int(g) * 2400))});
        // A truck of more than 15 head is unloaded into two corrals.
        const std::vector<int> corrals = size > 15 ? std::vector<int>{size / 2, size - size / 2} : std::vector<int>{size};
        for (int quantidade : corrals) {
            const qint64 item = nextItem++;
            run(QStringLiteral("INSERT INTO VORPA_PEC.ITEM_RECEBIMENTO_GADO (ID_ITEM_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, QUANTIDADE) "
                               "VALUES (:ID_ITEM_RECEBIMENTO_GADO, :ID_RECEBIMENTO_GADO, :QUANTIDADE)"),
                {item, recebimento, quantidade});
            run(QStringLiteral("INSERT INTO VORPA_PEC.LOTE_ABATE_CURRAL (ID_ITEM_RECEBIMENTO_GADO, ID_LOTE_ABATE, RASTREADO) "
                               "VALUES (:ID_ITEM_RECEBIMENTO_GADO, :ID_LOTE_ABATE, :RASTREADO)"),
                {item, lot.id, lot.tracked ? 1 : 0});
        }
        int faixa[5][2] = {};
        for (const Animal &a : lot.animals)
            if (a.gta == int(g))
                ++faixa[gtaBand(a.months)][a.sex == 'M' ? 0 : 1];
        const qint64 idGta = nextGta++;
        lot.gtaIds.push_back(idGta);
        QVariantList v = {idGta, QStringLiteral("%1").arg(100000 + (idGta * 7577) % 900000, 6, 10, QLatin1Char('0')),
                          QString(QChar(u'A' + int(idGta % 5))), recebimento, lot.company, lot.date.addDays(-2)};
        for (int b = 0; b < 5; ++b)
            v << faixa[b][0] << faixa[b][1];
        run(QStringLiteral("INSERT INTO VORPA_PEC.GTA (ID_GTA, NUMERO_GTA, SERIE, ID_RECEBIMENTO_GADO, CODIGO_EMPRESA, DATA_EMISSAO, "
                           "FAIXA1_M, FAIXA1_F, FAIXA2_M, FAIXA2_F, FAIXA3_M, FAIXA3_F, FAIXA4_M, FAIXA4_F, FAIXA5_M, FAIXA5_F) "
                           "VALUES (:ID_GTA, :NUMERO_GTA, :SERIE, :ID_RECEBIMENTO_GADO, :CODIGO_EMPRESA, :DATA_EMISSAO, "
                           ":F1M, :F1F, :F2M, :F2F, :F3M, :F3F, :F4M, :F4F, :F5M, :F5F)"),
            v);
        ++counts.gtas;
    }

    if (!lot.tracked)
        return;
    // Tracked animals travel with their D.I.A., one per head.
    for (Animal &a : lot.animals) {
        a.idDia = nextDia++;
        a.numeroDia = numeroDia(lot.uf, a.idDia);
        const QDate birth = lot.date.addMonths(-a.months).addDays(-rng.between(0, 20));
        run(QStringLiteral("INSERT INTO VORPA_PEC.DIA (ID_DIA, NUMERO_DIA, ID_GTA, SEXO, ID_IDADE, IDADE_MESES, DATA_NASCIMENTO, ID_RACA, "
                           "DESCLASSIFICADO, MOTIVO_DESCLASSIFICACAO) VALUES (:ID_DIA, :NUMERO_DIA, :ID_GTA, :SEXO, :ID_IDADE, :IDADE_MESES, "
                           ":DATA_NASCIMENTO, :ID_RACA, 0, NULL)"),
            {a.idDia, a.numeroDia, lot.gtaIds[size_t(a.gta)], QString(QLatin1Char(a.sex)), cat.ageClass(a.months),
             a.birthOnly ? QVariant() : QVariant(a.months), birth, a.raca});
        ++counts.dias;
    }
}

void Writer::writeRegistration(RegPlan &r, LotPlan &lot, bool bandMode, const QDateTime &when)
{
    const qint64 dest = cat.destino.value(lot.destino);
    const Animal *a = r.animal >= 0 ? &lot.animals[size_t(r.animal)] : nullptr;
    const bool hasDia = lot.tracked && a && (r.tag == Tag::Dia || r.tag == Tag::Short || r.tag == Tag::SBEX);

    QString brinco;
    switch (r.tag) {
    case Tag::Dia:
        brinco = a ? a->numeroDia : QString();
        break;
    case Tag::Short:
        brinco = a ? a->numeroDia.mid(9, 6) : QString();
        break;
    case Tag::NR:
        brinco = cat.identification(dest, QStringLiteral("NR"));
        break;
    case Tag::SB:
        brinco = cat.identification(dest, QStringLiteral("SB"));
        break;
    case Tag::SBEX:
        brinco = cat.identification(dest, QStringLiteral("SB-EX"));
        break;
    }
    const bool placeholderNr = r.tag == Tag::NR || r.tag == Tag::SB;

    // Per half carcass: the destination reached at each control point (the
    // final classification and the final destination are read from it), and
    // the destination a point downgraded to, kept only where that point did.
    std::vector<qint64> destA(size_t(points().size()), dest), destB = destA;
    std::vector<qint64> atPointA(destA.size(), 0), atPointB(destA.size(), 0);
    std::vector<AnomalyPlan> anomalies = r.anomalies;
    if (!bandMode)
        for (AnomalyPlan &an : anomalies)
            an.band = QStringLiteral("AB");
    std::stable_sort(anomalies.begin(), anomalies.end(),
                     [](const AnomalyPlan &x, const AnomalyPlan &y) { return points().indexOf(x.point) < points().indexOf(y.point); });
    QStringList results;
    bool ne = false;
    QString lastPoint = QStringLiteral("FIN");
    for (const AnomalyPlan &an : anomalies) {
        const Rule *rule = cat.rule(dest, an.motive);
        QString result = rule && rule->desclassifica ? rule->resultado : placeholderNr ? QStringLiteral("NR") : QStringLiteral("EX");
        results << result;
        if (result == QLatin1String("NE")) {
            ne = true;
            const qint64 to = rule && rule->rebaixamento ? rule->rebaixamento : dest;
            const int from = std::max(0, int(points().indexOf(an.point)));
            const bool a_ = an.band != QLatin1String("B") || wholeCarcassPoint(an.point);
            const bool b_ = an.band != QLatin1String("A") || wholeCarcassPoint(an.point);
            auto worse = [&](qint64 x) { return !x || cat.ordem.value(to) > cat.ordem.value(x) ? to : x; };
            if (a_)
                atPointA[size_t(from)] = worse(atPointA[size_t(from)]);
            if (b_)
                atPointB[size_t(from)] = worse(atPointB[size_t(from)]);
            for (size_t k = size_t(from); k < destA.size(); ++k) {
                if (a_ && cat.ordem.value(to) > cat.ordem.value(destA[k]))
                    destA[k] = to;
                if (b_ && cat.ordem.value(to) > cat.ordem.value(destB[k]))
                    destB[k] = to;
            }
        }
        lastPoint = an.point;
    }
    // The governing motive: a typification's motive first, then the ear-tag
    // motive, then the rest, each by code.
    QString motive;
    QString governingResult;
    {
        auto rank = [&](const QString &m) { return cat.condemnMotives.contains(m) ? 1 : m == kDiaMotive ? 2 : 3; };
        int best = 0;
        for (int k = 0; k < int(anomalies.size()); ++k) {
            const QString &m = anomalies[size_t(k)].motive;
            if (motive.isEmpty() || rank(m) < rank(motive) || (rank(m) == rank(motive) && m < motive)) {
                motive = m;
                best = k;
            }
        }
        if (!motive.isEmpty())
            governingResult = results[best];
    }
    const QVariant resultado = ne ? QVariant(QStringLiteral("NE")) : governingResult.isEmpty() ? QVariant() : QVariant(governingResult);

    const qint64 tipA = cat.tipificacao.value(r.tipA);
    const qint64 tipB = bandMode ? cat.tipificacao.value(r.tipB) : 0;
    qint64 pesagem = 0;
    if (r.weighed) {
        pesagem = nextPesagem++;
        const double base = r.sex == 'M' ? rng.uniform(125, 165) : rng.uniform(95, 130);
        run(QStringLiteral("INSERT INTO VORPA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CODIGO_EMPRESA, DATA_PESAGEM, PESO_A, PESO_B, "
                           "ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B) VALUES (:ID_CARCACA_PESAGEM, :CODIGO_EMPRESA, :DATA_PESAGEM, "
                           ":PESO_A, :PESO_B, :ID_TIPIFICACAO_GADO, :ID_TIPIFICACAO_GADO_B)"),
            {pesagem, lot.company, when.addSecs(1200), round1(base), round1(base + rng.uniform(-3, 3)), key(tipA), key(tipB)});
        ++counts.weighings;
    }

    r.id = value(QStringLiteral("SELECT VORPA_PEC.SQ_REGISTRO_ABATE.NEXTVAL FROM DUAL")).toLongLong();
    auto b = [&](size_t k) { return bandMode ? QVariant(destB[k]) : QVariant(); };
    auto pointA = [&](size_t k) { return key(atPointA[k]); };
    auto pointB = [&](size_t k) { return bandMode ? key(atPointB[k]) : QVariant(); };
    const QVariant finalA = destA.back();
    const QVariant finalB = b(destB.size() - 1);
    const bool printed = r.printed || r.secondCopy;
    run(QStringLiteral(
            "INSERT INTO VORPA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, ID_DIA, NUMERO_BRINCO, "
            "RESULTADO_CLASSIFICACAO, MOTIVO_DESCLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_IDADE, SEXO, DATA_ABATE, CODIGO_EMPRESA, "
            "MANUAL, CRACHA, ID_RACA, IMPRIMIU, ULTIMO_PONTO_ATUALIZADO, ULTIMA_BANDA_CLASSIFICADA, PROCEDENCIA_FINAL, PROCEDENCIA_FINAL_B, "
            "PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B, ID_CARCACA_PESAGEM, ID_ESPECIE, PROCEDENCIA_CURRAL, PROCEDENCIA_CALHA, "
            "PROCEDENCIA_CRONOLOGIA, PROCEDENCIA_DIF, PROCEDENCIA_DIF_B, PROCEDENCIA_PH, PROCEDENCIA_PH_B, PROCEDENCIA_CAMARA, "
            "PROCEDENCIA_CAMARA_B, PH_A, PH_B, PROCEDENCIA_IMPRESSAO, PROCEDENCIA_IMPRESSAO_B, SEGUNDA_VIA, USUARIO_SEGUNDA_VIA, "
            "DATA_IMP_SEGUNDA_VIA, PROCEDENCIA_IMP_SEGUNDA_VIA, PROCEDENCIA_IMP_SEGUNDA_VIA_B) VALUES (:ID_REGISTRO_ABATE, :ID_LOTE_ABATE, "
            ":SEQUENCIA_ABATE, :ID_DIA, :NUMERO_BRINCO, :RESULTADO_CLASSIFICACAO, :MOTIVO_DESCLASSIFICACAO, :ID_TIPIFICACAO, "
            ":ID_TIPIFICACAO_B, :ID_IDADE, :SEXO, :DATA_ABATE, :CODIGO_EMPRESA, 0, :CRACHA, :ID_RACA, :IMPRIMIU, :ULTIMO_PONTO_ATUALIZADO, "
            ":ULTIMA_BANDA_CLASSIFICADA, :PROCEDENCIA_FINAL, :PROCEDENCIA_FINAL_B, :PROCEDENCIA_CLASSFINAL, :PROCEDENCIA_CLASSFINAL_B, "
            ":ID_CARCACA_PESAGEM, :ID_ESPECIE, :PROCEDENCIA_CURRAL, :PROCEDENCIA_CALHA, :PROCEDENCIA_CRONOLOGIA, :PROCEDENCIA_DIF, "
            ":PROCEDENCIA_DIF_B, :PROCEDENCIA_PH, :PROCEDENCIA_PH_B, :PROCEDENCIA_CAMARA, :PROCEDENCIA_CAMARA_B, :PH_A, :PH_B, "
            ":PROCEDENCIA_IMPRESSAO, :PROCEDENCIA_IMPRESSAO_B, :SEGUNDA_VIA, :USUARIO_SEGUNDA_VIA, :DATA_IMP_SEGUNDA_VIA, "
            ":PROCEDENCIA_IMP_SEGUNDA_VIA, :PROCEDENCIA_IMP_SEGUNDA_VIA_B)"),
        {r.id,
         lot.id,
         r.sequence,
         hasDia ? QVariant(a->idDia) : QVariant(),
         brinco,
         resultado,
         motive.isEmpty() ? QVariant() : QVariant(motive),
         key(tipA),
         key(tipB),
         key(r.idade),
         QString(QLatin1Char(r.sex)),
         lot.date,
         lot.company,
         QStringLiteral("%1/%2").arg(r.badge ? r.badge : r.counter).arg(r.sequence),
         key(r.raca),
         printed ? QVariant(1) : QVariant(),
         lastPoint,
         bandMode ? QStringLiteral("B") : QStringLiteral("AB"),
         finalA,
         finalB,
         destA[4],
         b(4),
         key(pesagem),
         key(r.especie),
         pointA(0),
         pointA(1),
         pointA(2),
         pointA(3),
         pointB(3),
         pointA(5),
         pointB(5),
         pointA(6),
         pointB(6),
         r.phA > 0 ? QVariant(r.phA) : QVariant(),
         bandMode && r.phB > 0 ? QVariant(r.phB) : QVariant(),
         printed ? finalA : QVariant(),
         printed ? finalB : QVariant(),
         r.secondCopy ? QVariant(1) : QVariant(),
         r.secondCopy ? QVariant(QLatin1String(SampleCredentials::user)) : QVariant(),
         r.secondCopy ? QVariant(when.addSecs(5400)) : QVariant(),
         r.secondCopy ? finalA : QVariant(),
         r.secondCopy ? finalB : QVariant()});
    ++counts.regs;
    counts.printed += printed ? 1 : 0;
    counts.secondCopies += r.secondCopy ? 1 : 0;
    counts.disqualified += ne ? 1 : 0;

    for (size_t k = 0; k < anomalies.size(); ++k) {
        const AnomalyPlan &an = anomalies[k];
        // Operators add the visual findings by hand; the line records the rest.
        static const QSet<QString> byHand = {QStringLiteral("HEM"), QStringLiteral("ABS"), QStringLiteral("PESO"), QStringLiteral("LESAO")};
        run(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                           "RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) VALUES (vorpa_pec.sq_historico_anomalia.nextval, "
                           ":ID_REGISTRO_ABATE, :MOTIVO_DESCLASSIFICACAO, :RESULTADO_CLASSIFICACAO, :PONTO_CONTROLE, :BANDA, :MANUAL)"),
            {r.id, an.motive, results[int(k)], an.point, an.band, byHand.contains(an.motive) ? 1 : 0});
        ++counts.anomalies;
    }
    // The ear-tag finding is also kept against the document itself.
    for (size_t k = 0; r.diaAnomaly && hasDia && k < anomalies.size(); ++k) {
        if (anomalies[k].motive != kDiaMotive)
            continue;
        run(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA_DIA (ID_HISTORICO_ANOMALIA_DIA, ID_DIA, RESULTADO_CLASSIFICACAO, "
                           "MOTIVO_DESCLASSIFICACAO) VALUES (VORPA_PEC.SQ_HISTORICO_ANOMALIA_DIA.NEXTVAL, :ID_DIA, :RESULTADO_CLASSIFICACAO, "
                           ":MOTIVO_DESCLASSIFICACAO)"),
            {a->idDia, results[int(k)], kDiaMotive});
        run(QStringLiteral("UPDATE VORPA_PEC.DIA SET DESCLASSIFICADO = 1, MOTIVO_DESCLASSIFICACAO = :MOTIVO WHERE ID_DIA = :ID_DIA"),
            {kDiaMotive, a->idDia});
        ++counts.diaAnomalies;
        break;
    }
    for (const auto &o : r.occurrences) {
        run(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                           "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (VORPA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA.NEXTVAL, :ID_REGISTRO_ABATE, "
                           ":ID_OCORRENCIA_QUALIDADE, :BANDA)"),
            {r.id, o.first, bandMode ? o.second : QStringLiteral("AB")});
        ++counts.occurrences;
    }
}

void Writer::writeGtaAnomaly(qint64 idGta, const QString &motive)
{
    run(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA_GTA (ID_GTA, MOTIVO_DESCLASSIFICACAO) VALUES (:ID_GTA, :MOTIVO)"), {idGta, motive});
    ++counts.gtaAnomalies;
}

// ------------------------------------------------------------ catalogues

void writeCompaniesAndUsers(Writer &w)
{
    w.run(QStringLiteral("INSERT INTO VORPA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:C, :R)"),
          {1, QStringLiteral("FRIGORÍFICO VALE DO CORRENTE LTDA")});
    w.run(QStringLiteral("INSERT INTO VORPA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:C, :R)"),
          {2, QStringLiteral("FRIGORÍFICO VALE DO CORRENTE - FILIAL ARAGUAIA")});

    createUser(w.s_, QStringLiteral("CONSULTA"), QStringLiteral("Consulta#2026"));
    createUser(w.s_, QStringLiteral("SEMIMPRESSAO"), QStringLiteral("SemImpressao#2026"));
    struct Employee {
        int id;
        const char *name, *user;
        int view, print, reorganize;
    };
    // CONSULTA keeps the reorganize right: the browser shows the buttons at
    // the first display and hides them at the next reload for such a user.
    const Employee employees[] = {{1, "OPERADOR DE RASTREABILIDADE", SampleCredentials::user, 1, 1, 1},
                                  {2, "CONSULTA DE RASTREABILIDADE", "CONSULTA", 0, 1, 1},
                                  {3, "APONTADOR SEM IMPRESSÃO", "SEMIMPRESSAO", 1, 0, 0}};
    for (const Employee &e : employees) {
        w.run(QStringLiteral("INSERT INTO VORPA_RH.FUNCIONARIO (ID_FUNCIONARIO, NOME, USERNAME, VISUALIZA_RASTREABILIDADE, "
                             "PERMITE_IMP_ETQ_MAN_BRINCO, PERMITE_REORGANIZAR_SEQ_ABATE) VALUES (:ID, :NOME, :USERNAME, :V, :I, :R)"),
              {e.id, QString::fromUtf8(e.name), QLatin1String(e.user), e.view, e.print, e.reorganize});
        for (double company : {1.0, 2.0})
            grantCompany(w.s_, QLatin1String(e.user), company);
    }
}

void writeCatalogues(Writer &w)
{
    struct Dest {
        int id;
        const char *sigla, *descricao;
        int cronologia, idadeMaxima, ordem;
    };
    const Dest dests[] = {{1, "UE", "UNIÃO EUROPEIA", 1, 30, 1},           {2, "CHI", "CHINA", 1, 30, 2},
                          {3, "LIS", "LISTA GERAL RASTREADA", 0, 0, 3}, {4, "MI", "MERCADO INTERNO", 0, 0, 4},
                          {5, "CONS", "CONSERVA", 0, 0, 5},             {6, "GRAX", "GRAXARIA", 0, 0, 6}};
    for (const Dest &d : dests)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, UTILIZA_CRONOLOGIA, IDADE_MAXIMA_MESES, "
                             "ORDEM_REBAIXAMENTO) VALUES (:ID, :SIGLA, :DESCRICAO, :CRONOLOGIA, :IDADE, :ORDEM)"),
              {d.id, QLatin1String(d.sigla), QString::fromUtf8(d.descricao), d.cronologia, d.idadeMaxima ? QVariant(d.idadeMaxima) : QVariant(),
               d.ordem});
    // The home market has no identifications of its own: its lots use the plain codes.
    const std::pair<int, const char *> idents[] = {{1, "UE"}, {2, "CHINA"}, {3, "LISTA"}};
    for (const auto &[dest, suffix] : idents) {
        const QString s = QLatin1String(suffix);
        for (const auto &[sigla, text] : {std::pair{"NR", QStringLiteral("NR-%1")}, std::pair{"SB", QStringLiteral("SB-%1")},
                                          std::pair{"SB-EX", QStringLiteral("SBEX-%1")}})
            w.run(QStringLiteral("INSERT INTO VORPA_PEC.IDENT_RASTREABILIDADE (ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO) VALUES (:D, :S, :I)"),
                  {dest, QLatin1String(sigla), text.arg(s)});
    }

    struct Motive {
        const char *sigla, *descricao;
        int ativo; // -1: not filled in
        const char *visib; // CUR CAL CRO DIF FIN PH CAM
        const char *visibilidade;
        int dif, prioridade;
    };
    const Motive motives[] = {
        {"B#D.I.A.", "BRINCO DIVERGENTE DO D.I.A.", 1, "0100000", "B", 0, 10},
        {"S#D.I.A.", "SEXO DIVERGENTE DO D.I.A.", 1, "0100000", "B", 0, 11},
        {"I#D.I.A.", "IDADE DIVERGENTE DO D.I.A.", 1, "0100000", "B", 0, 12},
        {"R#D.I.A.", "RAÇA DIVERGENTE DO D.I.A.", 1, "0100000", "B", 0, 13},
        {"CRO", "CRONOLOGIA ACIMA DA IDADE DO DESTINO", 1, "0010000", "B", 0, 20},
        {"PH", "PH FINAL ACIMA DE 5,80", 1, "0000011", "B", 0, 30},
        {"CIS", "CISTICERCOSE CALCIFICADA", 1, "0001100", "B", 1, 1},
        {"CISV", "CISTICERCOSE VIVA", 1, "0001100", "B", 1, 1},
        {"TUB", "TUBERCULOSE LOCALIZADA", 1, "0001100", "B", 1, 2},
        {"CAQ", "CAQUEXIA", 1, "0000100", "B", 0, 3},
        {"GTA", "GTA COM PENDÊNCIA SANITÁRIA", 1, "1000000", "P", 0, 5},
        {"CONT", "CONTAMINAÇÃO GASTROINTESTINAL", 1, "0101100", "B", 0, 40},
        {"HEM", "HEMATOMA", 1, "0001101", "B", 0, 41},
        {"ABS", "ABSCESSO", 1, "0001101", "B", 0, 42},
        {"LESAO", "LESÃO DE TRANSPORTE", 1, "1000000", "P", 0, 50},
        {"PESO", "PESO FORA DO PADRÃO", 1, "1111111", "A", 0, 60},
        {"FRAT", "FRATURA (DESATIVADO)", 0, "1001100", "A", 0, 70},
        {"OUTROS", "OUTROS", -1, "    1  ", "B", 0, 99},
    };
    for (const Motive &m : motives) {
        QVariantList v = {QLatin1String(m.sigla), QString::fromUtf8(m.descricao), m.ativo < 0 ? QVariant() : QVariant(m.ativo)};
        for (int k = 0; k < 7; ++k)
            v << (m.visib[k] == ' ' ? QVariant() : QVariant(m.visib[k] - '0'));
        v << QLatin1String(m.visibilidade) << m.dif << m.prioridade;
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.MOTIVO_DESCLASSIFICACAO (SIGLA, DESCRICAO, ATIVO, VISIB_CURRAL, VISIB_CALHA, VISIB_CRONOLOGIA, "
                             "VISIB_DIF, VISIB_CLASSFINAL, VISIB_PH, VISIB_CAMARA, VISIBILIDADE, DESCLASSIFICA_DIF, PRIORIDADE) VALUES (:SIGLA, "
                             ":DESCRICAO, :ATIVO, :CUR, :CAL, :CRO, :DIF, :FIN, :PH, :CAM, :VISIBILIDADE, :DESCLASSIFICA_DIF, :PRIORIDADE)"),
              v);
    }

    struct Tip {
        int id;
        const char *sigla, *descricao;
        int ativo, condenacao;
        const char *motivo;
        double desconto;
    };
    const Tip tips[] = {{1, "LIB", "LIBERADO", 1, 0, nullptr, 0},
                        {2, "DESC", "DESCARTE PARCIAL", 1, 0, nullptr, 2.5},
                        {3, "FRIO", "TRATAMENTO PELO FRIO", 1, 1, "CIS", 8},
                        {4, "CONS", "CONSERVA", 1, 1, "TUB", 15},
                        {5, "GRAX", "GRAXARIA", 1, 1, "CAQ", 100},
                        {6, "LIBA", "LIBERADO (ANTIGO)", 0, 0, nullptr, 0},
                        {7, "SALG", "SALGA", 0, 1, "CISV", 10}};
    for (const Tip &t : tips)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, SIGLA, DESCRICAO, ATIVO, CONDENACAO, "
                             "MOTIVO_DESCLASSIFICACAO, DESCONTO) VALUES (:ID, :SIGLA, :DESCRICAO, :ATIVO, :CONDENACAO, :MOTIVO, :DESCONTO)"),
              {t.id, QLatin1String(t.sigla), QString::fromUtf8(t.descricao), t.ativo, t.condenacao,
               t.motivo ? QVariant(QLatin1String(t.motivo)) : QVariant(), t.desconto});

    // Rules: destination, motive, disqualifies, result, destination it falls to.
    struct R {
        int dest;
        const char *motive;
        int desclassifica;
        const char *resultado;
        int rebaixa;
    };
    const R rules[] = {
        {1, "B#D.I.A.", 1, "NE", 4}, {1, "S#D.I.A.", 1, "NE", 4}, {1, "I#D.I.A.", 1, "NE", 4}, {1, "R#D.I.A.", 1, "NE", 4},
        {1, "CRO", 1, "NE", 3},      {1, "PH", 1, "NE", 3},       {1, "CIS", 1, "NE", 4},      {1, "CISV", 1, "NE", 5},
        {1, "TUB", 1, "NE", 5},      {1, "CAQ", 1, "NE", 6},      {1, "CONT", 1, "NE", 4},     {1, "GTA", 1, "NE", 4},
        {1, "HEM", 0, "EX", 0},      {1, "ABS", 0, "EX", 0},      {1, "LESAO", 0, "EX", 0},    {1, "PESO", 0, "EX", 0},
        {2, "B#D.I.A.", 1, "NE", 4}, {2, "S#D.I.A.", 1, "NE", 4}, {2, "I#D.I.A.", 1, "NE", 4}, {2, "CRO", 1, "NE", 4},
        {2, "PH", 0, "EX", 0},       {2, "CIS", 1, "NE", 4},      {2, "CISV", 1, "NE", 5},     {2, "TUB", 1, "NE", 5},
        {2, "CAQ", 1, "NE", 6},      {2, "CONT", 1, "NE", 4},     {2, "GTA", 1, "NE", 4},      {2, "HEM", 0, "EX", 0},
        {2, "ABS", 0, "EX", 0},      {3, "B#D.I.A.", 1, "NE", 4}, {3, "S#D.I.A.", 0, "EX", 0}, {3, "I#D.I.A.", 1, "NE", 4},
        {3, "R#D.I.A.", 0, "EX", 0}, {3, "PH", 0, "EX", 0},       {3, "CIS", 1, "NE", 4},      {3, "CISV", 1, "NE", 5},
        {3, "TUB", 1, "NE", 5},      {3, "CAQ", 1, "NE", 6},      {3, "CONT", 1, "NE", 4},     {3, "GTA", 1, "NE", 4},
        {3, "HEM", 0, "EX", 0},      {4, "CIS", 1, "NE", 0},      {4, "CISV", 1, "NE", 5},     {4, "TUB", 1, "NE", 5},
        {4, "CAQ", 1, "NE", 6},      {4, "CONT", 0, "EX", 0},     {4, "HEM", 0, "EX", 0},      {4, "ABS", 0, "EX", 0},
        {4, "LESAO", 0, "EX", 0},    {5, "CAQ", 1, "NE", 6},
    };
    for (const R &r : rules)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, "
                             "RESULTADO_CLASSIFICACAO, ID_DESTINO_REBAIXAMENTO) VALUES (:D, :M, :DESCLASSIFICA, :RESULTADO, :REBAIXA)"),
              {r.dest, QLatin1String(r.motive), r.desclassifica, QLatin1String(r.resultado), r.rebaixa ? QVariant(r.rebaixa) : QVariant()});

    // Age classes by dentition, covering 0..999 months without a gap.
    struct Age {
        int id;
        const char *descricao;
        int from, to;
    };
    const Age ages[] = {{1, "ATÉ 12 MESES", 0, 12},
                        {2, "13 A 24 MESES (0 DENTES)", 13, 24},
                        {3, "25 A 30 MESES (2 DENTES)", 25, 30},
                        {4, "31 A 36 MESES (4 DENTES)", 31, 36},
                        {5, "37 A 42 MESES (6 DENTES)", 37, 42},
                        {6, "ACIMA DE 42 MESES (8 DENTES)", 43, 999}};
    for (const Age &a : ages)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.IDADE (ID_IDADE, CODIGO_IDADE, DESCRICAO, MESES_INICIO, MESES_FIM) VALUES (:ID, :C, :D, :I, :F)"),
              {a.id, a.id, QString::fromUtf8(a.descricao), a.from, a.to});
    const char *const breeds[] = {"NELORE", "ANGUS", "BRANGUS", "CRUZAMENTO INDUSTRIAL", "HEREFORD", "GUZERÁ", "MURRAH"};
    for (int k = 0; k < 7; ++k)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.RACA (ID_RACA, DESCRICAO) VALUES (:ID, :D)"), {k + 1, QString::fromUtf8(breeds[k])});
    // Cattle may not be slaughtered as calves; buffalo have no age rule at all.
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.GENERO (ID_GENERO, DESCRICAO) VALUES (:ID, :D)"), {1, QStringLiteral("BOVINO")});
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.GENERO (ID_GENERO, DESCRICAO) VALUES (:ID, :D)"), {2, QStringLiteral("BUBALINO")});
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, ID_GENERO) VALUES (:ID, :D, :G)"), {1, QStringLiteral("BOVINO"), 1});
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, ID_GENERO) VALUES (:ID, :D, :G)"), {2, QStringLiteral("BUBALINO"), 2});
    for (int idade = 2; idade <= 6; ++idade)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.GENERO_IDADE (ID_GENERO, ID_IDADE) VALUES (:G, :I)"), {1, idade});

    const std::pair<const char *, const char *> pontos[] = {{"CUR", "CURRAL"}, {"CAL", "CALHA SANGRIA"}, {"CRO", "CRONOLOGIA"}, {"DIF", "DIF"},
                                                            {"FIN", "CLAS. FINAL"}, {"PH", "pH"},        {"CAM", "CÂMARA"}};
    int ordem = 0;
    for (const auto &[code, text] : pontos)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.PONTO_CONTROLE (PONTO_CONTROLE, DESCRICAO, ORDEM) VALUES (:P, :D, :O)"),
              {QLatin1String(code), QString::fromUtf8(text), ++ordem});

    const std::pair<const char *, const char *> ocorrencias[] = {{"HEMAT", "HEMATOMA SUPERFICIAL"},
                                                                 {"CONTUS", "CONTUSÃO"},
                                                                 {"GORD", "ACABAMENTO DE GORDURA INSUFICIENTE"},
                                                                 {"CORTE", "CORTE IRREGULAR NA ESFOLA"},
                                                                 {"PELO", "PELOS NA CARCAÇA"},
                                                                 {"VACINA", "REAÇÃO VACINAL"}};
    int id = 0;
    for (const auto &[code, text] : ocorrencias)
        w.run(QStringLiteral("INSERT INTO VORPA_PEC.OCORRENCIA_QUALIDADE (ID_OCORRENCIA_QUALIDADE, CODIGO, DESCRICAO) VALUES (:ID, :C, :D)"),
              {++id, QLatin1String(code), QString::fromUtf8(text)});

    // Company 1 classifies each half and prints ZPL; company 2 classifies the
    // whole carcass and prints the field-list layout.
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.PARAMETROS (CODIGO_EMPRESA, LAYOUT_ETIQUETA_CLASSIFICACAO, QUANTIDADE_ETIQUETAS, "
                         "UTILIZA_CLASSIFICACAO_CANALETA, UTILIZA_APONTAMENTO_OCORRENCIA, REBAIXAMENTO_PROCEDENCIA, UTILIZA_DESCLASSIFICACAO_BANDA) "
                         "VALUES (:C, :LAYOUT, :QTD, :CANALETA, :OCORRENCIA, :REBAIXAMENTO, :BANDA)"),
          {1, 1, 1, 0, 1, 1, 1});
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.PARAMETROS (CODIGO_EMPRESA, LAYOUT_ETIQUETA_CLASSIFICACAO, QUANTIDADE_ETIQUETAS, "
                         "UTILIZA_CLASSIFICACAO_CANALETA, UTILIZA_APONTAMENTO_OCORRENCIA, REBAIXAMENTO_PROCEDENCIA, UTILIZA_DESCLASSIFICACAO_BANDA) "
                         "VALUES (:C, :LAYOUT, :QTD, :CANALETA, :OCORRENCIA, :REBAIXAMENTO, :BANDA)"),
          {2, 2, 2, 1, 0, 0, 0});
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, ACERTO_POR_IDADE_ANIMAL) VALUES (:C, :A)"), {1, 1});
    w.run(QStringLiteral("INSERT INTO VORPA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, ACERTO_POR_IDADE_ANIMAL) VALUES (:C, :A)"), {2, 0});
}

// ------------------------------------------------------------ labels

// A carcass label, 100 x 100 mm, at 8, 12 or 24 dots per millimetre. The
// logo and the inspection stamp are recalled from the printer's memory
// (uploaded as GRF files).
QString zplTemplate(int dotsPerMm, int magnification)
{
    auto d = [&](int dotsAt8) { return QString::number(dotsAt8 * dotsPerMm / 8); };
    auto font = [&](int h) { return QStringLiteral("^A0N,%1,%1").arg(d(h)); };
    QStringList z;
    z << QStringLiteral("^XA") << QStringLiteral("^CI28") << QStringLiteral("^PW%1").arg(d(800)) << QStringLiteral("^LL%1").arg(d(800))
      << QStringLiteral("^LH0,0")
      << QStringLiteral("^FO%1,%2^XGR:LOGO.GRF,%3,%3^FS").arg(d(20), d(20)).arg(magnification)
      << QStringLiteral("^FO%1,%2^XGR:SIF.GRF,%3,%3^FS").arg(d(700), d(20)).arg(magnification)
      << QStringLiteral("^FO%1,%2%3^FD<<RAZAO_SOCIAL>>^FS").arg(d(80), d(30), font(28))
      << QStringLiteral("^FO%1,%2^GB%3,%4,%4^FS").arg(d(20), d(90), d(760), d(3))
      << QStringLiteral("^FO%1,%2%3^FDAbate: <<DATA_ABATE>>^FS").arg(d(20), d(110), font(30))
      << QStringLiteral("^FO%1,%2%3^FDLote: <<NUMERO_LOTE>>^FS").arg(d(440), d(110), font(30))
      << QStringLiteral("^FO%1,%2%3^FDSeq.: <<SEQUENCIA_ABATE>>   Crach\u00E1: <<CRACHA>>^FS").arg(d(20), d(160), font(30))
      << QStringLiteral("^FO%1,%2%3^FDBrinco: <<NUMERO_BRINCO>>^FS").arg(d(20), d(210), font(30))
      << QStringLiteral("^FO%1,%2%3^FDSexo: <<UNICODE DESCRICAO_SEXO>>^FS").arg(d(20), d(260), font(30))
      << QStringLiteral("^FO%1,%2%3^FD<<PECA>> - BANDA <<BANDA>>^FS").arg(d(20), d(320), font(50))
      << QStringLiteral("^FO%1,%2%3^FDDestino: <<DESTINO>>^FS").arg(d(20), d(390), font(36))
      << QStringLiteral("^FO%1,%2%3^FDPeso: <<PESO>> kg^FS").arg(d(20), d(450), font(36))
      << QStringLiteral("^FO%1,%2^BY%3^BCN,%4,Y,N,N^FD<<CODIGO_BARRAS>>^FS").arg(d(60), d(520)).arg(std::max(2, dotsPerMm / 4)).arg(d(140))
      << QStringLiteral("^PQ1") << QStringLiteral("^XZ");
    return z.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// One row per label of a badge: three pieces of each half. The print dialog's
// piece and band choices filter on ORIGEM and BANDA; DESCRICAO_SEXO is UTF-16
// in hexadecimal for the <<UNICODE ...>> placeholder ("MACHO", "FÊMEA").
const char kTemplateSql[] =
    "SELECT R.CRACHA,\n"
    "       R.SEQUENCIA_ABATE,\n"
    "       R.NUMERO_BRINCO,\n"
    "       TO_CHAR(R.DATA_ABATE, 'DD/MM/YYYY') DATA_ABATE,\n"
    "       L.NUMERO_LOTE,\n"
    "       E.RAZAO_SOCIAL,\n"
    "       B.BANDA,\n"
    "       P.ORIGEM,\n"
    "       P.PECA,\n"
    "       NVL(DECODE(B.BANDA, 'A', DA.DESCRICAO, DB.DESCRICAO), DA.DESCRICAO) DESTINO,\n"
    "       TO_CHAR(DECODE(B.BANDA, 'A', CP.PESO_A, CP.PESO_B), 'FM9990D0', 'NLS_NUMERIC_CHARACTERS='',.''') PESO,\n"
    "       DECODE(R.SEXO, 'M', '4D004100430048004F00', 'F', '4600CA004D0045004100') DESCRICAO_SEXO,\n"
    "       TO_CHAR(R.DATA_ABATE, 'YYMMDD') || TO_CHAR(R.SEQUENCIA_ABATE, 'FM00000') || DECODE(B.BANDA, 'A', '1', '2') || P.ORIGEM CODIGO_BARRAS\n"
    "  FROM VORPA_PEC.REGISTRO_ABATE R,\n"
    "       VORPA_PEC.LOTE_ABATE L,\n"
    "       VORPA_FIS.EMPRESA E,\n"
    "       VORPA_PEC.CARCACA_PESAGEM CP,\n"
    "       VORPA_PEC.DESTINO_ABATE DA,\n"
    "       VORPA_PEC.DESTINO_ABATE DB,\n"
    "       (SELECT 'A' BANDA FROM DUAL UNION ALL SELECT 'B' BANDA FROM DUAL) B,\n"
    "       (SELECT 1 ORIGEM, 'TRASEIRO' PECA FROM DUAL\n"
    "        UNION ALL SELECT 2 ORIGEM, 'PONTA DE AGULHA' PECA FROM DUAL\n"
    "        UNION ALL SELECT 3 ORIGEM, 'DIANTEIRO' PECA FROM DUAL) P\n"
    " WHERE R.DATA_ABATE = :DATA_ABATE\n"
    "   AND R.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND R.CRACHA = :CRACHA\n"
    "   AND (:BANDA = 'AB' OR B.BANDA = :BANDA)\n"
    "   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "   AND E.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "   AND CP.ID_CARCACA_PESAGEM(+) = R.ID_CARCACA_PESAGEM\n"
    "   AND DA.ID_DESTINO_ABATE(+) = R.PROCEDENCIA_FINAL\n"
    "   AND DB.ID_DESTINO_ABATE(+) = R.PROCEDENCIA_FINAL_B\n"
    " ORDER BY B.BANDA, P.ORIGEM";

// One row per half; the field list turns each row into six lines.
const char kFieldListSql[] =
    "SELECT R.CRACHA,\n"
    "       R.SEQUENCIA_ABATE,\n"
    "       R.NUMERO_BRINCO,\n"
    "       R.DATA_ABATE,\n"
    "       B.BANDA,\n"
    "       DECODE(B.BANDA, 'A', CP.PESO_A, CP.PESO_B) PESO,\n"
    "       D.DESCRICAO DESTINO\n"
    "  FROM VORPA_PEC.REGISTRO_ABATE R,\n"
    "       VORPA_PEC.CARCACA_PESAGEM CP,\n"
    "       VORPA_PEC.DESTINO_ABATE D,\n"
    "       (SELECT 'A' BANDA FROM DUAL UNION ALL SELECT 'B' BANDA FROM DUAL) B\n"
    " WHERE R.DATA_ABATE = :DATA_ABATE\n"
    "   AND R.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND R.CRACHA = :CRACHA\n"
    "   AND CP.ID_CARCACA_PESAGEM(+) = R.ID_CARCACA_PESAGEM\n"
    "   AND D.ID_DESTINO_ABATE(+) = R.PROCEDENCIA_FINAL\n"
    " ORDER BY B.BANDA";

// A GRF image in the printer's download format: ~DG name, total bytes,
// bytes per row, then the bitmap in hexadecimal (1 = black dot).
QString grf(const QString &name, int width, int height, const std::function<bool(int, int)> &black)
{
    const int bytesPerRow = (width + 7) / 8;
    QString hex;
    for (int y = 0; y < height; ++y)
        for (int byte = 0; byte < bytesPerRow; ++byte) {
            int bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < width && black(x, y))
                    bits |= 0x80 >> bit;
            }
            hex += QStringLiteral("%1").arg(bits, 2, 16, QLatin1Char('0')).toUpper();
        }
    return QStringLiteral("~DGR:%1,%2,%3,%4").arg(name).arg(bytesPerRow * height).arg(bytesPerRow).arg(hex);
}

struct LabelCounts {
    int layouts = 0, fields = 0, records = 0, stations = 0, packages = 0, files = 0;
};

LabelCounts writeLabels(Writer &w, const QDate &day)
{
    LabelCounts n;
    const QString insertLayout = QStringLiteral(
        "INSERT INTO VORPA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI, "
        "NOVO_LAYOUT, ATIVO, DATA_UTILIZACAO) VALUES (:ID, :DESCRICAO, :SQL, :Z203, :Z300, :Z600, :NOVO, :ATIVO, :DATA_UTILIZACAO)");
    const QString z203 = zplTemplate(8, 1), z300 = zplTemplate(12, 2), z600 = zplTemplate(24, 3);
    w.run(insertLayout, {1, QStringLiteral("ETIQUETA CARCAÇA ZPL"), QLatin1String(kTemplateSql), z203, z300, z600, 1, 1,
                         QDateTime(day.addDays(-1), QTime(17, 30))});
    w.run(insertLayout, {2, QStringLiteral("ETIQUETA CARCAÇA EM LINHAS"), QLatin1String(kFieldListSql), QVariant(), QVariant(), QVariant(), 0, 1,
                         QDateTime(day.addDays(-1), QTime(17, 45))});
    w.run(insertLayout, {3, QStringLiteral("ETIQUETA CARCAÇA ZPL (ANTIGA)"), QLatin1String(kTemplateSql), z203, QVariant(), QVariant(), 1, 0,
                         QVariant()});
    n.layouts = 3;

    struct Field {
        int record;
        const char *nome, *tipo, *conteudo, *formato;
        int tamanho;
    };
    const Field fields[] = {
        {1, "EMPRESA", "C", "FRIGORIFICO VALE DO CORRENTE", nullptr, 30},
        {2, "ROTULO CRACHA", "C", "CRACHA: ", nullptr, 8},
        {2, "CRACHA", "V", "CRACHA", nullptr, 10},
        {2, "ROTULO SEQUENCIA", "C", " SEQ: ", nullptr, 6},
        {2, "SEQUENCIA", "V", "SEQUENCIA_ABATE", "000000", 6},
        {3, "ROTULO ABATE", "C", "ABATE: ", nullptr, 7},
        {3, "DATA ABATE", "V", "DATA_ABATE", "DD/MM/YYYY", 10},
        {3, "ROTULO BANDA", "C", " BANDA: ", nullptr, 8},
        {3, "BANDA", "V", "BANDA", nullptr, 2},
        {4, "ROTULO BRINCO", "C", "BRINCO: ", nullptr, 8},
        {4, "BRINCO", "V", "NUMERO_BRINCO", nullptr, 15},
        {5, "ROTULO PESO", "C", "PESO: ", nullptr, 6},
        {5, "PESO", "V", "PESO", "9G990D00", 9},
        {5, "UNIDADE", "C", " KG", nullptr, 3},
        {6, "DESTINO", "V", "DESTINO", nullptr, 30},
    };
    for (int rec = 1; rec <= 6; ++rec) {
        w.run(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM) VALUES (:ID, :L, :O)"),
              {rec, 2, rec});
        ++n.records;
    }
    int id = 0, ordem = 0, lastRecord = 0;
    for (const Field &f : fields) {
        ordem = f.record == lastRecord ? ordem + 1 : 1;
        lastRecord = f.record;
        w.run(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, NOME, TIPO, CONTEUDO, "
                             "FORMATO, TAMANHO) VALUES (:ID, :R, :O, :NOME, :TIPO, :CONTEUDO, :FORMATO, :TAMANHO)"),
              {++id, f.record, ordem, QLatin1String(f.nome), QLatin1String(f.tipo), QLatin1String(f.conteudo),
               f.formato ? QVariant(QLatin1String(f.formato)) : QVariant(), f.tamanho});
        ++n.fields;
    }

    // Label printers per scale station: 203, 300 and 600 dpi, one without a
    // code (empty) and one with an unknown code.
    const std::tuple<int, const char *, const char *> stations[] = {{1, "BALANCA01", "1"}, {1, "BALANCA02", "2"}, {1, "ETIQUETAS600", "3"},
                                                                    {1, "BALANCA03", nullptr}, {1, "BALANCA04", "4"}, {2, "BALANCA01", "1"},
                                                                    {2, "BALANCA02", "2"}};
    for (const auto &[company, estacao, code] : stations) {
        w.run(QStringLiteral("INSERT INTO VORPA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (:C, :E, :R)"),
              {company, QLatin1String(estacao), code ? QVariant(QLatin1String(code)) : QVariant()});
        ++n.stations;
    }

    const QDateTime registered(day.addDays(-30), QTime(9, 0));
    const std::pair<int, const char *> packages[] = {{1, "LOGOTIPOS"}, {2, "SELOS DE INSPEÇÃO"}, {3, "MODELOS ANTIGOS"}};
    for (const auto &[pid, descricao] : packages) {
        w.run(QStringLiteral("INSERT INTO VORPA_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO, DATA_CADASTRO) VALUES (:ID, :D, :DATA)"),
              {pid, QString::fromUtf8(descricao), registered});
        ++n.packages;
    }
    const QString insertFile = QStringLiteral(
        "INSERT INTO VORPA_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES (:ID, :P, :NOME, :ARQUIVO)");
    // A framed "V" for the logo, a ring for the inspection stamp, a star for the export mark.
    w.run(insertFile, {1, 1, QStringLiteral("LOGO.GRF"), grf(QStringLiteral("LOGO.GRF"), 32, 32, [](int x, int y) {
                           return x < 2 || y < 2 || x > 29 || y > 29 || (y > 5 && y < 27 && (std::abs(x - (6 + (y - 6) / 2)) < 2 || std::abs(x - (25 - (y - 6) / 2)) < 2));
                       })});
    w.run(insertFile, {2, 2, QStringLiteral("SIF.GRF"), grf(QStringLiteral("SIF.GRF"), 24, 24, [](int x, int y) {
                           const int r2 = (x - 12) * (x - 12) + (y - 12) * (y - 12);
                           return r2 <= 121 && r2 >= 64;
                       })});
    w.run(insertFile, {3, 2, QStringLiteral("UE.GRF"), grf(QStringLiteral("UE.GRF"), 16, 16, [](int x, int y) {
                           return x == 7 || x == 8 || y == 7 || y == 8 || x == y || x == 15 - y;
                       })});
    n.files = 3;
    // The template recalls LOGO.GRF and SIF.GRF.
    for (int pid : {1, 2})
        w.run(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (:L, :P)"), {1, pid});
    return n;
}

// ------------------------------------------------------------ the sample days

LotPlan lotPlan(double company, const QDate &date, int sequence, const char *destino, bool tracked, const char *rancher,
                const char *property, int uf, std::vector<int> gtaSizes, bool closed = true)
{
    LotPlan l;
    l.company = company;
    l.date = date;
    l.sequence = sequence;
    l.numero = sequence;
    l.destino = QLatin1String(destino);
    l.tracked = tracked;
    l.closed = closed;
    l.rancher = QString::fromUtf8(rancher);
    l.property = QString::fromUtf8(property);
    l.uf = uf;
    l.gtaSizes = std::move(gtaSizes);
    return l;
}

int total(const std::vector<int> &v)
{
    int s = 0;
    for (int x : v)
        s += x;
    return s;
}

void prepare(Writer &w, LotPlan &lot, int registrations)
{
    w.makeAnimals(lot, total(lot.gtaSizes));
    w.planRegistrations(lot, registrations);
}

QDateTime slaughterTime(const QDate &day, int counter, int spacingSeconds)
{
    return QDateTime(day, QTime(6, 0)).addSecs(qint64(counter) * spacingSeconds);
}

} // namespace

void fillSample(Session &owner, const QDate &day, QStringList &summary)
{
    owner.beginTransaction();
    try {
        Writer w(owner, 20261215);
        writeCompaniesAndUsers(w);
        writeCatalogues(w);
        const LabelCounts labels = writeLabels(w, day);
        w.loadCatalog();
        w.loadKeys();
        const QDate next = day.addDays(1);

        // The finished day, company 1 (per-half classification).
        std::vector<LotPlan> c1;
        c1.push_back(lotPlan(1, day, 1, "UE", true, "AGROPECUÁRIA SÃO BENTO LTDA", "FAZENDA SANTA RITA", 52, {20, 16}));
        c1.push_back(lotPlan(1, day, 2, "UE", true, "JOSÉ CARLOS FERREIRA", "FAZENDA BOA ESPERANÇA", 52, {30}));
        c1.push_back(lotPlan(1, day, 3, "CHI", true, "AGROPECUÁRIA BOA VISTA S/A", "FAZENDA TRÊS MARIAS", 51, {18, 14}));
        c1.push_back(lotPlan(1, day, 4, "LIS", true, "MARIA APARECIDA DOS SANTOS", "FAZENDA PONTE ALTA", 50, {28}));
        c1.push_back(lotPlan(1, day, 5, "MI", false, "ANTÔNIO MARCOS OLIVEIRA", "SÍTIO RIO CLARO", 52, {16, 14}));
        c1.push_back(lotPlan(1, day, 6, "UE", true, "PECUÁRIA RIO VERDE LTDA", "FAZENDA SANTA LUZIA", 52, {14, 12}));
        c1.push_back(lotPlan(1, day, 7, "MI", true, "CONDOMÍNIO RURAL TRÊS IRMÃOS", "FAZENDA ÁGUA LIMPA", 31, {24}));
        c1.push_back(lotPlan(1, day, 8, "CHI", true, "FRANCISCO RIBEIRO NETO", "FAZENDA CAPÃO BONITO", 51, {12, 12}));
        for (LotPlan &l : c1)
            prepare(w, l, total(l.gtaSizes));
        // Two buffalo came with the home-market lot; buffalo may be slaughtered young.
        for (int k : {26, 27}) {
            Animal &a = c1[4].animals[size_t(k)];
            a.especie = w.cat.bubalino;
            a.raca = w.cat.raca.value(QStringLiteral("MURRAH"));
            a.months = k == 26 ? 11 : 28;
            RegPlan &r = c1[4].regs[size_t(k)];
            r.especie = a.especie;
            r.raca = a.raca;
            r.idade = w.cat.ageClass(a.months);
        }
        auto reg = [&](int lot, int n) -> RegPlan & { return c1[size_t(lot - 1)].regs[size_t(n - 1)]; };
        auto lot = [&](int n) -> LotPlan & { return c1[size_t(n - 1)]; };
        // Ear tags, documents and findings of the day.
        w.shortTag(lot(1), reg(1, 5));
        w.lost(reg(1, 12), false);
        w.highPh(lot(1), reg(1, 20), 6.12, 0);
        reg(1, 25).anomalies.push_back({QStringLiteral("HEM"), QStringLiteral("DIF"), QStringLiteral("B")});
        w.condemn(reg(1, 30), QStringLiteral("FRIO"), true);
        w.sexMismatch(lot(2), reg(2, 3));
        w.chronology(lot(2), reg(2, 8), 34);
        w.lost(reg(2, 15), true);
        w.breedMismatch(lot(2), reg(2, 22));
        w.highPh(lot(2), reg(2, 27), 0, 6.02);
        w.ageMismatch(lot(3), reg(3, 6));
        reg(3, 10).anomalies.push_back({QStringLiteral("ABS"), QStringLiteral("CAM"), QStringLiteral("A")});
        w.condemn(reg(3, 18), QStringLiteral("CONS"), true);
        w.lost(reg(3, 24), false);
        w.highPh(lot(3), reg(3, 29), 5.91, 0);
        reg(4, 4).anomalies.push_back({QStringLiteral("CONT"), QStringLiteral("FIN"), QStringLiteral("A")});
        w.shortTag(lot(4), reg(4, 11));
        w.condemn(reg(4, 19), QStringLiteral("GRAX"), true);
        reg(5, 9).anomalies.push_back({QStringLiteral("LESAO"), QStringLiteral("CUR"), QStringLiteral("AB")});
        w.condemn(reg(5, 17), QStringLiteral("FRIO"), true);
        reg(6, 7).anomalies.push_back({QStringLiteral("PESO"), QStringLiteral("FIN"), QStringLiteral("A")});
        w.shortTag(lot(6), reg(6, 14));
        w.highPh(lot(6), reg(6, 21), 5.95, 6.05);
        w.lost(reg(7, 5), false);
        w.lost(reg(7, 10), true);
        reg(7, 16).anomalies.push_back({QStringLiteral("HEM"), QStringLiteral("DIF"), QStringLiteral("A")});
        // The second GTA of lot 8 came with a sanitary issue: its animals were
        // disqualified in the corral.
        for (int n = 13; n <= 24; ++n)
            reg(8, n).anomalies.push_back({QStringLiteral("GTA"), QStringLiteral("CUR"), QStringLiteral("AB")});
        // Quality findings, labels and weighings.
        for (int k = 0; k < 24; ++k) {
            LotPlan &l = c1[size_t(w.rng.below(8))];
            RegPlan &r = l.regs[size_t(w.rng.below(int(l.regs.size())))];
            const char *bands[] = {"A", "B", "AB"};
            r.occurrences.push_back({w.cat.ocorrencias[size_t(w.rng.below(int(w.cat.ocorrencias.size())))], QLatin1String(bands[w.rng.below(3)])});
        }
        for (int n = 1; n <= 8; ++n)
            for (RegPlan &r : lot(n).regs) {
                r.printed = n <= 6;
                r.weighed = n <= 5 || w.rng.chance(0.6) || !r.anomalies.empty();
            }
        reg(1, 2).secondCopy = reg(1, 3).secondCopy = reg(6, 1).secondCopy = true;

        // Slaughter order: four animals of lot 3 were held back and came down
        // after the first five of lot 4.
        std::vector<std::pair<int, int>> order; // (lot, registration) by badge
        for (int n = 1; n <= 8; ++n) {
            const int size = int(lot(n).regs.size());
            if (n == 3) {
                for (int k = 0; k < size - 4; ++k)
                    order.push_back({3, k});
            } else if (n == 4) {
                for (int k = 0; k < 5; ++k)
                    order.push_back({4, k});
                for (int k = int(lot(3).regs.size()) - 4; k < int(lot(3).regs.size()); ++k)
                    order.push_back({3, k});
                for (int k = 5; k < size; ++k)
                    order.push_back({4, k});
            } else {
                for (int k = 0; k < size; ++k)
                    order.push_back({n, k});
            }
        }
        // Badges are printed in slaughter order: counter/sequence.
        std::vector<int> seq(order.size()), badge(order.size());
        for (size_t k = 0; k < order.size(); ++k) {
            seq[k] = int(k) + 1;
            badge[k] = 1001 + int(k);
        }
        // Two single moves during the day: one advanced in lot 1, one delayed in lot 4.
        std::vector<std::tuple<size_t, size_t, QDateTime>> moves = {{6, 5, QDateTime(day, QTime(10, 12))},
                                                                    {lot(1).regs.size() + lot(2).regs.size() + lot(3).regs.size() - 4 + 1,
                                                                     lot(1).regs.size() + lot(2).regs.size() + lot(3).regs.size() - 4 + 2,
                                                                     QDateTime(day, QTime(13, 47))}};
        std::vector<std::tuple<size_t, int, int, int, QDateTime>> history; // position, reorganizar, before, after, when
        for (const auto &[moved, neighbour, when] : moves) {
            history.push_back({moved, 0, seq[moved], seq[neighbour], when});
            history.push_back({neighbour, 0, seq[neighbour], seq[moved], when});
            // A move swaps the places, badge included.
            std::swap(seq[moved], seq[neighbour]);
            std::swap(badge[moved], badge[neighbour]);
        }
        // The whole-day reorganization at the end of the day: lot order, then
        // the current sequence within the lot.
        std::vector<size_t> byLot(order.size());
        for (size_t k = 0; k < byLot.size(); ++k)
            byLot[k] = k;
        std::stable_sort(byLot.begin(), byLot.end(), [&](size_t x, size_t y) {
            return order[x].first != order[y].first ? order[x].first < order[y].first : seq[x] < seq[y];
        });
        const QDateTime reorganizedAt(day, QTime(18, 40));
        for (size_t rank = 0; rank < byLot.size(); ++rank) {
            const size_t k = byLot[rank];
            if (seq[k] != int(rank) + 1) {
                history.push_back({k, 1, seq[k], int(rank) + 1, reorganizedAt});
                seq[k] = int(rank) + 1;
            }
        }
        for (LotPlan &l : c1)
            w.writeLot(l);
        for (size_t k = 0; k < order.size(); ++k) {
            RegPlan &r = lot(order[k].first).regs[size_t(order[k].second)];
            r.counter = 1001 + int(k);
            r.badge = badge[k];
            r.sequence = seq[k];
            w.writeRegistration(r, lot(order[k].first), true, slaughterTime(day, int(k), 100));
        }
        w.writeGtaAnomaly(lot(8).gtaIds[1], QStringLiteral("GTA"));
        for (const auto &[k, reorganizar, before, after, when] : history)
            w.run(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE (ID_REGISTRO_ABATE, REORGANIZAR_SEQUENCIA, "
                                 "SEQUENCIA_ABATE_ANTERIOR, SEQUENCIA_ABATE_ATUAL, USUARIO_ALTERACAO, DATA_ALTERACAO) VALUES "
                                 "(:ID_REGISTRO_ABATE, :REORGANIZAR, :ANTERIOR, :ATUAL, :USUARIO, :DATA)"),
                  {lot(order[k].first).regs[size_t(order[k].second)].id, reorganizar, before, after,
                   QLatin1String(SampleCredentials::user), when});
        const Counts day1 = w.counts;

        // Company 2 (whole-carcass classification) on the same day.
        w.counts = Counts();
        std::vector<LotPlan> c2;
        c2.push_back(lotPlan(2, day, 1, "UE", true, "JOÃO BATISTA MENDES", "FAZENDA SERRA DOURADA", 17, {14}));
        c2.push_back(lotPlan(2, day, 2, "MI", false, "ANA PAULA CARVALHO", "FAZENDA BURITI", 17, {8}));
        for (LotPlan &l : c2)
            prepare(w, l, total(l.gtaSizes));
        w.shortTag(c2[0], c2[0].regs[3]);
        w.highPh(c2[0], c2[0].regs[8], 5.97, 0);
        w.condemn(c2[1].regs[5], QStringLiteral("CONS"), false);
        for (LotPlan &l : c2) {
            w.writeLot(l);
            for (RegPlan &r : l.regs)
                r.printed = l.sequence == 1;
        }
        int counter = 0;
        for (LotPlan &l : c2)
            for (RegPlan &r : l.regs) {
                r.counter = 1001 + counter;
                r.sequence = ++counter;
                w.writeRegistration(r, l, false, slaughterTime(day, counter, 240));
            }
        const Counts day2 = w.counts;

        // The next day, still in progress: the first lot is being slaughtered,
        // the second is waiting in the corrals.
        w.counts = Counts();
        std::vector<LotPlan> c3;
        c3.push_back(lotPlan(1, next, 1, "UE", true, "LUIZ HENRIQUE MACHADO", "FAZENDA VEREDA GRANDE", 52, {20}, false));
        c3.push_back(lotPlan(1, next, 2, "MI", true, "AGROPECUÁRIA SERRA AZUL", "FAZENDA SÃO JOÃO", 35, {10}, false));
        prepare(w, c3[0], 12);
        prepare(w, c3[1], 0);
        w.shortTag(c3[0], c3[0].regs[2]);
        counter = 0;
        for (LotPlan &l : c3) {
            w.writeLot(l);
            for (RegPlan &r : l.regs) {
                r.counter = 1001 + counter;
                r.sequence = ++counter;
                r.printed = counter <= 6;
                r.weighed = counter <= 8;
                // pH is read in the chilling room the next morning.
                r.phA = r.phB = 0;
                w.writeRegistration(r, l, true, slaughterTime(next, counter, 100));
            }
        }
        const Counts inProgress = w.counts;

        // Summary.
        const Counts all = [&] {
            Counts c = day1;
            c.lots += day2.lots;
            c.regs += day2.regs;
            c.dias += day2.dias;
            c.gtas += day2.gtas;
            c.anomalies += day2.anomalies;
            c.disqualified += day2.disqualified;
            c.diaAnomalies += day2.diaAnomalies;
            c.gtaAnomalies += day2.gtaAnomalies;
            c.occurrences += day2.occurrences;
            c.weighings += day2.weighings;
            c.printed += day2.printed;
            c.secondCopies += day2.secondCopies;
            return c;
        }();
        int reorganized = 0, single = 0;
        for (const auto &h : history)
            (std::get<1>(h) ? reorganized : single) += 1;
        const QString d = day.toString(Qt::ISODate);
        summary << QStringLiteral("companies: 2 (1 classifies per half and prints ZPL labels, 2 classifies whole carcasses and prints field-list labels)");
        summary << QStringLiteral("users: %1, CONSULTA, SEMIMPRESSAO (rights in VORPA_RH.FUNCIONARIO, each may use companies 1 and 2)")
                       .arg(QLatin1String(SampleCredentials::user));
        summary << QStringLiteral("catalogues: %1 destinations, %2 traceability identifications, %3 typifications, %4 motives, %5 destination rules, "
                                  "%6 age classes, %7 breeds, %8 species, %9 control points, %10 quality occurrence codes")
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.IDENT_RASTREABILIDADE")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.TIPIFICACAO_GADO")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE_MOTIVO")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.IDADE")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.RACA")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.ESPECIE_GADO")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.PONTO_CONTROLE")))
                       .arg(w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.OCORRENCIA_QUALIDADE")));
        summary << QStringLiteral("label layouts: %1 (template 203/300/600 dpi, field list with %2 records and %3 fields, inactive template); "
                                  "%4 printer stations; %5 GRF packages with %6 files")
                       .arg(labels.layouts)
                       .arg(labels.records)
                       .arg(labels.fields)
                       .arg(labels.stations)
                       .arg(labels.packages)
                       .arg(labels.files);
        summary << QStringLiteral("slaughter day %1: %2 lots, %3 registrations (company 1: %4 lots, %5; company 2: %6 lots, %7), all lots closed")
                       .arg(d)
                       .arg(all.lots)
                       .arg(all.regs)
                       .arg(day1.lots)
                       .arg(day1.regs)
                       .arg(day2.lots)
                       .arg(day2.regs);
        summary << QStringLiteral("documents on %1: %2 GTAs, %3 D.I.A.s").arg(d).arg(all.gtas).arg(all.dias);
        summary << QStringLiteral("anomalies on %1: %2 (%3 carcasses not conforming), %4 D.I.A. anomalies, %5 GTA anomalies")
                       .arg(d)
                       .arg(all.anomalies)
                       .arg(all.disqualified)
                       .arg(all.diaAnomalies)
                       .arg(all.gtaAnomalies);
        summary << QStringLiteral("quality occurrences on %1: %2").arg(d).arg(all.occurrences);
        summary << QStringLiteral("weighings on %1: %2; labels printed: %3 (%4 second copies)").arg(d).arg(all.weighings).arg(all.printed).arg(all.secondCopies);
        summary << QStringLiteral("sequence history on %1: 1 whole-day reorganization (%2 rows), %3 single moves (%4 rows)")
                       .arg(d)
                       .arg(reorganized)
                       .arg(int(moves.size()))
                       .arg(single);
        summary << QStringLiteral("day in progress %1: %2 lots (not closed), %3 registrations")
                       .arg(next.toString(Qt::ISODate))
                       .arg(inProgress.lots)
                       .arg(inProgress.regs);
        owner.commit();
    } catch (...) {
        owner.rollback();
        throw;
    }
}

QStringList generateDay(Session &owner, const GenerateOptions &options)
{
    const int kMaxLot = std::max(1, options.maxLotSize);
    if (!options.date.isValid())
        raise(ORA_GENERIC, QStringLiteral("generate needs a valid date"));
    if (options.lots < 1 || options.animals < 0)
        raise(ORA_GENERIC, QStringLiteral("generate needs at least one lot and no negative number of animals"));
    if (qint64(options.animals) > qint64(options.lots) * kMaxLot)
        raise(ORA_GENERIC, QStringLiteral("%1 registrations do not fit in %2 lots of at most %3 animals")
                               .arg(options.animals)
                               .arg(options.lots)
                               .arg(kMaxLot));

    owner.beginTransaction();
    try {
        Writer w(owner, (quint64(options.seed) << 32) ^ 0x5A17u);
        const QDate day = options.date;
        const QVariant company = options.company;
        if (w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :C"), {company}) == 0)
            raise(ORA_GENERIC, QStringLiteral("company %1 does not exist").arg(options.company));
        if (w.count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.ORDEM_COMPRA_GADO OC "
                                   "WHERE OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO AND OC.CODIGO_EMPRESA = :C AND L.DATA = :D"),
                    {company, day})
            > 0)
            raise(ORA_GENERIC, QStringLiteral("company %1 already has slaughter lots on %2").arg(options.company).arg(day.toString(Qt::ISODate)));
        w.loadCatalog();
        w.loadKeys();
        const bool bandMode =
            w.count(QStringLiteral("SELECT NVL(MAX(UTILIZA_DESCLASSIFICACAO_BANDA), 0) FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = :C"), {company}) == 1;
        const bool occurrences =
            w.count(QStringLiteral("SELECT NVL(MAX(UTILIZA_APONTAMENTO_OCORRENCIA), 0) FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = :C"), {company}) == 1;
        // Sequences and badges continue the date's numbering (per company or
        // across companies, as the configuration says).
        const bool perCompany = w.value(QStringLiteral("SELECT MAX(TIPO_SEQUENCIA_ABATE) FROM VORPA.CONFIG_VORPA")).toString() == QLatin1String("E");
        const int firstSequence = int(w.count(QStringLiteral("SELECT NVL(MAX(SEQUENCIA_ABATE), 0) FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :D "
                                                             "AND CODIGO_EMPRESA = DECODE(:C, 0, CODIGO_EMPRESA, :C)"),
                                              {day, perCompany ? company : QVariant(0)}))
                                  + 1;

        // Lot sizes: an even share with some spread, none above the limit.
        std::vector<int> sizes(size_t(options.lots), options.animals / options.lots);
        for (int k = 0; k < options.animals % options.lots; ++k)
            ++sizes[size_t(k)];
        for (size_t k = 0; k + 1 < sizes.size(); k += 2) {
            const int shift = w.rng.below(std::max(1, sizes[k] / 4) + 1);
            if (sizes[k] + shift <= kMaxLot && sizes[k + 1] - shift >= 0) {
                sizes[k] += shift;
                sizes[k + 1] -= shift;
            }
        }

        const char *const rotation[] = {"UE", "CHI", "LIS", "MI", "MI"};
        std::vector<LotPlan> lots;
        for (int n = 0; n < options.lots; ++n) {
            LotPlan l;
            l.company = options.company;
            l.date = day;
            l.sequence = l.numero = n + 1;
            l.destino = QLatin1String(rotation[n % 5]);
            l.tracked = n % 5 != 4; // every fifth lot comes from an untracked herd
            l.rancher = n % 3 == 0 ? QStringLiteral("AGROPECUÁRIA %1 LTDA").arg(pick(w.rng, kFarms))
                                   : QStringLiteral("%1 %2 %3").arg(pick(w.rng, kFirstNames), pick(w.rng, kSurnames), pick(w.rng, kSurnames));
            l.property = QStringLiteral("FAZENDA %1").arg(pick(w.rng, kFarms));
            l.uf = kUfs[w.rng.below(int(std::size(kUfs)))];
            // Trucks of 18 to 40 head, one GTA each.
            int left = sizes[size_t(n)];
            while (left > 0) {
                const int truck = std::min(left, w.rng.between(18, 40));
                l.gtaSizes.push_back(truck);
                left -= truck;
            }
            if (l.gtaSizes.empty())
                l.gtaSizes.push_back(0);
            prepare(w, l, sizes[size_t(n)]);
            const qint64 dest = w.cat.destino.value(l.destino);
            for (RegPlan &r : l.regs) {
                if (l.tracked) {
                    const double p = w.rng.unit();
                    if (p < 0.02)
                        w.shortTag(l, r);
                    else if (p < 0.03)
                        w.lost(r, false);
                    else if (p < 0.04)
                        w.lost(r, true);
                    else if (p < 0.05)
                        w.sexMismatch(l, r);
                    else if (p < 0.06)
                        w.ageMismatch(l, r);
                    else if (p < 0.065)
                        w.breedMismatch(l, r);
                    else if (p < 0.085 && w.cat.cronologia.value(dest))
                        w.chronology(l, r, w.rng.between(31, 40));
                }
                if (r.phA > 0 && w.rng.chance(0.03))
                    w.highPh(l, r, round2(w.rng.uniform(5.81, 6.4)), bandMode && w.rng.chance(0.5) ? round2(w.rng.uniform(5.81, 6.4)) : 0);
                const double q = w.rng.unit();
                if (q < 0.004)
                    w.condemn(r, QStringLiteral("FRIO"), bandMode);
                else if (q < 0.006)
                    w.condemn(r, QStringLiteral("CONS"), bandMode);
                else if (q < 0.007)
                    w.condemn(r, QStringLiteral("GRAX"), bandMode);
                else if (q < 0.03)
                    r.anomalies.push_back({QStringLiteral("HEM"), QStringLiteral("DIF"), w.rng.chance(0.5) ? QStringLiteral("A") : QStringLiteral("B")});
                else if (q < 0.04)
                    r.anomalies.push_back({QStringLiteral("CONT"), QStringLiteral("FIN"), QStringLiteral("A")});
                else if (q < 0.05)
                    r.anomalies.push_back({QStringLiteral("ABS"), QStringLiteral("CAM"), QStringLiteral("B")});
                if (occurrences && w.rng.chance(0.06)) {
                    const char *bands[] = {"A", "B", "AB"};
                    r.occurrences.push_back({w.cat.ocorrencias[size_t(w.rng.below(int(w.cat.ocorrencias.size())))], QLatin1String(bands[w.rng.below(3)])});
                }
                r.weighed = w.rng.chance(0.9) || !r.anomalies.empty();
                r.printed = w.rng.chance(0.9);
                r.secondCopy = r.printed && w.rng.chance(0.01);
            }
            lots.push_back(std::move(l));
        }

        const int totalRegs = std::max(1, options.animals);
        const int spacing = std::max(1, 16 * 3600 / totalRegs);
        int k = 0;
        for (LotPlan &l : lots) {
            w.writeLot(l);
            for (RegPlan &r : l.regs) {
                r.sequence = firstSequence + k;
                r.counter = 1000 + r.sequence;
                w.writeRegistration(r, l, bandMode, slaughterTime(day, k, spacing));
                ++k;
            }
        }
        owner.commit();
        // The planner sees the day's size as it is now.
        owner.gatherStatistics();
        const Counts &c = w.counts;
        return {QStringLiteral("generated day %1, company %2: %3 lots, %4 registrations")
                    .arg(day.toString(Qt::ISODate))
                    .arg(options.company)
                    .arg(c.lots)
                    .arg(c.regs),
                QStringLiteral("documents: %1 GTAs, %2 D.I.A.s").arg(c.gtas).arg(c.dias),
                QStringLiteral("anomalies: %1 (%2 carcasses not conforming), %3 D.I.A. anomalies").arg(c.anomalies).arg(c.disqualified).arg(c.diaAnomalies),
                QStringLiteral("quality occurrences: %1").arg(c.occurrences),
                QStringLiteral("weighings: %1; labels printed: %2 (%3 second copies)").arg(c.weighings).arg(c.printed).arg(c.secondCopies)};
    } catch (...) {
        owner.rollback();
        throw;
    }
}

} // namespace hostdb
