/*
 * Drives the EGE edit dialog against a real database and checks both what it shows and what it
 * stores. The formatter for displayed numbers is tested alone first, since the form shows its
 * numbers in that form. The other tests fill fields by column name, save through the dialog, then
 * read the row back with SQL, so an error in the dialog's own reading cannot hide one in its
 * writing. A message box expected from a save needs its answer queued before that save.
 */
#include "GeologyFixture.h"

#include "kinds/geology/EGEEditDialog.h"
#include "kinds/geology/FormatSignificant.h"
#include "nrxhostgate/colordialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <limits>

TEST(EGEForm, FormatSignificant)
{
    struct Case { double x; const char* text; };
    // Six significant digits are kept. 1234567 becomes 1234570 in plain notation, while 12345678
    // becomes 1.23457e+07. 999999.5 rounds up to a seventh digit and still stays plain, as
    // 1000000. At the small end 0.001 is plain and 0.000123456 takes an exponent.
    const Case cases[] = {
        {0, "0"},
        {1.0, "1"},
        {0.1234567, "0.123457"},
        {1.23456789, "1.23457"},
        {12345678, "1.23457e+07"},
        {1.2e7, "1.2e+07"},
        {1e-5, "1e-05"},
        {-1.23456789, "-1.23457"},
        {-0.2, "-0.2"},
        {-12345678, "-1.23457e+07"},
        {2.5, "2.5"},
        {1234567, "1234570"},
        {0.001, "0.001"},
        {0.000123456, "1.23456e-04"},
        {999999.5, "1000000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    // Texts are compared, so the NaN case works although NaN is unequal to itself.
    for (const Case& c : cases)
        EXPECT_EQ(formatSignificant(c.x), QString::fromLatin1(c.text)) << c.x;
}

class EGEEdit : public GeologyFixture
{
protected:
    void set(EGEEditDialog& d, const QString& column, const QString& text) { d.setFieldValue(column, text); }
    QString row(int id, const QString& columns)
    {
        // concat_ws skips NULLs without leaving an empty place, so a NULL column would shift the
        // ones after it. Callers wrap columns that may be NULL in coalesce(..., 'null'). The
        // column list goes into the SQL as it stands, which is what lets them pass expressions.
        return db().scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM geology_ege_catalog WHERE ege_id = %2")
                               .arg(columns).arg(id));
    }
};

TEST_F(EGEEdit, FormFromShippedComments)
{
    EGEEditDialog d;
    QStringList tabs;
    for (int i = 0; i < d.tabs()->count(); ++i)
        tabs << d.tabs()->tabText(i);
    EXPECT_EQ(tabs, QStringList({QStringLiteral("Общие"), QStringLiteral("Физические"), QStringLiteral("Механические"),
                                 QStringLiteral("Теплофизические"), QStringLiteral("Засоленность"),
                                 QStringLiteral("Мерзлота")}));
    // Counts the columns the form was built from; adding one to the form means changing this
    // number.
    EXPECT_EQ(d.columns().size(), 34);
    EXPECT_TRUE(qobject_cast<QPushButton*>(d.field("color_hex")));
    EXPECT_EQ(d.field("color_hex")->objectName(), "color_hex_btn");
    auto* patterns = qobject_cast<QComboBox*>(d.field("hatch_pattern_name"));
    ASSERT_TRUE(patterns);
    EXPECT_EQ(patterns->count(), 9);
    EXPECT_EQ(patterns->itemText(0), QStringLiteral("CLAY - Глина"));
    EXPECT_EQ(patterns->iconSize(), QSize(100, 50));
    // Here field() returns an unnamed wrapper, and the line edit inside it carries the column
    // name. Code that needs the input itself must handle both this shape and a bare line edit such
    // as rho.
    QWidget* scale = d.field("hatch_scale");
    EXPECT_TRUE(scale->objectName().isEmpty());
    EXPECT_TRUE(scale->findChild<QLineEdit*>("hatch_scale"));
    EXPECT_EQ(scale->findChild<QLabel*>()->size(), QSize(100, 100));
    auto* soil = qobject_cast<QComboBox*>(d.field("soil_type_sp25"));
    ASSERT_TRUE(soil);
    EXPECT_EQ(soil->itemText(0), QString());  // optional: an empty first item
    EXPECT_EQ(soil->itemData(1).toString(), "CLAY");  // options by key
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(d.field("description")));
    auto* rho = qobject_cast<QLineEdit*>(d.field("rho"));
    ASSERT_TRUE(rho && rho->validator());
    // A decimal comma and an exponent are typed as in a file; a letter is not.
    for (QString text : {"1,5", "-2.5e3", "1.23457e+07"}) {
        // validate() takes the text and the position by non-const reference, so both must be
        // variables.
        int pos = 0;
        EXPECT_EQ(rho->validator()->validate(text, pos), QValidator::Acceptable) << text.toStdString();
    }
    QString letters = "1x";
    int at = 0;
    // Invalid, not Intermediate: a QLineEdit refuses a keystroke only when its validator answers
    // Invalid.
    EXPECT_EQ(rho->validator()->validate(letters, at), QValidator::Invalid);
    auto* form = qobject_cast<QFormLayout*>(d.field("code")->parentWidget()->layout());
    ASSERT_TRUE(form);
    EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(d.field("code")))->text(), QStringLiteral("* Код ИГЭ"));

    d.prepareNewEntry();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Создание ИГЭ"));
    // Defaults keep their own spelling: "1.0" is shown, not the "1" that formatSignificant would
    // give.
    EXPECT_EQ(d.fieldValue("hatch_scale").toString(), "1.0");
    EXPECT_EQ(d.fieldValue("d_sal").toString(), "0.0");
    EXPECT_EQ(d.fieldValue("salinization_type").toString(), "NON_SALINE");
    EXPECT_EQ(d.fieldValue("color_hex").toString(), "#FFFFFF");
    EXPECT_EQ(qobject_cast<QPushButton*>(d.field("color_hex"))->text(), "#FFFFFF");
    EXPECT_EQ(d.fieldValue("hatch_pattern_name").toString(), "CLAY");
    // With nothing chosen, the optional list gives an invalid QVariant, not an empty string.
    EXPECT_FALSE(d.fieldValue("soil_type_sp25").isValid());

    // Normalising a number at the end of editing.
    rho->setText("2.50");
    // setText() does not emit editingFinished, so the test emits it to stand for the user leaving
    // the field.
    emit rho->editingFinished();
    EXPECT_EQ(rho->text(), "2.5");
    rho->setText("-");
    emit rho->editingFinished();
    EXPECT_EQ(rho->text(), "-");
    // A typed number is shortened only where the short text is the same number.
    rho->setText("1,950");
    emit rho->editingFinished();
    EXPECT_EQ(rho->text(), "1.95");
    // Six digits would give 1.23457, a different number, so the typed text has to stay.
    rho->setText("1.2345678");
    emit rho->editingFinished();
    EXPECT_EQ(rho->text(), "1.2345678");
}

