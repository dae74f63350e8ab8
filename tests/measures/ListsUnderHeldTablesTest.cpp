// The lists and checks the element forms read (positions, types, catalogues,
// the names of a position, a cycle's measurement), while a colleague's session
// keeps their table locked whole (ACCESS EXCLUSIVE, as VACUUM FULL or ALTER
// do) beyond a short bound: each read is refused, naming who holds the table,
// and leaves what it would fill as it was; none passes for "no rows", no name
// check for "free" or "taken", no offer of a new cycle for "the first". With
// nobody holding anything the same reads find their rows.

#include "MeasuresFixture.h"

#include "core/Sql.h"
#include "measures/CycleForm.h"
#include "measures/ElementViewHelpers.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/HostTranscript.h"

#include <QComboBox>
#include <QMessageBox>
#include <QSpinBox>
#include <QWidget>

#include <functional>

namespace {

// What a read gave: found as the database holds it, or refused with its
// words; `kept` whether what it fills is as before a refusal.
struct Met
{
    bool found = false;
    bool refused = false;
    QString why;
    bool kept = true;
};

template <class T>
Met metOf(const RowsRead<T>& read, bool found, bool kept = true)
{
    return {read.ok() && found, !read.ok(), read.why(), read.ok() || kept};
}

// A combo holding one item of its own, to see whether a refused read left it.
struct MarkedCombo
{
    QComboBox combo;
    MarkedCombo() { combo.addItem(QStringLiteral("прежний"), 99); }
    bool untouched() const { return combo.count() == 1 && combo.itemText(0) == QStringLiteral("прежний"); }
};

using Map = QMap<int, QStringList>;
const Map kMarkedMap{{99, {QStringLiteral("прежний")}}};

struct Case
{
    const char* read;
    const char* table;
    std::function<Met(QWidget* parent)> run;
};

const Case kCases[] = {
    {"positions combo", "positions",
     [](QWidget*) {
         MarkedCombo c;
         const RowsRead<ReadDone> read = readPositionsCombo(&c.combo);
         return metOf(read, c.combo.count() == 2 && c.combo.itemData(1).toInt() == 2, c.untouched());
     }},
    {"inspector types combo", "dm_types",
     [](QWidget*) {
         MarkedCombo c;
         const RowsRead<ReadDone> read = readInspectorTypesCombo(&c.combo, QStringLiteral("dm_types"));
         return metOf(read, c.combo.findData(QStringLiteral("1")) >= 0, c.untouched());
     }},
    {"passport types combo", "dm_types",
     [](QWidget*) {
         MarkedCombo c;
         const RowsRead<ReadDone> read = readPassportTypesCombo(&c.combo, QStringLiteral("dm_types"));
         return metOf(read, c.combo.findData(QStringLiteral("2")) >= 0, c.untouched());
     }},
    {"inspector combos, their positions", "positions",
     [](QWidget*) {
         QComboBox states;
         MarkedCombo types, positions;
         const RowsRead<ReadDone> read =
             readInspectorCombos(&states, &types.combo, &positions.combo, QStringLiteral("dm_types"));
         return metOf(read, types.combo.findData(QStringLiteral("2")) >= 0 && positions.combo.count() == 2, positions.untouched());
     }},
    {"passport catalogues, their performers", "performers",
     [](QWidget*) {
         Map cycles, devices, performers = kMarkedMap;
         const RowsRead<ReadDone> read = readPassportCatalogs(&cycles, &devices, &performers);
         return metOf(read, cycles.size() == 2 && devices.size() == 2 && performers.size() == 2,
                      performers == kMarkedMap);
     }},
    {"id list map", "devices",
     [](QWidget*) {
         Map devices = kMarkedMap;
         const RowsRead<ReadDone> read =
             readIdListMap(QStringLiteral("select device_id, name from devices"), &devices);
         return metOf(read, devices.value(1) == QStringList{QStringLiteral("Нивелир")}, devices == kMarkedMap);
     }},
    {"edit dialog cycles", "cycles",
     [](QWidget*) {
         MarkedCombo c;
         Map cycles = kMarkedMap;
         const RowsRead<ReadDone> read = readEditCyclesCombo(&c.combo, &cycles);
         return metOf(read, c.combo.count() == 2 && cycles.size() == 2, c.untouched() && cycles == kMarkedMap);
     }},
    {"edit dialog performers", "performers",
     [](QWidget*) {
         MarkedCombo c;
         const RowsRead<ReadDone> read = readEditPerformersCombo(&c.combo, nullptr);
         return metOf(read, c.combo.count() == 2, c.untouched());
     }},
    {"edit dialog devices", "devices",
     [](QWidget*) {
         MarkedCombo c;
         const RowsRead<ReadDone> read = readEditDevicesCombo(&c.combo, nullptr);
         return metOf(read, c.combo.count() == 2, c.untouched());
     }},
    {"a name of the position", "dm_elements",
     [](QWidget*) {
         const RowsRead<bool> taken = readPositionHoldsName(QStringLiteral("ДМ.002"), 1, QStringLiteral("dm_elements"));
         return metOf(taken, taken && *taken);
     }},
    {"a new name of the kind", "dm_elements",
     [](QWidget* parent) {
         const RowsRead<bool> free =
             readNameFree(parent, QStringLiteral("select element_name from dm_elements"), QStringLiteral("ДМ.009"));
         return metOf(free, free && *free);
     }},
    {"a measurement in the cycle", "dm_meas",
     [](QWidget*) {
         const RowsRead<bool> measured = readMeasureInCycle(11, 1, QStringLiteral("dm_meas"));
         return metOf(measured, measured && *measured);
     }},
};

class ListsUnderHeldTables : public MeasuresDbTest
{
protected:
    void SetUp() override
    {
        MeasuresDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into dm_types (type_id, name) values ('1', 'Стенная'), ('2', 'Грунтовая') on conflict do nothing;"
                  "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
                  " values (11, 1, 1, '2023-03-05', 100, 1)");
        ASSERT_TRUE(sql::exec(ctx().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostDialogDriver::instance().watch();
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
        MeasuresDbTest::TearDown();
    }

    bool hold(const QString& statement) { return sql::exec(db().conn(), statement).ok(); }

    QStringList boxes;
};

} // namespace

TEST_F(ListsUnderHeldTables, EachReadIsRefusedNamingTheHolderAndLeavesWhatItFillsAsItWas)
{
    QWidget parent;
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 held").arg(QLatin1String(c.read), QLatin1String(c.table)).toStdString());
        const QString holder =
            QStringLiteral("таблицу %1 держит пользователь %2").arg(QLatin1String(c.table), TestDatabase::server().user);

        boxes.clear();
        const Met free = c.run(&parent);
        EXPECT_TRUE(free.found) << free.why.toStdString();
        EXPECT_FALSE(free.refused);

        ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.%1 IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(c.table))));
        const Met held = c.run(&parent);
        ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));

        EXPECT_FALSE(held.found);
        EXPECT_TRUE(held.refused);
        EXPECT_TRUE(held.kept);
        EXPECT_TRUE(held.why.contains(holder)) << held.why.toStdString();
        // Handed to the caller: the read itself says nothing.
        EXPECT_EQ(boxes, QStringList());
    }
}

