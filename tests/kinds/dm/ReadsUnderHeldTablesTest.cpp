// The reads behind a sheet editor, a palette, a deformation profile, a
// temperature series, a measurement and its edit dialog, the measurements of
// an inspector page and of a passport, a passport's row, its pictures, a
// well's layers and a stabiliser's catalogue, the sheet of a cycle and a
// well's inspector page, while a colleague's session keeps their table locked
// whole (ACCESS EXCLUSIVE, as VACUUM FULL or ALTER do) beyond a short bound:
// each read says it was refused, naming who holds the table, and none passes
// for "no row": no editor opens on a blank sheet or measurement, no palette
// without levels, no profile without marks, no empty series or list of
// measurements. Nothing is written meanwhile. With nobody holding anything
// the same reads find their rows in silence.

#include "DmDbFixture.h"

#include "contours/LevelMap.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMInspectionForm.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "kinds/tss/TSSElementInspector.h"
#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/rp/RPElementInspector.h"
#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/geology/IGSElementInspector.h"
#include "kinds/rp/RPElementPassport.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSMeasure.h"
#include "measures/MeasureLookups.h"
#include "palettes/KindManagers.h"
#include "projects/DeformationProfile.h"
#include "support/HostTranscript.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// What a read gave: found (or opened) as the database holds it, or refused
// with its words.
struct Met
{
    bool found = false;
    bool refused = false;
    QString why;
};

template <class T>
Met metOf(const RowsRead<T>& read, bool found)
{
    return {read.ok() && found, !read.ok(), read.why()};
}

// Opens the passport of an element; refused, it closes as soon as it is
// shown: nothing of it can be applied.
template <class Passport>
Met passportOpened(QWidget* parent, int elementId)
{
    Passport passport(parent);
    const bool opened = passport.loadElement(elementId);
    if (!opened)
        EXPECT_EQ(passport.exec(), QDialog::Rejected);
    return Met{opened, !opened, QString()};
}

constexpr const char* kSheetNotOpened = "Окно ведомости не открыто, ничего не изменено.";

struct Case
{
    const char* read;
    const char* table;
    // The start of the box said over the form; empty when the refusal is
    // handed to the caller.
    const char* said;
    std::function<Met(QWidget* parent)> run;
    // The end of the box; and whether the command line says it too (a
    // dialog that closes), or the box alone (a form left open).
    const char* ends = kSheetNotOpened;
    bool printed = true;
};

