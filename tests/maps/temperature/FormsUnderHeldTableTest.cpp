// The temperature maps and sections while another session keeps a table they
// list beyond the bound: each says at once, over the form, that the wells were
// not read and who keeps the table; it lists no well as if there were none,
// and OK (or the save, or the export of its values as CSV) then makes
// nothing, saying it again.

#include "SectionFixture.h"
#include "TemperatureMapFixture.h"
#include "core/Sql.h"
#include "maps/deformation/DialogAnswers.h"
#include "maps/temperature/TemperatureDiffMapForm.h"
#include "maps/temperature/TemperatureDiffProfileForm.h"
#include "maps/temperature/TemperatureMapForm.h"
#include "maps/temperature/TemperatureProfileForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// What a form showed under the held table.
struct Shown
{
    int wellsListed = -1;
    bool wentOn = true;   // OK accepted
    bool csvWritten = false;  // the values saved as CSV
    int saidOnOpening = -1;  // boxes said until the form was shown
};

struct HeldCase
{
    const char* form;
    const char* table;   // kept by the other session
    // Opens the form; `said` holds the boxes said so far.
    std::function<Shown(const QStringList& said)> open;
};

template <class Form>
Shown okOf(Form& form, int wellsListed, int saidOnOpening)
{
    form.template findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    const bool accepted = form.result() == QDialog::Accepted;
    QTemporaryDir dir;
    HostFileAnswers::instance().push(dir.filePath(QStringLiteral("values.csv")));
    form.template findChild<QPushButton*>(QStringLiteral("ExportCSVBTN"))->click();
    HostFileAnswers::instance().clear();
    return Shown{wellsListed, accepted, QFile::exists(dir.filePath(QStringLiteral("values.csv"))), saidOnOpening};
}

template <class Form>
Shown sectionOf(Form& form, const QStringList& said)
{
    const int saidOnOpening = said.size();
    NcDbPolyline line(2);
    line.addVertexAt(0, NcGePoint2d(0, 0));
    line.addVertexAt(1, NcGePoint2d(100, 0));
    line.setLayer(L"SECTION");
    form.setProfileLine(&line);
    form.reloadWells();
    const int listed = form.wells.size();
    form.saveProfile();
    return okOf(form, listed, saidOnOpening);
}

// Runs each case with its table kept ACCESS EXCLUSIVE by the other session of
// db and the context's waits bounded to a fifth of a second.
void expectRefusalsSaid(TestDatabase& db, ProjectContext& ctx, const std::vector<HeldCase>& cases)
{
    const QString holder = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);
    ASSERT_TRUE(sql::exec(ctx.connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.form);
        const QString profiles = db.scalar("select count(*) from termal_profiles");
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(c.table)).commandOk());
        Shown shown;
        QStringList boxes;
        {
            MessageBoxAnswer answer(QMessageBox::Ok);
            shown = c.open(answer.texts);
            boxes = answer.texts;
        }
        sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
        ASSERT_FALSE(boxes.isEmpty());
        for (const QString& box : boxes) {
            // The form's position, read with its lists, is said refused too.
            EXPECT_TRUE(box.startsWith(QStringLiteral("Внимание|Скважины и их замеры не прочитаны из базы данных: "))
                        || box.startsWith(QStringLiteral("Внимание|Данные позиции не прочитаны из базы данных: ")))
                << box.toStdString();
            EXPECT_TRUE(box.contains(QStringLiteral("таблицу %1 держит %2").arg(c.table, holder))) << box.toStdString();
        }
        // One refusal is said once, however many of the form's reads met it
        // while it opened (a section reads the readings of its wells only
        // once it has a line: then nothing was said before).
        EXPECT_LE(shown.saidOnOpening, 1) << boxes.join('\n').toStdString();
        EXPECT_EQ(shown.wellsListed, 0);
        EXPECT_FALSE(shown.wentOn);
        EXPECT_FALSE(shown.csvWritten);
        EXPECT_EQ(db.scalar("select count(*) from termal_profiles"), profiles);
    }
}

} // namespace

TEST(TemperatureMapsUnderHeldTable, SayWhoKeepsTheTableAndListNoWellAsIfThereWereNone)
{
    VELKA_REQUIRE_DB();
    TemperatureMapFixture f;
    const std::vector<HeldCase> cases = {
        {"temperature map", "ts_meas",
         [](const QStringList& said) {
             TemperatureMapForm form;
             return okOf(form, form.wells().size(), said.size());
         }},
        {"difference map, the wells", "ts_elements",
         [](const QStringList& said) {
             TemperatureDiffMapForm form;
             return okOf(form, form.wells().size(), said.size());
         }},
        {"difference map, their series", "ts_meas",
         [](const QStringList& said) {
             TemperatureDiffMapForm form;
             return okOf(form, form.wells().size(), said.size());
         }},
    };
    expectRefusalsSaid(f.db, f.ctx, cases);
}

TEST(TemperatureSectionsUnderHeldTable, SayWhoKeepsTheTableAndListNoWellAsIfThereWereNone)
{
    VELKA_REQUIRE_DB();
    SectionFixture f;
    const std::vector<HeldCase> cases = {
        {"temperature section", "ts_elements",
         [](const QStringList& said) {
             TemperatureProfileForm form;
             return sectionOf(form, said);
         }},
        {"difference section, the wells", "ts_elements",
         [](const QStringList& said) {
             TemperatureDiffProfileForm form;
             return sectionOf(form, said);
         }},
        {"difference section, their readings", "ts_meas",
         [](const QStringList& said) {
             TemperatureDiffProfileForm form;
             return sectionOf(form, said);
         }},
    };
    expectRefusalsSaid(f.db, f.ctx, cases);
}
