// The deformation forms while another session keeps a table they list beyond
// the bound: each says at once, over the form, what it did not read and who
// keeps the table; it lists no mark as if there were none, and OK (or the
// save, or the export of its values as CSV) then makes nothing, saying it
// again.

#include "DeformationFixture.h"
#include "DialogAnswers.h"
#include "core/Sql.h"
#include "maps/deformation/CreateProfileForm.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/MarkTableModel.h"
#include "maps/deformation/SettlementsMapForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "projects/DeformationProfile.h"
#include "support/HostDocument.h"
#include "support/HostTranscript.h"

#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<NcDbPolyline> lineAlongTheMarks()
{
    std::unique_ptr<NcDbPolyline> line(new NcDbPolyline);
    line->addVertexAt(0, NcGePoint2d(0, 0));
    line->addVertexAt(1, NcGePoint2d(30, 0));
    line->setLayer(L"PROFILE");
    return line;
}

// What a form showed under the held table.
struct Shown
{
    int marksListed = -1;
    bool wentOn = true;   // OK accepted, or the profile saved
    bool csvWritten = false;  // the values saved as CSV
    int saidOnOpening = -1;  // boxes said until the form showed its marks
};

// Presses the form's button that saves its values as CSV, a file name given.
bool csvWritten(QWidget& form, const char* button)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.csv"));
    HostFileAnswers::instance().push(path);
    form.findChild<QPushButton*>(QLatin1String(button))->click();
    HostFileAnswers::instance().clear();
    return QFile::exists(path);
}

struct HeldCase
{
    const char* form;
    const char* table;   // kept by the other session
    const char* what;    // the words of what was not read
    // Opens the form; `said` holds the boxes said so far.
    std::function<Shown(const QStringList& said)> open;
};

} // namespace

TEST(DeformationFormsUnderHeldTable, SayWhoKeepsTheTableAndListNothingAsIfThereWereNoMarks)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    f.ctx.BaseCycleID = 1;
    f.ctx.CurrentCycleID = 2;
    f.ctx.StateFilter.clear();
    HostDocument drawing;
    drawing.addLayer(L"PROFILE");
    const auto line = lineAlongTheMarks();
    const HeldCase cases[] = {
        {"settlements profile", "dm_meas", "Марки и их осадки",
         [&](const QStringList& said) {
             SettlementsMapForm form;
             form.setLine(line.get());
             form.loadMarks();
             Shown shown{int(form.profile()->points.size()), false};
             shown.saidOnOpening = said.size();
             form.OkBtn->click();
             shown.wentOn = form.result() == QDialog::Accepted;
             shown.csvWritten = csvWritten(form, "CSVExpBtn");
             return shown;
         }},
        {"deformation map, the marks", "dm_elements", "Марки и их отметки",
         [&](const QStringList& said) {
             DeformationMapForm form;
             Shown shown{form.measModel()->rowCount(), false};
             shown.saidOnOpening = said.size();
             form.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
             shown.wentOn = form.result() == QDialog::Accepted;
             shown.csvWritten = csvWritten(form, "ExportCSVBTN");
             return shown;
         }},
        {"deformation map, their elevations", "dm_meas", "Марки и их отметки",
         [&](const QStringList& said) {
             DeformationMapForm form;
             Shown shown{form.measModel()->rowCount(), false};
             shown.saidOnOpening = said.size();
             form.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
             shown.wentOn = form.result() == QDialog::Accepted;
             shown.csvWritten = csvWritten(form, "ExportCSVBTN");
             return shown;
         }},
        {"new profile", "dm_elements", "Элементы вдоль линии",
         [&](const QStringList& said) {
             CreateProfileForm form;
             form.setKind(0);
             form.setProfileLine(line.get());
             Shown shown{form.model()->rowCount(), false};
             shown.saidOnOpening = said.size();
             shown.wentOn = form.save();
             return shown;
         }},
    };
    const QString holder = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);
    ASSERT_TRUE(sql::exec(f.ctx.connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.form);
        const QString profiles = f.db.scalar("select count(*) from deformation_profiles");
        ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(f.db.conn(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(c.table)).commandOk());
        const QString before = drawing.dump();
        HostTranscript out;
        Shown shown;
        QStringList boxes;
        {
            MessageBoxAnswer answer(QMessageBox::Ok);
            shown = c.open(answer.texts);
            boxes = answer.texts;
        }
        sql::exec(f.db.conn(), QStringLiteral("ROLLBACK"));
        ASSERT_FALSE(boxes.isEmpty());
        for (const QString& box : boxes) {
            // The form's position, read with its lists, is said refused too.
            EXPECT_TRUE(box.startsWith(QStringLiteral("Внимание|%1 не прочитаны из базы данных: ").arg(c.what))
                        || box.startsWith(QStringLiteral("Внимание|Данные позиции не прочитаны из базы данных: ")))
                << box.toStdString();
            EXPECT_TRUE(box.contains(QStringLiteral("таблицу %1 держит %2").arg(c.table, holder))) << box.toStdString();
            EXPECT_FALSE(box.contains(QStringLiteral("lock timeout"))) << box.toStdString();
        }
        // One refusal is said once, however many of the form's reads met it.
        EXPECT_EQ(shown.saidOnOpening, 1) << boxes.join('\n').toStdString();
        EXPECT_EQ(shown.marksListed, 0);
        EXPECT_FALSE(shown.wentOn);
        EXPECT_FALSE(shown.csvWritten);
        EXPECT_FALSE(out.text().contains(QStringLiteral("Профиль не построен"))) << out.text().toStdString();
        EXPECT_EQ(drawing.dump(), before);
        EXPECT_EQ(f.db.scalar("select count(*) from deformation_profiles"), profiles);
    }
}