const Case kCases[] = {
    {"sheet editor of the passport", "dm_inspection", "Ведомость обследования не прочитана из базы данных: ",
     [](QWidget* parent) {
         DMInspectionForm form(parent);
         const bool opened = form.loadInspection(70);
         // A refused editor keeps nothing of the stored sheet that OK could write back blank.
         EXPECT_EQ(form.record.inspectId == 70, opened);
         return Met{opened, !opened, QString()};
     }},
    {"sheet editor of the managers", "dm_inspection", "Ведомость обследования не прочитана из базы данных: ",
     [](QWidget* parent) {
         auto dialog = kindmanagers::findKind(QStringLiteral("dm"))->newSheetDialog(parent);
         const bool opened = dialog->loadInspection(70);
         return Met{opened, !opened, QString()};
     }},
    {"sheet record", "dm_inspection", "",
     [](QWidget*) {
         DMInspectionRecord record;
         const RowsRead<bool> read = record.read(70);
         return metOf(read, read && *read && record.note == QStringLiteral("старая"));
     }},
    {"element name of a new sheet", "dm_elements", "",
     [](QWidget*) {
         DMInspectionRecord record;
         const RowsRead<ReadDone> read = record.loadElementName(11);
         return metOf(read, record.elementName == QStringLiteral("ДМ.001"));
     }},
    {"stored palette", "levelmaps", "",
     [](QWidget*) {
         const RowsRead<std::optional<LevelMap>> read = LevelMap::read(5);
         return metOf(read, read && read->has_value() && (*read)->entries.size() == 2);
     }},
    {"stored palette before its save", "levelmaps", "",
     [](QWidget*) {
         LevelMap map;
         map.setId(5);
         const RowsRead<bool> read = map.existsInDb();
         return metOf(read, read && *read);
     }},
    {"deformation profile", "deformation_profiles", "",
     [](QWidget*) {
         DeformationProfileClass profile;
         profile.profile_id = 7;
         const RowsRead<bool> read = profile.read();
         return metOf(read, read.ok() && profile.name == QStringLiteral("П-1"));
     }},
    {"temperature series", "ts_meas", "",
     [](QWidget*) {
         TSMeasure measure{MeasureLookupSet()};
         const RowsRead<bool> read = measure.read(9);
         return metOf(read, read && *read && measure.points.size() == 2);
     }},
    {"measurement through the records' base", "dm_meas", "",
     [](QWidget*) {
         std::unique_ptr<BaseMeasure> measure = std::make_unique<DMMeasure>(MeasureLookupSet());
         const RowsRead<bool> read = measure->read(60);
         return metOf(read, read && *read && measure->measId == 60 && measure->elementId == 12);
     }},
    {"measurement edit dialog", "dm_meas", "Измерение не прочитано из базы данных: ",
     [](QWidget* parent) {
         DMMeasureEditDialog dialog(parent);
         const bool opened = dialog.loadMeasure(60);
         // Refused, the dialog closes as soon as it is shown: nothing can be saved over the stored row.
         if (!opened)
             EXPECT_EQ(dialog.exec(), QDialog::Rejected);
         return Met{opened, !opened, QString()};
     },
     "Окно измерения закрыто, ничего не изменено."},
    {"sheet of a cycle", "dm_inspection", "",
     [](QWidget*) {
         DMInspectionRecord record;
         record.elementId = 11;
         const RowsRead<bool> read = record.findInCycle(1);
         return metOf(read, read && *read && record.inspectId == 70);
     }},
    {"measurements of the inspector page", "dm_meas", "Замеры элемента не прочитаны из базы данных: ",
     [](QWidget*) {
         DMElementInspector page;
         EXPECT_TRUE(page.loadElement(12));
         const bool listed = page.measures().size() == 1 && page.measures().first()->measId == 60;
         return Met{listed, page.measures().isEmpty(), QString()};
     },
     "", false},
    {"measurements of the passport", "rp_meas", "Замеры элемента не прочитаны из базы данных: ",
     [](QWidget* parent) {
         RPElementPassport passport(parent);
         EXPECT_TRUE(passport.loadElement(31));
         const int rows = passport.measuresModel()->rowCount();
         return Met{rows == 1, rows == 0, QString()};
     },
     "", false},
    {"row of the passport", "rp_elements", "Данные элемента не прочитаны из базы данных: ",
     [](QWidget* parent) { return passportOpened<RPElementPassport>(parent, 31); },
     "Окно паспорта закрыто, ничего не изменено."},
    {"row of the well's passport", "ts_elements", "Данные элемента не прочитаны из базы данных: ",
     [](QWidget* parent) { return passportOpened<TSElementPassport>(parent, 21); },
     "Окно паспорта закрыто, ничего не изменено."},
    {"catalogue of the stabiliser's page", "tsg_catalog",
     "Записи каталога типовых элементов ТСГ не прочитаны из базы данных: ",
     [](QWidget*) {
         TSGElementInspector page;
         EXPECT_TRUE(page.loadElement(71));
         const int entries = page.findChild<QComboBox*>(QStringLiteral("CatalogCombo"))->count();
         return Met{entries == 1, entries == 0, QString()};
     },
     "", false},
    {"pictures of the passport", "rp_files", "Абрис не прочитан из базы данных: ",
     [](QWidget* parent) {
         RPElementPassport passport(parent);
         EXPECT_TRUE(passport.loadElement(31));
         const RowsRead<QPixmap> abris = passport.readFile(QStringLiteral("abris"));
         // Whether the element has a photo is not known either: none is stored as its first.
         QPixmap red(4, 4);
         red.fill(Qt::red);
         QString error;
         const bool saved = passport.saveFile(red, QStringLiteral("photo"), &error);
         EXPECT_EQ(saved, abris.ok()) << error.toStdString();
         return Met{abris.ok() && saved, !abris.ok() && !saved, QString()};
     },
     "", false},
    {"layers of the well's passport", "ts_geology_layers", "Геологические слои не прочитаны из базы данных: ",
     [](QWidget* parent) {
         TSElementPassport passport(parent);
         EXPECT_TRUE(passport.loadElement(21));
         const int rows = passport.layersModel()->rowCount();
         return Met{rows == 1, rows == 0, QString()};
     },
     "", false},
    {"well of the inspector page", "ts_elements", "Данные термоскважины не прочитаны из базы данных: ",
     [](QWidget*) {
         TSElementInspector page;
         const bool opened = page.loadElement(21);
         return Met{opened, !opened, QString()};
     },
     "", false},
};

