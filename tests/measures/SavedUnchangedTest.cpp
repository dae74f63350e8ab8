/*
 * Stores awkward numbers in the rows a dialog edits, saves that dialog untouched and compares the
 * rows' text before and after. A table of doors gives the SQL that sets the value, the query that
 * reads the rows and the function that opens and saves; one test walks it with the numbers. The
 * other test scans the module's sources for number fields and requires each form found to be a
 * door or to be listed with a reason, so both tables must follow the source tree. The walk shares
 * one database, so each step stores its value before reading.
 */
#include "DoorsFixture.h"

#include "analytics/PositionPassport.h"
#include "kinds/dm/DMElementPassport.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "kinds/geology/EGEEditDialog.h"
#include "kinds/geology/IGSElementPassport.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "kinds/ggs/GGSElementPassport.h"
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "kinds/rp/RPElementPassport.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSInspectionForm.h"
#include "kinds/ts/TSLayerEditorDialog.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "kinds/tsg/TSGMeasureEditDialog.h"
#include "kinds/tss/TSSElementPassport.h"
#include "kinds/tss/TSSMeasureEditDialog.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTableView>
#include <functional>
#include <set>

// A dialog that shows stored numbers and is saved without a change leaves
// the rows it shows as they were, to the last digit and sign: a field left as
// shown writes the stored value (or nothing), never the text it shows.

