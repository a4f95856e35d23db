// The document-number edit: the CPF and CNPJ checks, the number-only typing,
// and leaving it with a refused number (the value still reaches the field).
#include "forms/base/vpdbedit.h"

#include "screenfixture.h"

#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

#include <QLocale>
#include <QVBoxLayout>
#include <memory>

using vpdbedit::TBrivanto;
using vpdbedit::TTipo;

namespace {

// Each text goes through both checks, so a row states two verdicts. A text can fail both, and one
// without digits can pass both.
struct DocumentCase {
    const char *text;
    bool cpf;
    bool cnpj;
};

TEST(VpDBEditDocuments, CpfAndCnpjByTheirCheckDigits)
{
    // Blanks and accepted separators alone count as nothing filled in, and pass. For
    // 111.444.777-35 the first nine digits, weighted 10 down to 2, add up to 162, which leaves 8
    // when divided by 11, so the first check digit is 11 - 8 = 3. With that 3 appended and weights
    // from 11 down the sum is 204, remainder 6, giving 5. The row ending in 36 therefore breaks
    // the second digit and the one ending in 45 the first. All zeros and all nines satisfy the
    // same arithmetic.
    const DocumentCase cases[] = {
        {"", true, true},
        {"   ", true, true},
        {" -. ", true, true},
        {"./-", false, true},           // "/" is no CPF separator
        {"11144477735", true, false},
        {"111.444.777-35", true, false},
        {"111 444 777 35", true, false},
        {"111.444.777-36", false, false},
        {"111.444.777-45", false, false},
        {"111.444.777/35", false, false},
        {"111.444.777-3", false, false},  // short
        {"111.444.777-351", false, false}, // long
        {"00000000000", true, false},     // repeated digits pass
        {"99999999999", true, false},
        {"529.982.247-25", true, false},
        {"11222333000181", false, true},
        {"11.222.333/0001-81", false, true},
        {"11.222.333/0001-82", false, false},
        {"11.222.333/0001-91", false, false},
        {"11.222.333/0001", false, false}, // short
        {"00000000000000", false, true},
        {"45.997.418/0001-53", false, true},
        {"12a.444.777-35", false, false},
        {"11,222,333/0001-81", false, false}, // "," is no separator
    };
    for (const DocumentCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TBrivanto::ValidaCPF(QString::fromUtf8(c.text)), c.cpf);
        // For 11.222.333/0001-81 the two weighted sums are 102 and 120, with remainders 3 and 10
        // by 11, hence the check digits 8 and 1.
        EXPECT_EQ(TBrivanto::ValidaCNPJ(QString::fromUtf8(c.text)), c.cnpj);
    }
}

TEST(VpDBEditDocuments, AssignCopiesTheKindAndTheNumberRestrictionOnly)
{
    TBrivanto a;
    a.Types = TTipo::Cnpj;
    a.Number = true;
    a.Validate = true;
    // Validate must be false in a new object for the check below to mean anything: it then shows
    // that the true set in the source was not copied.
    TBrivanto b;
    b.Assign(a);
    EXPECT_EQ(b.Types, TTipo::Cnpj);
    EXPECT_TRUE(b.Number);
    EXPECT_FALSE(b.Validate);
    // Required still reads false after it has been set to true.
    b.SetRequired(true);
    EXPECT_FALSE(b.Required());
}

// An edit bound to a company's name, beside another control to leave it for.
class VpDBEditTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        testsupport::ScreenTest::SetUp();
        // Fixes "," as the decimal separator, whatever the machine's own locale, since the number
        // typing follows the default locale.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // A fatal failure inside a helper only returns from that helper; this wrapper also stops
        // SetUp, so nothing is built on a failed connection.
        ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("1")));
        // The ordering makes the first two records predictable, which the tests on the shown text
        // rely on.
        query.SetSQL(QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VORPA_FIS.EMPRESA ORDER BY 1"));
        query.Open();
        window = std::make_unique<QWidget>();
        edit = new TvpDBEdit(window.get());
        other = new QLineEdit(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("RAZAO_SOCIAL"));
        // Comes last because the tests move the focus between the two edits, and a widget only
        // gets the keyboard focus in an active window.
        ASSERT_NO_FATAL_FAILURE(activate(window.get()));
    }
    void TearDown() override
    {
        // The window goes first, so the bound edit is gone before the session under its data set
        // is taken down.
        window.reset();
        QLocale::setDefault(previousLocale_);
        testsupport::ScreenTest::TearDown();
    }

    // Types text into the edit, then moves the focus on.
    void typeAndLeave(const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        // With everything selected, the first key replaces the old content, so the edit ends up
        // holding just the typed text.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Losing the focus is what triggers the document check and the write to the field. The
        // pending events then run, so that the caller sees where the focus finally settles.
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    // Reads the data set and not the edit, so it shows what really reached the field.
    QString stored() { return query.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(); }

    TQuery query;
    // Declared after the query whose address it takes, and therefore destroyed before it.
    TDataSource source{&query};
    std::unique_ptr<QWidget> window;
    // Both edits are children of the window and are deleted with it.
    TvpDBEdit *edit = nullptr;
    QLineEdit *other = nullptr;

private:
    // Built with the fixture, before SetUp changes the default, so it holds the locale that
    // TearDown puts back.
    QLocale previousLocale_;
};