// A page opened on its element, with its "Применить".
struct Opened
{
    std::unique_ptr<QWidget> page;
    bool loaded = false;
    std::function<bool()> apply;
};

template <class Page>
Opened openPage(int elementId)
{
    auto page = std::make_unique<Page>();
    const bool loaded = page->loadElement(elementId);
    Page* shown = page.get();
    return {std::move(page), loaded, [shown] { return shown->applyChanges(); }};
}

struct PageCase
{
    const char* kind;
    const char* table;
    const char* what;  // the words of what was not read
    std::function<Opened()> open;
};

const PageCase kPages[] = {
    {"deformation mark", "dm_elements", "Данные марки", [] { return openPage<DMElementInspector>(12); }},
    {"thermometric well", "ts_elements", "Данные термоскважины", [] { return openPage<TSElementInspector>(21); }},
    {"geology well", "igs_elements", "Данные скважины", [] { return openPage<IGSElementInspector>(61); }},
    {"reference point", "rp_elements", "Данные элемента", [] { return openPage<RPElementInspector>(31); }},
    {"hydrogeological well", "ggs_elements", "Данные элемента", [] { return openPage<GGSElementInspector>(41); }},
    {"snow-survey point", "tss_elements", "Данные элемента", [] { return openPage<TSSElementInspector>(51); }},
    {"thermal stabiliser", "tsg_elements", "Данные элемента", [] { return openPage<TSGElementInspector>(71); }},
};

class ReadsUnderHeldTables : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into states (state_id, note) values ('exist', 'Существует') on conflict do nothing;"
                  "insert into dm_inspection (inspect_id, element_id, cycle_id, marknumber, markmark, constructintegrity,"
                  " railset, inspectresult, note, state_id, h_railset) overriding system value values"
                  " (70, 11, 1, 1, 0, 5, 0, 1, 'старая', 'exist', 0);"
                  "insert into levelmaps (levelmap_id, levelmap_name, data) overriding system value values"
                  " (5, 'Осадки', '-1|0|0|0|255&0|1|255|0|0');"
                  "insert into deformation_profiles (profile_id, position_id, profile_name, geom) overriding system value"
                  " values (7, 1, 'П-1', ST_GeomFromText('LINESTRING(0 0,10 0)', 9999));"
                  "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system"
                  " value values (21, 'ts', 'ТС-1', 'exist', 1);"
                  "insert into ts_geology_layers (element_id, depth_from, depth_to, description) values"
                  " (21, 0, 1.5, 'суглинок');"
                  "insert into ts_meas (meas_ts_id, element_id, cycle_id, device_id, date, t_vozd, meas, performer_id)"
                  " overriding system value values (9, 21, 1, 1, '2024-01-15', -12.5, '0.50:-1.20|1.00:-1.35', 1);"
                  "insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id)"
                  " overriding system value values (60, 12, 2, 1, '2024-03-15', 99.5, 1);"
                  "insert into rp_elements (element_id, type_id, element_name, state_id, position_id) overriding"
                  " system value values (31, 'rp_gl', 'Р-1', 'exist', 1);"
                  "insert into igs_elements (element_id, element_name, position_id, x, y, z) overriding system value"
                  " values (61, 'ИГС-1', 1, 150, 0, 10);"
                  "insert into ggs_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (41, 'ggs', 'Г-1', 'exist', 1, 10, 20, 5, 1);"
                  "insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (51, 'tss_p', 'С-1', 'exist', 1, 0, 0, 0, 1);"
                  "insert into tsg_catalog (name, note) values ('ТСГ-1', 'типовой');"
                  "insert into tsg_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (71, 'tsg', 'ТСГ-1', 'exist', 1, 0, 0, 0, 1);"
                  "insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
                  " overriding system value values (8, 31, 1, 1, '2024-01-15', 152.34, 0.0004, 1);");
        ASSERT_TRUE(projectContext().loadCycles());
        ASSERT_TRUE(projectContext().loadStates());
        registerKindManagers();
        ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostDialogDriver::instance().watch();
        // Every message box is read and closed; any other dialog left open is closed too.
        HostDialogDriver::instance().setHandler([this](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            HostDialogActions::reject(modal);
            return true;
        });
    }

    void TearDown() override
    {
        HostDialogDriver::instance().setHandler(nullptr);
        DmDbTest::TearDown();
    }

    bool hold(const QString& statement) { return sql::exec(db().conn(), statement).ok(); }

    QStringList boxes;
};