// A new cycle's editor opened while the cycles are held is offered neither a
// number nor dates: it says why over the form, naming the holder, and leaves
// the number blank, never "cycle 1"; Save then asks for a number, and a
// number typed meets the held table: the refusal is said in words naming the
// holder, not the server's text, the editor stays open and no cycle is
// written. Opened with nobody holding anything, it is offered the next
// number in silence.
TEST_F(ListsUnderHeldTables, ANewCycleIsOfferedNothingWhileTheCyclesAreHeldAndItsSaveSaysWhoHoldsThem)
{
    const QString holder = QStringLiteral("таблицу cycles держит пользователь %1").arg(TestDatabase::server().user);
    const QStringList before = db().rows(QStringLiteral("select * from cycles order by 1"));
    {
        CycleForm form;
        form.show();
        EXPECT_EQ(boxes, QStringList());
        EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("CycleNumber"))->value(), 3);
    }

    ASSERT_TRUE(hold(QStringLiteral("BEGIN; LOCK TABLE public.cycles IN ACCESS EXCLUSIVE MODE")));
    CycleForm form;
    form.show();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Номер и даты нового цикла не прочитаны из базы данных: ")))
        << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(holder)) << boxes.first().toStdString();
    auto* number = form.findChild<QSpinBox*>(QStringLiteral("CycleNumber"));
    EXPECT_EQ(number->text().trimmed(), QString());

    boxes.clear();
    form.SaveBtn_clicked();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Номер цикла не задан. Укажите номер цикла.")});

    number->setValue(7);
    HostTranscript out;
    form.SaveBtn_clicked();
    ASSERT_TRUE(hold(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(out.text().contains(holder)) << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("lock timeout"))) << out.text().toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(db().rows(QStringLiteral("select * from cycles order by 1")), before);
}