TEST_F(VpDBEditTest, ShowsTheFieldAndFollowsTheRecord)
{
    EXPECT_EQ(edit->text(), "FRIGORÍFICO VALE DO CORRENTE LTDA");
    query.Next();
    EXPECT_EQ(edit->text(), "FRIGORÍFICO VALE DO CORRENTE - FILIAL ARAGUAIA");
    // Closing the data set blanks the edit instead of leaving the last record's text on screen.
    query.Close();
    EXPECT_EQ(edit->text(), "");
}

TEST_F(VpDBEditTest, TypingEditsTheRecordAndLeavingWritesTheField)
{
    typeAndLeave(QStringLiteral("NOVA RAZÃO"));
    // Nothing here calls for edit mode: the typing alone starts it. Leaving writes the field but
    // does not post, so the record is still being edited.
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    EXPECT_EQ(stored(), "NOVA RAZÃO");
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

struct LeaveCase {
    const char *name;
    TTipo types;
    bool validate;
    const char *typed;
    const char *message; // nullptr: none, the focus moves on
};

TEST_F(VpDBEditTest, LeavingChecksTheDocumentButNeverHoldsTheValueBack)
{
    // The check applies only when Validate is on and the kind is a document, so "1234" passes
    // unchecked and normal text passes even with Validate on. The kind decides which check runs: a
    // correct CNPJ is refused where a CPF is asked.
    const LeaveCase cases[] = {
        {"valid CPF", TTipo::Cpf, true, "111.444.777-35", nullptr},
        {"invalid CPF", TTipo::Cpf, true, "111.444.777-36", "O CPF Informado é Inválido !"},
        {"short CPF", TTipo::Cpf, true, "1234", "O CPF Informado é Inválido !"},
        {"CPF not checked", TTipo::Cpf, false, "1234", nullptr},
        {"valid CNPJ", TTipo::Cnpj, true, "11.222.333/0001-81", nullptr},
        {"invalid CNPJ", TTipo::Cnpj, true, "11.222.333/0001-80", "O CNPJ Informado é Inválido !"},
        {"CNPJ typed where a CPF is asked", TTipo::Cpf, true, "11.222.333/0001-81", "O CPF Informado é Inválido !"},
        {"normal text", TTipo::Normal, true, "qualquer", nullptr},
    };
    // The cases share one edit and one record, so each starts where the last one ended: after a
    // refusal the focus is still in the edit.
    for (const LeaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        edit->BrivantoOptions().Types = c.types;
        edit->BrivantoOptions().Validate = c.validate;
        // The warning opens while the focus is leaving, so it has to be announced before the
        // typing.
        if (c.message)
            scripted.Expect(TMessageKind::MessageDlg);
        typeAndLeave(QString::fromUtf8(c.typed));
        EXPECT_EQ(stored(), QString::fromUtf8(c.typed)) << "the text reaches the field in every case";
        if (c.message) {
            // Must be fatal, because the next lines index the first message.
            ASSERT_EQ(scripted.Messages().size(), 1);
            EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(scripted.Messages()[0].type, TMsgDlgType::Warning);
            EXPECT_TRUE(edit->hasFocus()) << "back to the edit";
            // The refused text comes back fully selected, ready to be typed over.
            EXPECT_EQ(edit->selectedText(), edit->text());
        } else {
            EXPECT_TRUE(scripted.Messages().isEmpty());
            EXPECT_FALSE(edit->hasFocus());
        }
    }
}

TEST_F(VpDBEditTest, NumberTypingKeepsDigitsAndOneLocaleSeparator)
{
    edit->BrivantoOptions().Number = true;
    // Either "." or "," becomes the locale's separator, and a second one is dropped. With "1.5,2"
    // the dot turns into a comma, the later comma is ignored and the 2 is kept, giving "1,52".
    // Letters, blanks and the minus sign are dropped, so no negative number can be typed.
    const struct {
        const char *keys;
        const char *text;
    } cases[] = {
        {"1,5", "1,5"},
        {"1.5", "1,5"},
        {"1,5,2", "1,52"},
        {"1.5,2", "1,52"},
        {"a1b2c", "12"},
        {"-3 4", "34"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        edit->setFocus(Qt::TabFocusReason);
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
    }
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("12"));
    // Backspace arrives as a key press too, so a filter that let through digits and separators
    // alone would block it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "1") << "backspace passes";

    // The edit was created under the Brazilian locale, so this shows that the separator is looked
    // up while typing and not kept from creation. TearDown restores the default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1,5"));
    EXPECT_EQ(edit->text(), "1.5") << "the locale's separator";
}

TEST_F(VpDBEditTest, WithoutNumberEveryKeyPasses)
{
    // Number is left at its default, which is off.
    edit->setFocus(Qt::TabFocusReason);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("a1,.b"));
    EXPECT_EQ(edit->text(), "a1,.b");
}

} // namespace