QLineEdit* nameField(const Opened& opened)
{
    return opened.page->findChild<QLineEdit*>(QStringLiteral("Name"));
}

} // namespace

TEST_F(ReadsUnderHeldTables, EachReadSaysItWasRefusedNamingTheHolderAndPassesForNoRow)
{
    QWidget parent;
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 held").arg(QLatin1String(c.read), QLatin1String(c.table)).toStdString());
        const QString holder =
            QStringLiteral("таблицу %1 держит пользователь %2").arg(QLatin1String(c.table), TestDatabase::server().user);

        // Nobody holds anything: the rows are found, nothing is said.
        boxes.clear();
        {
            HostTranscript out;
            const Met free = c.run(&parent);
            EXPECT_TRUE(free.found) << free.why.toStdString();
            EXPECT_FALSE(free.refused);
            EXPECT_EQ(boxes, QStringList());
            EXPECT_FALSE(out.text().contains(QStringLiteral("не прочитан"))) << out.text().toStdString();
        }

        const QStringList before = db().rows(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(c.table)));
        ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(c.table))));
        boxes.clear();
        HostTranscript out;
        const Met held = c.run(&parent);
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(held.found);
        EXPECT_TRUE(held.refused);
        EXPECT_EQ(db().rows(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(c.table))), before);
        if (QLatin1String(c.said).size() == 0) {
            // Handed to the caller in the system's words, naming the holder.
            EXPECT_TRUE(held.why.contains(holder)) << held.why.toStdString();
            EXPECT_EQ(boxes, QStringList());
            continue;
        }
        // Said at once over the opener and on the command line, naming the holder.
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.said))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(holder)) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().endsWith(QString::fromUtf8(c.ends))) << boxes.first().toStdString();
        EXPECT_EQ(out.text().contains(boxes.first()), c.printed) << out.text().toStdString();
    }
}

// The object inspector's page of every kind, opened while the kind's element
// table is held: it says once that the element's data were not read, naming
// who holds the table, shows nothing of it editable, and "Применить"
// afterwards (the table free again) writes nothing and says why again: a page
// not read would put its blanks over the stored row.
TEST_F(ReadsUnderHeldTables, APageNotReadSaysSoOnceShowsNothingEditableAndAppliesNothing)
{
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.kind);
        const QString table = QString::fromLatin1(c.table);
        const QString holder = QStringLiteral("таблицу %1 держит пользователь %2").arg(table, TestDatabase::server().user);

        // Nobody holds anything: the element is read in silence and can be edited.
        boxes.clear();
        {
            const Opened free = c.open();
            EXPECT_TRUE(free.loaded);
            EXPECT_EQ(boxes, QStringList());
            ASSERT_NE(nameField(free), nullptr);
            EXPECT_TRUE(nameField(free)->isEnabled());
            EXPECT_FALSE(nameField(free)->text().isEmpty());
        }

        const QStringList before = db().rows(QStringLiteral("select * from %1 order by 1").arg(table));
        ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(table)));
        boxes.clear();
        const Opened held = c.open();
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(held.loaded);
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        const QString said = boxes.first();
        EXPECT_TRUE(said.startsWith(QStringLiteral("%1 не прочитаны из базы данных: ").arg(QString::fromUtf8(c.what))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(holder)) << said.toStdString();
        EXPECT_FALSE(nameField(held)->isEnabled());

        // The table free again, a name typed anyway is not written over the stored row.
        nameField(held)->setText(QStringLiteral("Новое"));
        boxes.clear();
        EXPECT_FALSE(held.apply());
        EXPECT_EQ(boxes, QStringList{said});
        EXPECT_EQ(db().rows(QStringLiteral("select * from %1 order by 1").arg(table)), before);
    }
}