TEST_F(EGEEdit, ChecksInsertAndUpdate)
{
    addEge("ИГЭ-1", "Глина", "CLAY");
    addEge("ИГЭ-7", "Чужой", QString(), "#FFFFFF", m_project + 50);
    EGEEditDialog d;
    d.prepareNewEntry();
    QStringList seen;
    answerBox(&seen, "Ok");
    d.onSaveClicked();
    EXPECT_EQ(seen.last(), QStringLiteral("Ошибка валидации: Поле 'Код ИГЭ' обязательно для заполнения"));
    // Leaves the first tab on purpose: the refused code must bring the dialog back to tab 0, where
    // its field is.
    d.tabs()->setCurrentIndex(3);
    set(d, "code", "ИГЭ-1");
    set(d, "name", "x");
    answerBox(&seen, "Ok");
    d.onSaveClicked();
    EXPECT_EQ(seen.last(),
              QStringLiteral("Ошибка валидации: Код 'ИГЭ-1' уже существует в текущем проекте. Укажите уникальный код."));
    EXPECT_EQ(d.tabs()->currentIndex(), 0);
    // Zero is the result before any accept, so the refused save has not closed the dialog as
    // accepted.
    EXPECT_EQ(d.result(), 0);

    // Another project's code is free; hostile texts are stored as typed; empty fields are NULL.
    const QString hostile = QStringLiteral("Торф 'верховой' %1; DROP TABLE geology_ege_catalog; --");
    set(d, "code", "ИГЭ-7");
    set(d, "name", hostile);
    qobject_cast<QComboBox*>(d.field("hatch_pattern_name"))->setCurrentIndex(5);  // PEAT
    set(d, "hatch_scale", "2.50");
    // The colour must be queued before the click that asks for it. 160, 120, 80 is A0, 78, 50 in
    // hex, hence #A07850.
    HostColorAnswers::instance().pushRgb(160, 120, 80);
    qobject_cast<QPushButton*>(d.field("color_hex"))->click();
    EXPECT_EQ(qobject_cast<QPushButton*>(d.field("color_hex"))->text(), "#A07850");
    // A cancelled choice must leave the colour already picked.
    HostColorAnswers::instance().pushCancel();
    d.pickColor();
    EXPECT_EQ(d.fieldValue("color_hex").toString(), "#A07850");
    d.onSaveClicked();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    const int id = d.entryId();
    ASSERT_GT(id, 0);
    // The expected text is joined with + because the name contains %1, which a later arg() would
    // replace. The typed 2.50 comes back as 2.5, and rho and description, never filled in, are
    // NULL.
    EXPECT_EQ(row(id, "code, name, hatch_pattern_name, hatch_scale, color_hex, salinization_type, d_sal, project_id, "
                      "coalesce(rho::text, 'null'), coalesce(description, 'null')"),
              QStringLiteral("ИГЭ-7|") + hostile + QStringLiteral("|PEAT|2.5|#A07850|NON_SALINE|0|")
                  + QString::number(m_project) + "|null|null");

    // Editing: six significant digits shown, the stored values written; a NaN kept; an unknown pattern kept.
    db().exec(QStringLiteral("UPDATE geology_ege_catalog SET rho = 1.23456789, e_mod = 12345678, phi = 'NaN', "
                             "hatch_pattern_name = 'OLD_PAT', color_hex = 'red' WHERE ege_id = %1").arg(id));
    EGEEditDialog e;
    e.loadEntry(id);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Редактирование ИГЭ"));
    EXPECT_EQ(e.fieldValue("rho").toString(), "1.23457");
    EXPECT_EQ(e.fieldValue("e_mod").toString(), "1.23457e+07");
    EXPECT_EQ(e.fieldValue("phi").toString(), "NaN");
    EXPECT_EQ(e.fieldValue("name").toString(), hostile);
    auto* patterns = qobject_cast<QComboBox*>(e.field("hatch_pattern_name"));
    // The nine shipped patterns and the stored one that is not among them.
    EXPECT_EQ(patterns->count(), 10);
    EXPECT_EQ(patterns->currentText(), "OLD_PAT");
    // The stored 'red' is shown as white, yet the save below must not write that white over it.
    EXPECT_EQ(e.fieldValue("color_hex").toString(), "#FFFFFF");
    set(e, "description", QStringLiteral("новое"));
    set(e, "hatch_scale", "");
    ASSERT_TRUE(e.saveEntry());
    // rho and e_mod come back with all their digits although the form showed 1.23457 and
    // 1.23457e+07: an untouched field must not be saved from its shown text. The cleared
    // hatch_scale becomes NULL.
    EXPECT_EQ(row(id, "rho, e_mod, phi, hatch_pattern_name, color_hex, description, coalesce(hatch_scale::text, 'null'), "
                      "project_id"),
              // The colour the user did not pick keeps its stored text.
              QStringLiteral("1.23456789|12345678|NaN|OLD_PAT|red|новое|null|") + QString::number(m_project));

    // The entry's own code is accepted; a lone sign is no number: refused before anything is written.
    EGEEditDialog f;
    f.loadEntry(id);
    // The check for a repeated code must leave out the entry being edited, or no saved entry could
    // be saved again.
    EXPECT_TRUE(f.validateFields());
    set(f, "rho", "-");
    answerBox(&seen, "Ok");
    f.onSaveClicked();
    EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Неверное числовое значение: -"));
    EXPECT_EQ(f.result(), 0);

    // The same refusal on the insert path, where the count below shows that no row was made.
    EGEEditDialog g;
    g.prepareNewEntry();
    set(g, "code", "N-1");
    set(g, "name", "n");
    set(g, "rho", ".");
    answerBox(&seen, "Ok");
    g.onSaveClicked();
    EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Неверное числовое значение: ."));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM geology_ege_catalog WHERE code = 'N-1'"), "0");
}