namespace {

// Stored numbers of 1, 6, 7, 15 and 17 significant digits, of both signs, and none.
const char* const kNumbers[] = {"7",
                                "-7",
                                "123456",
                                "-0.123456",
                                "1234567",
                                "-1.234567",
                                "123456789012345",
                                "-0.123456789012345",
                                "0.30000000000000004",
                                "-12345678.901234567",
                                // No value at all: it stays missing.
                                nullptr};

// The number columns of a table set to the value `v` (a double precision
// literal): "%1" in `assignments` stands for it.
QString setting(const QString& table, const QString& assignments, const QString& where)
{
    // The three-argument arg() replaces its markers in one pass, so a "%1" inside the assignments
    // survives for the test to fill later. For example, "dm_meas", "meas = %1" and "meas_dm_id =
    // 1" give "update dm_meas set meas = %1 where meas_dm_id = 1".
    return QStringLiteral("update %1 set %2 where %3").arg(table, assignments, where);
}

// One door: the form (its designer file, or the source that builds it) of a
// dialog with number fields, the rows it shows, how they get the value, and
// how the dialog is opened on them and saved without a change.
struct Door
{
    // Used only to tell in a failure message which dialog changed its rows.
    QString name;
    // Nothing is opened through this path. It is what the completeness test matches against the
    // files it finds, so it must be spelled as a path relative to module/, with forward slashes.
    QString form;  // under module/
    // Run once after the value is stored and again after the save; the two texts must be equal. It
    // has to find at least one row, or the walk stops.
    QString rows;  // a query of the rows' text
    // May hold the marker many times and several statements joined by semicolons, as the IGS
    // passport's does; one arg() call fills all the markers with the same value.
    QString store; // "%1" is the value
    // Carries its own checks that the dialog loaded and saved. Without them a dialog that never
    // wrote anything would pass the comparison of rows.
    std::function<void()> openAndSave;
    // False where the dialog's record has no missing number: a NULL is read as
    // its default (the TSG catalogue's 0, a position's unset norm written as
    // infinity, as the position's attributes always write it).
    bool keepsNull = true;
};

// row_to_json takes in the whole row, so a save that disturbs a column without a field in the
// dialog is caught as well.
QString rowsOf(const QString& table, const QString& where, const QString& order = QStringLiteral("1"))
{
    return QStringLiteral("select string_agg(row_to_json(t)::text, E'\\n' order by %3) from %1 t where %2")
        .arg(table, where, order);
}

// Layers are saved whole (rows replaced), so their ids are not theirs to keep.
QString layerRowsOf(const QString& table, int well)
{
    // Selects named columns in place of the whole row, which leaves layer_id out of the
    // comparison. concat_ws skips NULL arguments, so a missing depth or description adds neither
    // text nor a separator. Sorting by depth_from makes the text independent of the order in which
    // the replaced rows were inserted.
    return QStringLiteral("select string_agg(concat_ws('|', element_id, ege_id, depth_from, depth_to, description),"
                          " E'\\n' order by depth_from) from %1 where element_id = %2")
        .arg(table)
        .arg(well);
}

// For passports whose applyChanges() returns success. The helpers return void because ASSERT_TRUE
// needs it; a failed ASSERT leaves the helper only, and the walk goes on to compare the rows with
// the test already marked as failed.
template <class Passport>
void saveElementPassport(int elementId)
{
    Passport p;
    ASSERT_TRUE(p.loadElement(elementId));
    EXPECT_TRUE(p.applyChanges());
}

// Works on measurement 1, the same id that the measurement doors put in their queries. The dialog
// is never shown, so result() is what tells an accepted save from a refused one.
template <class Dialog>
void saveMeasure()
{
    Dialog d;
    ASSERT_TRUE(d.loadMeasure(1));
    d.saveMeasure();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The inspection sheets' counterpart of saveMeasure, fixed to sheet 1 to agree with the inspect_id
// = 1 of its doors.
template <class Sheet>
void saveSheet()
{
    Sheet s;
    ASSERT_TRUE(s.loadInspection(1));
    s.save();
    EXPECT_EQ(s.result(), QDialog::Accepted);
}

// The well must be set before loadLayers(), which takes no id of its own. Two layers are required
// because the doors' updates shape exactly that: with -7 the layer with the lowest id becomes 0 to
// 7 and the other 7 to 14, so they meet without a gap. Losing a layer while loading would
// otherwise show up only as a puzzling difference in the rows.
template <class Editor>
void saveLayers(int well)
{
    Editor d;
    d.setElementId(well);
    d.loadLayers();
    ASSERT_EQ(d.layers().size(), 2);
    d.saveLayers();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The table that both tests read: the walk runs each entry, and the completeness test takes the
// form paths from it. A new dialog with stored number fields needs an entry here whose rows, store
// and openAndSave all address the same record.
const std::vector<Door>& doors()
{
    // Coordinates and height that the element tables share; the TS door appends two depths to it
    // and the TSG door appends e.
    const QString elementNumbers = QStringLiteral("x = %1, y = %1, z = %1, h = %1");
    // Built on the first call and kept, so the returned reference stays valid. Some columns can't
    // take the bare value: hatch_scale gets its absolute value, and the text columns get a pair,
    // so -7 is stored in the TS measurement as "7:-7". With NULL the whole pair becomes NULL,
    // since || yields NULL when either side is.
    static const std::vector<Door> all = {
        {"ИГЭ", "kinds/geology/EGEEditDialog.cpp", rowsOf("geology_ege_catalog", "ege_id = 1"),
         setting("geology_ege_catalog",
                 "hatch_scale = abs(%1), rho = %1, rho_s = %1, rho_d = %1, e_void = %1, n_porosity = %1, w_tot = %1,"
                 " sr = %1, w_l = %1, w_p = %1, ip = %1, il = %1, e_mod = %1, c_coh = %1, phi = %1, t_bf = %1,"
                 " lambda_th = %1, lambda_f = %1, c_th_vol = %1, c_f_vol = %1, q_ph = %1, d_sal = %1, i_tot = %1,"
                 " i_i = %1, raf_exp = %1, r_c_exp = %1",
                 "ege_id = 1"),
         [] {
             // This editor reports through the return value of saveEntry(), so there is no
             // result() to check.
             EGEEditDialog d;
             d.loadEntry(1);
             EXPECT_TRUE(d.saveEntry());
         }},
        {"паспорт ДМ", "kinds/dm/DMElementPassport.ui", rowsOf("dm_elements", "element_id = 11"),
         setting("dm_elements", elementNumbers, "element_id = 11"), [] { saveElementPassport<DMElementPassport>(11); }},
        {"паспорт ГГС", "kinds/ggs/GGSElementPassport.ui", rowsOf("ggs_elements", "element_id = 12"),
         setting("ggs_elements", elementNumbers, "element_id = 12"), [] { saveElementPassport<GGSElementPassport>(12); }},
        {"паспорт Рп", "kinds/rp/RPElementPassport.ui", rowsOf("rp_elements", "element_id = 13"),
         setting("rp_elements", elementNumbers, "element_id = 13"), [] { saveElementPassport<RPElementPassport>(13); }},
        {"паспорт ТС", "kinds/ts/TSElementPassport.ui", rowsOf("ts_elements", "element_id = 14"),
         setting("ts_elements", elementNumbers + ", depth_proj = %1, depth = %1", "element_id = 14"),
         [] {
             // Not saved through saveElementPassport because success is read from result() here,
             // not from the value of applyChanges().
             TSElementPassport p;
             p.loadElement(14);
             p.applyChanges();
             EXPECT_EQ(p.result(), QDialog::Accepted);
         }},
        {"паспорт ТСГ", "kinds/tsg/TSGElementPassport.ui", rowsOf("tsg_elements", "element_id = 15"),
         setting("tsg_elements", elementNumbers + ", e = %1", "element_id = 15"),
         [] { saveElementPassport<TSGElementPassport>(15); }},
        {"паспорт ТСС", "kinds/tss/TSSElementPassport.ui", rowsOf("tss_elements", "element_id = 16"),
         setting("tss_elements", elementNumbers, "element_id = 16"), [] { saveElementPassport<TSSElementPassport>(16); }},
        {"паспорт ИГС", "kinds/geology/IGSElementPassport.ui",
         rowsOf("igs_elements", "element_id = 17") + QStringLiteral(" union all ") +
             rowsOf("igs_geology_elements", "element_id = 17"),
         setting("igs_elements", elementNumbers, "element_id = 17") + QStringLiteral(";") +
             setting("igs_geology_elements", "ground_water_level = %1", "element_id = 17"),
         [] { saveElementPassport<IGSElementPassport>(17); }},
        {"измерение ДМ", "kinds/dm/DMMeasureEditDialog.ui", rowsOf("dm_meas", "meas_dm_id = 1"),
         setting("dm_meas", "meas = %1", "meas_dm_id = 1"), [] { saveMeasure<DMMeasureEditDialog>(); }},
        {"измерение ГГС", "kinds/ggs/GGSMeasureEditDialog.ui", rowsOf("ggs_meas", "meas_id = 1"),
         setting("ggs_meas", "meas = %1", "meas_id = 1"), [] { saveMeasure<GGSMeasureEditDialog>(); }},
        {"измерение Рп", "kinds/rp/RPMeasureEditDialog.ui", rowsOf("rp_meas", "meas_rp_id = 1"),
         setting("rp_meas", "meas = %1, precis = %1", "meas_rp_id = 1"), [] { saveMeasure<RPMeasureEditDialog>(); }},
        {"измерение ТС", "kinds/ts/TSMeasureEditDialog.ui", rowsOf("ts_meas", "meas_ts_id = 1"),
         setting("ts_meas", "t_vozd = %1, meas = abs(%1)::text || ':' || (%1)::text", "meas_ts_id = 1"),
         [] { saveMeasure<TSMeasureEditDialog>(); }},
        {"измерение ТСГ", "kinds/tsg/TSGMeasureEditDialog.ui", rowsOf("tsg_meas", "meas_id = 1"),
         setting("tsg_meas", "env_temp = %1, exchanger_temp = %1", "meas_id = 1"),
         [] { saveMeasure<TSGMeasureEditDialog>(); }},
        {"измерение ТСС", "kinds/tss/TSSMeasureEditDialog.ui", rowsOf("tss_meas", "meas_id = 1"),
         setting("tss_meas", "meas_density = %1, meas_heigth = %1", "meas_id = 1"),
         [] { saveMeasure<TSSMeasureEditDialog>(); }},
        {"осмотр ТС", "kinds/ts/TSInspectionForm.ui", rowsOf("ts_inspection", "inspect_id = 1"),
         setting("ts_inspection", "depth = %1, h = %1", "inspect_id = 1"), [] { saveSheet<TSInspectionForm>(); }},
        {"осмотр ГГС", "kinds/ggs/GGSInspectionForm.ui", rowsOf("ggs_inspection", "inspect_id = 1"),
         setting("ggs_inspection", "meas = %1, h = %1", "inspect_id = 1"), [] { saveSheet<GGSInspectionForm>(); }},
        {"каталог ТСГ", "kinds/tsg/TSGCatalogForm.ui", rowsOf("tsg_catalog", "catalog_id = 1"),
         setting("tsg_catalog",
                 "condensator_area = %1, condensator_radius = %1, condensatot_eff = %1, vaporizer_area = %1,"
                 " vaporizer_length = %1, vaporizer_radius = %1, vaporizer_eff = %1, exchanger_area = %1,"
                 " exchanger_length = %1, exchanger_radius = %1, exchanger_switch = %1,"
                 " heat_exchange_params = abs(%1)::text || ':' || (%1)::text",
                 "catalog_id = 1"),
         saveTsgCatalogEntry, false},
        {"паспорт позиции", "analytics/PositionPassport.ui", rowsOf("positions_attributes", "position_id = 1"),
         setting("positions_attributes",
                 "temperature_deep_min = %1, temperature_deep_max = %1, temperature_h = %1, relativediff = %1,"
                 " averagediff = %1, roll = %1, constr_height = %1, temperature_bf = %1, base_depth = %1",
                 "position_id = 1"),
         [] {
             // The passport gets no id and settles on its position while being constructed. The
             // ASSERT stops the door before applyChanges() if it found none.
             PositionPassport p;
             ASSERT_TRUE(p.positionFound());
             p.applyChanges();
         },
         false},
        // Layers lie below the ground: depths are of the value's size.
        {"слои ИГС", "kinds/geology/BaseLayerEditorDialog.ui", layerRowsOf("igs_geology_layers", 17),
         QStringLiteral("update igs_geology_layers set depth_from = case when layer_id = (select min(layer_id) from"
                        " igs_geology_layers where element_id = 17) then 0 else abs(%1) end, depth_to = case when"
                        " layer_id = (select min(layer_id) from igs_geology_layers where element_id = 17) then abs(%1)"
                        " else abs(%1) * 2 end where element_id = 17"),
         [] { saveLayers<IGSLayerEditorDialog>(17); }},
        {"слои ТС", "kinds/ts/TSLayerEditorDialog.cpp", layerRowsOf("ts_geology_layers", 14),
         QStringLiteral("update ts_geology_layers set depth_from = case when layer_id = (select min(layer_id) from"
                        " ts_geology_layers where element_id = 14) then 0 else abs(%1) end, depth_to = case when"
                        " layer_id = (select min(layer_id) from ts_geology_layers where element_id = 14) then abs(%1)"
                        " else abs(%1) * 2 end where element_id = 14"),
         [] { saveLayers<TSLayerEditorDialog>(14); }},
    };
    return all;
}

// Forms with number fields that show no stored number of a row, and why.
const std::map<QString, QString>& formsWithoutStoredNumbers()
{
    // Keys are paths relative to module/, as in Door::form. The test reads the keys alone; the
    // reasons are for whoever maintains the list. Moving a form from here to the doors means
    // removing its line, although a path present in both tables does no harm to the check.
    static const std::map<QString, QString> forms = {
        {"app/DemoCommands.cpp", "демонстрация, без базы"},
        {"contours/ColorMapWidget.ui", "параметры построения карты"},
        {"contours/ColorMapWidget.cpp", "параметры построения карты"},
        {"contours/IsoContoursCmdDialog.ui", "параметры построения изолиний"},
        {"core/AdminForm.ui", "подключение к серверу"},
        {"core/SQLForm.ui", "подключение к серверу"},
        {"core/ProjectFoldersDialog.cpp", "папки проекта"},
        {"core/SQLConnectionDialog.cpp", "подключение к серверу"},
        {"docx/TemplateEditorDialog.ui", "имя шаблона"},
        {"elements/EnumeratorForm.ui", "нумерация новых элементов"},
        {"elements/EnumeratorForm.cpp", "нумерация новых элементов"},
        {"elements/StateForm.ui", "тексты состояния"},
        {"exchange/ImportElementsDialog.ui", "разделитель и файл"},
        {"exchange/InspectionsBulkDialog.cpp", "создает новые листы, хранимых чисел не показывает"},
        {"kinds/dm/DMImportCmdDialog.ui", "разделитель и файл"},
        {"kinds/dm/DMInspectionForm.ui", "только примечание"},
        {"kinds/dm/DMPredictionForm.ui", "имя прогноза"},
        // The object inspector's pages need a drawing: their own suites save them unchanged.
        {"kinds/dm/DMElementInspector.ui", "страница инспектора: DMElementInspectorTest"},
        {"kinds/geology/IGSElementInspector.ui", "страница инспектора: IGSElementInspectorTest"},
        {"kinds/ggs/GGSElementInspector.ui", "страница инспектора: GGSElementInspectorTest"},
        {"kinds/rp/RPElementInspector.ui", "страница инспектора: RPElementViewsTest"},
        {"kinds/ts/TSElementInspector.ui", "страница инспектора: TSElementInspectorTest"},
        {"kinds/tsg/TSGElementInspector.ui", "страница инспектора: TSGElementInspectorTest"},
        {"kinds/tss/TSSElementInspector.ui", "страница инспектора: TSSElementInspectorTest"},
        {"kinds/ggs/GGSImportCmdDialog.ui", "разделитель и файл"},
        {"kinds/rp/RPImportCmdDialog.ui", "разделитель и файл"},
        {"kinds/rp/RPInspectionForm.ui", "только примечание"},
        {"kinds/ts/TSImportCmdDialog.ui", "температура воздуха для новых строк импорта"},
        {"kinds/tsg/TSGImportCmdDialog.ui", "разделитель и файл"},
        {"kinds/tsg/TSGInspectionForm.ui", "только примечание"},
        {"kinds/tss/TSSImportCmdDialog.ui", "разделитель и файл"},
        {"kinds/tss/TSSInspectionForm.ui", "только примечание"},
        {"maps/deformation/CreateProfileForm.ui", "допуск построения профиля"},
        {"maps/deformation/DeformationLinesForm.ui", "допуск построения линий"},
        {"maps/deformation/SettlementsMapForm.cpp", "параметры построения карты"},
        {"maps/temperature/TemperatureDiffMapForm.ui", "параметры построения карты"},
        {"maps/temperature/TemperatureDiffProfileForm.ui", "параметры построения профиля"},
        {"maps/temperature/TemperatureMapForm.ui", "параметры построения карты"},
        {"maps/temperature/TemperatureMapFormBase.cpp", "параметры построения карты"},
        {"maps/temperature/TemperatureProfileForm.ui", "параметры построения профиля"},
        {"maps/temperature/TemperatureProfileFormBase.cpp", "параметры построения профиля"},
        {"measures/CycleForm.ui", "целый номер цикла: CatalogFormsTest"},
        {"measures/DeviceForm.ui", "тексты прибора"},
        {"measures/DevicesImportForm.ui", "разделитель и файл"},
        {"measures/MeasureEditDialog.cpp", "поля измерений: двери «измерение …»"},
        {"kinds/tsg/TSGMeasureEditDialog.cpp", "поля измерений: дверь «измерение ТСГ»"},
        {"kinds/tss/TSSMeasureEditDialog.cpp", "поля измерений: дверь «измерение ТСС»"},
        {"measures/PerformerForm.ui", "тексты исполнителя"},
        {"palettes/ElementList.ui", "фильтр списка"},
        {"palettes/ProjectExplorerWidget.ui", "фильтр дерева"},
        {"palettes/ProjectExplorerEditing.cpp", "имя узла дерева"},
        {"palettes/ProjectPathForm.ui", "папки проекта"},
        {"palettes/ProjectPlacementProps.ui", "масштаб вставки блоков в настройках программы"},
        {"palettes/ProjectPropsForm.ui", "тексты проекта"},
        {"projects/CreateProjectForm.ui", "подключение и тексты нового проекта"},
        {"projects/ProfileCandidates.cpp", "выбор профиля"},
        {"reports/ReportFolderSelectionWidget.ui", "папка отчетов"},
    };
    return forms;
}

// Every designer form under module/ with a line edit or spin box, and every
// source that makes one in code.
std::set<QString> formsWithNumberFields()
{
    // The trailing slash matters: cutting root.size() characters off a found path leaves
    // "core/SQLForm.ui" with no leading slash, which is how both tables spell it.
    const QString root = QStringLiteral(VELKA_SOURCE_DIR "/module/");
    // Matches the class attribute in the designer's XML with its closing quote, so a longer class
    // name that merely begins with QLineEdit is not taken for one.
    static const QRegularExpression inForm(QStringLiteral("class=\"(QLineEdit|QDoubleSpinBox|QSpinBox)\""));
    // Three signs of a number field in code: one created with new, a list of double spin boxes, or
    // a call that sets decimals. The last two catch sources that handle fields created elsewhere.
    // The word boundary keeps longer class names out of the first.
    static const QRegularExpression inCode(QStringLiteral("new (QLineEdit|QDoubleSpinBox|QSpinBox)\\b|"
                                                          "QList<QDoubleSpinBox\\*>|->setDecimals\\("));
    std::set<QString> found;
    QDirIterator it(root, {QStringLiteral("*.ui"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // The pattern depends on the extension, since a designer file names its widgets in XML and
        // a source in C++.
        if (text.contains(path.endsWith(QLatin1String(".ui")) ? inForm : inCode))
            found.insert(path.mid(root.size()));
    }
    return found;
}

} // namespace

// Ties the two tables to the source tree in both directions. A renamed form fails twice: its new
// path is in neither table, and its old path no longer exists.
TEST(SavedUnchangedDoors, EveryFormWithNumberFieldsIsADoorOrSaysWhyNot)
{
    // A set, because several entries may name one form and the check needs only to know that it is
    // listed.
    std::set<QString> listed;
    for (const Door& door : doors())
        listed.insert(door.form);
    for (const auto& form : formsWithoutStoredNumbers())
        listed.insert(form.first);
    for (const QString& form : formsWithNumberFields())
        EXPECT_TRUE(listed.count(form)) << form.toStdString() << ": a form with number fields, in neither table";
    // Without this direction, entries for deleted forms would stay in the tables unnoticed.
    for (const QString& form : listed)
        EXPECT_TRUE(QFile::exists(QStringLiteral(VELKA_SOURCE_DIR "/module/") + form)) << form.toStdString();
}

// Adds nothing to DoorsTest; it gives the walk a suite name of its own while the database and the
// message list come from the base.
class SavedUnchanged : public DoorsTest
{
};

// Runs each door with the ten numbers and, where keepsNull allows it, with NULL. The digits are
// chosen to expose rounding: 1234567 printed with six significant digits reads 1.23457e+06, which
// would be written back as 1234570.
TEST_F(SavedUnchanged, EveryDoorKeepsEveryStoredNumber)
{
    for (const Door& door : doors()) {
        for (const char* number : kNumbers) {
            if (!number && !door.keepsNull)
                continue;
            // The inner arg() builds the typed literal first, and the outer one puts it wherever
            // the door has its marker: 7 turns the DM measurement's update into "set meas =
            // '7'::double precision". NULL is cast in the same way, so abs() and the text casts
            // see one type for all values.
            db().exec(door.store.arg(number ? QStringLiteral("'%1'::double precision").arg(QLatin1String(number))
                                            : QStringLiteral("null::double precision")));
            // Read back after storing, so the comparison is between two texts printed by the
            // server and doesn't depend on how kNumbers spells a number.
            const QString before = db().scalar(door.rows);
            // If the query found nothing, both texts would be empty and the comparison would pass
            // without testing anything. This ends the whole walk, whereas a difference after
            // saving is recorded and the walk continues.
            ASSERT_FALSE(before.isEmpty()) << door.name.toStdString();
            // Leaves only this save's messages to be printed with a failure, where a refusal by
            // the dialog explains what went wrong.
            m_messages.clear();
            door.openAndSave();
            EXPECT_EQ(db().scalar(door.rows), before)
                << door.name.toStdString() << " saved unchanged on " << (number ? number : "NULL") << "; messages: "
                << m_messages.join(QStringLiteral(" / ")).toStdString();
        }
    }
}