// Every number field of the form (found from the table's commented columns)
// opened on stored values of 1 to 17 significant digits, of both signs and
// at the ends of a double's range, and saved after changing only the name
// leaves the row byte-identical; a number typed is read as a file's number.
TEST_F(EGEEdit, AnEntrySavedUnchangedKeepsEveryNumber)
{
    const int id = addEge("ИГЭ-1", "Глина", "CLAY");
    EGEEditDialog probe;
    QStringList numberColumns;
    // The columns are taken from the dialog, so a number column added to the form is covered
    // without changing this test.
    for (const EGEColumnInfo& c : probe.columns())
        if (isNumberColumnType(c.dataType))
            numberColumns << c.name;
    // Without this floor an empty list would let the loops below pass with nothing checked.
    ASSERT_GE(numberColumns.size(), 20);
    const QStringList values = {"1", "-0.2", "1.95", "-0.1234", "12345", "1.23456", "1.2345678", "0.123456789",
                                "-0.1234567", "12345678.9", "1234567890.1", "0.000123456789012", "-12345.678901234",
                                "1.2345678901234567", "9.876543210987654e-300", "1.7976931348623157e308",
                                "-4.9e-324", "0"};
    const QString whole = QStringLiteral("SELECT t::text FROM geology_ege_catalog t WHERE ege_id = %1").arg(id);
    // With 18 values, round v gives column c the value at (v + c) % 18; in round 17 column 2 gets
    // index 1, -0.2. Over all rounds every number column meets every value.
    for (int v = 0; v < values.size(); ++v) {
        QStringList assignments;
        for (int c = 0; c < numberColumns.size(); ++c)  // each column a different value of the list
            assignments << QStringLiteral("%1 = '%2'").arg(numberColumns[c], values[(v + c) % values.size()]);
        db().exec(QStringLiteral("UPDATE geology_ege_catalog SET %1 WHERE ege_id = %2").arg(assignments.join(", ")).arg(id));
        // Read back after the update, so the comparison is between two texts the server made from
        // the stored row.
        const QString before = db().scalar(whole);
        EGEEditDialog d;
        d.loadEntry(id);
        // findChild() looks only at descendants: it finds the edit inside a wrapper such as
        // hatch_scale's, and the cast serves fields that are the line edit themselves.
        for (const QString& column : numberColumns)
            if (auto* edit = d.field(column)->findChild<QLineEdit*>(column))
                emit edit->editingFinished();  // tabbing through leaves them as shown
            else if (auto* own = qobject_cast<QLineEdit*>(d.field(column)))
                emit own->editingFinished();
        d.onSaveClicked();
        ASSERT_EQ(d.result(), int(QDialog::Accepted));
        EXPECT_EQ(db().scalar(whole), before) << values[v].toStdString();
    }

    // Typed numbers as a file's: a decimal comma, an exponent, a unit-less sign.
    struct Typed { const char* text; const char* stored; };
    const Typed typed[] = {{"1,95", "1.95"}, {"-0,1234567", "-0.1234567"}, {"1.2345678e7", "12345678"}, {"+2", "2"}};
    // Each case opens a new dialog on the row the previous case saved, so rho starts from that
    // case's number.
    for (const Typed& t : typed) {
        EGEEditDialog d;
        d.loadEntry(id);
        set(d, "rho", t.text);
        d.onSaveClicked();
        ASSERT_EQ(d.result(), int(QDialog::Accepted)) << t.text;
        EXPECT_EQ(row(id, "rho"), t.stored) << t.text;
    }
    // A text with no one number is refused and nothing is written.
    const QString before = db().scalar(whole);
    QStringList seen;
    // Two decimal points, a word, and a number past the largest double, about 1.8e308.
    for (const char* bad : {"1.2.3", "нет", "1e400"}) {
        EGEEditDialog d;
        // The name is changed to a valid text as well, so a save that wrote part of the row before
        // refusing would show in the last comparison.
        d.loadEntry(id);
        set(d, "name", "другое");
        set(d, "lambda_th", bad);
        answerBox(&seen, "Ok");
        d.onSaveClicked();
        EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Неверное числовое значение: ") + bad);
        EXPECT_EQ(d.result(), 0);
    }
    EXPECT_EQ(db().scalar(whole), before);
}
