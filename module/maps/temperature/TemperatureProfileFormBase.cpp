/*
 * Carries the part that two temperature section dialogs share: it holds a working line, the wells
 * on it and their key range, and turns them into tables, section arrays, text exports, stored
 * profiles and a drawn sheet. Controls are looked up by name first, then filled, loaded once and
 * connected. From then on the selection handlers change one piece of state and call reloadWells(),
 * which the derived form implements. The pieces pass data to each other through members such as
 * origin, tolerance and wells, so these have to be set before the reload or redraw that reads
 * them.
 */
#include "maps/temperature/TemperatureProfileFormBase.h"

#include "core/CsvText.h"
#include "core/NameQuestion.h"
#include "NrxDbGate.h"
#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "maps/CsvExport.h"
#include "maps/CycleChoice.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureSectionSheet.h"
#include "maps/temperature/TemperatureTexts.h"
#include "projects/Position.h"
#include "projects/TermalProfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

// The item has no owner yet: the caller must hand it to a model, which then deletes it.
QStandardItem* sectionTableItem(const QString& text, bool interpolated)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    if (interpolated)
        item->setForeground(QBrush(QColor(0, 255, 0)));
    return item;
}

namespace {

// findChild() searches the whole widget tree and gives null when no child has both this name and
// this type, so renaming a control in the form leaves its member null without a build error.
template <class T>
T* child(QObject* form, const char* name)
{
    return form->findChild<T*>(QLatin1String(name));
}

// Compares doubles exactly, so a match needs the very number that was put into the combo. With no
// match the first entry is taken: a horizontal scale of 3 would select 1:500.
void selectItemByData(QComboBox* combo, double value)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toDouble() == value) {
            combo->setCurrentIndex(i);
            return;
        }
    combo->setCurrentIndex(0);
}

} // namespace

TemperatureProfileFormBase::TemperatureProfileFormBase(QWidget* parent) : QDialog(parent) {}

TemperatureProfileFormBase::~TemperatureProfileFormBase() = default;

void TemperatureProfileFormBase::bindControls()
{
    tabWidget = child<QTabWidget>(this, "tabWidget");
    Position = child<QLabel>(this, "Position");
    ProfVertexCount = child<QLabel>(this, "ProfVertexCount");
    ProfLength = child<QLabel>(this, "ProfLength");
    XOrigib = child<QLabel>(this, "XOrigib");
    YOrigin = child<QLabel>(this, "YOrigin");
    DeepSampling = child<QRadioButton>(this, "DeepSampling");
    HSampling = child<QRadioButton>(this, "HSampling");
    SelectByPosition = child<QRadioButton>(this, "SelectByPosition");
    SelectByDataBase = child<QRadioButton>(this, "SelectByDataBase");
    MatchPreciss = child<QRadioButton>(this, "MatchPreciss");
    MatcTolerance = child<QRadioButton>(this, "MatcTolerance");
    Tolerance = child<QDoubleSpinBox>(this, "Tolerance");
    PositionProfilesList = child<QComboBox>(this, "PositionProfilesList");
    SaveToDB = child<QPushButton>(this, "SaveToDB");
    MeasData = child<QTableView>(this, "MeasData");
    HScaleCombo = child<QComboBox>(this, "HScaleCombo");
    VScaleCombo = child<QComboBox>(this, "VScaleCombo");
    PicketLengthCombo = child<QComboBox>(this, "PicketLengthCombo");
    DrawToFooter = child<QCheckBox>(this, "DrawToFooter");
    ExportCSVBTN = child<QPushButton>(this, "ExportCSVBTN");
    CopyClipBTN = child<QPushButton>(this, "CopyClipBTN");
    PointData = child<QTableView>(this, "PointData");
    OkBtn = child<QPushButton>(this, "OkBtn");
    CancelBtn = child<QPushButton>(this, "CancelBtn");
}

// The combo item carries the profile id as its data, and the same id is the key in
// m_storedProfiles, which is how onPositionProfileChanged() finds the profile again. When the
// position cannot be read, the list stays as it was.
void TemperatureProfileFormBase::loadPositionProfiles()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    QString said;
    // Inside this class Position names the label, so the class needs the leading ::.
    const std::unique_ptr<::Position> position = readPositionSaying(this, ctx.currentPositionId(), &said);
    m_wellsRead.takeSaid(said);  // the wells, read next on the same held table, say nothing again
    if (!position->loaded)
        return;
    Position->setText(position->name);
    m_storedProfiles.clear();
    PositionProfilesList->clear();
    for (const TermalProfileClass* stored : position->termalProfiles) {
        // The position is released when this method returns, so the form keeps copies of its own.
        auto profile = std::make_unique<TermalProfileClass>(*stored);
        PositionProfilesList->addItem(profile->name, profile->profile_id);
        m_storedProfiles[profile->profile_id] = std::move(profile);
    }
}

// Fills everything first and connects last, so adding items and setting defaults triggers no
// reload; the one explicit reloadWells() runs with all defaults in place.
void TemperatureProfileFormBase::finishConstruction(const QVector<QPair<QComboBox*, int>>& cycleCombos)
{
    if (projectContext().checkConnection())
        fillCycleCombos(cycleCombos);
    else
        hostPrint(QStringLiteral("Ошибка соединения с базой данных"));
    loadPositionProfiles();
    tolerance = ProfileLine::exactCorridor;
    m_measModel = new SeriesTableModel(this);
    m_pointModel = new QStandardItemModel(this);
    MeasData->setModel(m_measModel);
    PointData->setModel(m_pointModel);
    // The data of a scale item is drawing units per metre, 1000 divided by the denominator: 1:500
    // gives 2 and 1:50 gives 20. geometry() and saveProfile() read this number; the text only goes
    // on the sheet.
    const std::pair<const char*, double> horizontal[] = {
        {"1:500", 2}, {"1:1000", 1}, {"1:2000", 0.5}, {"1:5000", 0.2}, {"1:10000", 0.1}};
    const std::pair<const char*, double> vertical[] = {{"1:50", 20}, {"1:100", 10}, {"1:200", 5}, {"1:500", 2}, {"1:1000", 1}};
    const std::pair<const char*, double> pickets[] = {{"100 м.", 100}, {"200 м.", 200}, {"500 м.", 500}, {"1000 м.", 1000}};
    for (const auto& item : horizontal)
        HScaleCombo->addItem(QString::fromUtf8(item.first), item.second);
    for (const auto& item : vertical)
        VScaleCombo->addItem(QString::fromUtf8(item.first), item.second);
    for (const auto& item : pickets)
        PicketLengthCombo->addItem(QString::fromUtf8(item.first), item.second);
    // Start values by index: 1:1000 horizontally, 1:100 vertically and pickets of 1000 m.
    // Reordering the lists above changes them.
    HScaleCombo->setCurrentIndex(1);
    VScaleCombo->setCurrentIndex(1);
    PicketLengthCombo->setCurrentIndex(3);
    DrawToFooter->setEnabled(HSampling->isChecked());
    tabWidget->setCurrentIndex(0);
    resetKeyRange();

    // A virtual call: it reaches the derived form only after the base constructor has finished, so
    // this work cannot move into that constructor.
    reloadWells();

    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // No section of wells that were not read.
        if (!m_wellsRead.refusedSaying(this))
            accept();
    });
    // setChecked() does not raise clicked(), so loading a stored profile, which sets these
    // buttons, causes one reload and not two.
    connect(DeepSampling, &QRadioButton::clicked, this, &TemperatureProfileFormBase::onSamplingModeClicked);
    connect(HSampling, &QRadioButton::clicked, this, &TemperatureProfileFormBase::onSamplingModeClicked);
    connect(SelectByDataBase, &QRadioButton::clicked, this, &TemperatureProfileFormBase::onSelectByDatabase);
    connect(SelectByPosition, &QRadioButton::clicked, this, &TemperatureProfileFormBase::onSelectByPosition);
    connect(MatchPreciss, &QRadioButton::clicked, this, &TemperatureProfileFormBase::onMatchExact);
    connect(MatcTolerance, &QRadioButton::clicked, this, &TemperatureProfileFormBase::onMatchCorridor);
    connect(Tolerance, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &TemperatureProfileFormBase::onToleranceChanged);
    connect(CopyClipBTN, &QPushButton::clicked, this, &TemperatureProfileFormBase::copyToClipboard);
    connect(ExportCSVBTN, &QPushButton::clicked, this, &TemperatureProfileFormBase::exportCsv);
    connect(PositionProfilesList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TemperatureProfileFormBase::onPositionProfileChanged);
    connect(SaveToDB, &QPushButton::clicked, this, &TemperatureProfileFormBase::saveProfile);
    for (const auto& combo : cycleCombos)
        connect(combo.first, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { reloadWells(); });
}

// Replaces only the line and its labels. The wells, tables and section arrays still belong to the
// previous line until reloadWells() runs. Null empties the line and leaves m_lineLayer as it was.
bool TemperatureProfileFormBase::setProfileLine(const NcDbPolyline* line)
{
    if (line) {
        m_line.setFrom(*line);
        m_lineLayer = m_line.layer();
    } else {
        m_line.clear();
    }
    updateLineInfo();
    return true;
}

void TemperatureProfileFormBase::updateLineInfo()
{
    ProfVertexCount->setText(QString::number(m_line.vertexCount()));
    ProfLength->setText(tableCellText(m_line.length()));
    XOrigib->setText(tableCellText(origin.x));
    YOrigin->setText(tableCellText(origin.y));
}

bool TemperatureProfileFormBase::byElevation() const
{
    return HSampling->isChecked();
}

// A snapshot of the controls and the key range, so a later change of scale needs a new call. While
// no key has been read the range is infinite, which drawSectionSheet() takes as nothing to draw.
SectionGeometry TemperatureProfileFormBase::geometry() const
{
    SectionGeometry g;
    g.origin = origin;
    g.hs = HScaleCombo->currentData().toDouble();
    g.vs = VScaleCombo->currentData().toDouble();
    g.keyMin = keyMinimum;
    g.keyMax = keyMaximum;
    g.byElevation = byElevation();
    return g;
}

void TemperatureProfileFormBase::clearSection()
{
    m_pointModel->clear();
    sectionPoints.clear();
    sectionOutline.clear();
}

bool TemperatureProfileFormBase::placeOnLine(SectionWell& well) const
{
    // Wells outside the line's box lie farther than the tolerance from it.
    const ProfileLine::Box box = m_line.searchBox(tolerance);
    if (well.x < box.minX || well.x > box.maxX || well.y < box.minY || well.y > box.maxY)
        return false;
    // param and dist count only when the result is true: a well turned away by the box test above
    // keeps its old ones.
    return m_line.project(well.x, well.y, tolerance, well.param, well.dist);
}

QString TemperatureProfileFormBase::wellsShortage() const
{
    int measured = 0;
    // A set of distances, so wells at the same place count once: 0, 0 and 120 make two places and
    // pass, while three wells all at 50 make one and return the text.
    std::set<double> places;
    for (const SectionWell& well : wells)
        if (!well.values.isEmpty()) {
            ++measured;
            places.insert(well.dist);
        }
    return places.size() >= 2 ? QString() : sectionWellsShortageText(wells.size(), measured, tolerance);
}

void TemperatureProfileFormBase::sortWellsAlongLine()
{
    // Stable, so wells at an equal distance keep their order relative to each other. The table
    // columns, both outline edges and the drawn sheet follow this order.
    std::stable_sort(wells.begin(), wells.end(),
                     [](const SectionWell& a, const SectionWell& b) { return a.dist < b.dist; });
}

// wellNames and series have to match by index, and wells must already be filled and sorted,
// because the call at the end rebuilds the second table from them.
void TemperatureProfileFormBase::showSeriesTable(const QStringList& wellNames, const std::set<double>& keys,
                                                 const QVector<TemperatureSeries>& series)
{
    const bool byDepth = DeepSampling->isChecked();
    // The set iterates in ascending order, so depths 1, 2, 3 stay as they are and elevations 148,
    // 149, 150 become 150, 149, 148.
    const QVector<double> rows =
        byDepth ? QVector<double>(keys.begin(), keys.end()) : QVector<double>(keys.rbegin(), keys.rend());
    QVector<int> decimals;
    decimals.reserve(series.size());
    for (const TemperatureSeries& s : series)
        decimals << mapTemperatureDecimals(s);
    // The lambda captures series and decimals by value, so it stays valid when the model asks for
    // cells after this method has returned. Qt shares the vector data, which keeps the copy cheap.
    m_measModel->reset(byDepth ? QStringLiteral("Глубина") : QStringLiteral("Отметка"), wellNames, rows,
                       [series, decimals](int column, double key) {
                           return seriesCellAt(series[column], key, decimals[column]);
                       });
    fillValuesTable();
}

// Inverted infinities let the first key set both ends: the smaller of infinity and 3.5 and the
// larger of minus infinity and 3.5 are both 3.5.
void TemperatureProfileFormBase::resetKeyRange()
{
    keyMinimum = std::numeric_limits<double>::infinity();
    keyMaximum = -std::numeric_limits<double>::infinity();
}

void TemperatureProfileFormBase::buildSectionArrays()
{
    sectionPoints.clear();
    if (wells.isEmpty()) {
        sectionOutline.clear();
        return;
    }
    const SectionGeometry g = geometry();
    // Both tests are needed: in depth mode the box is disabled but can keep its check mark, which
    // must then have no effect.
    const bool toFooter = DrawToFooter->isEnabled() && DrawToFooter->isChecked();
    QVector<NcGePoint3d> top;
    QVector<NcGePoint3d> bottom;
    for (const SectionWell& well : wells) {
        for (auto it = well.values.cbegin(); it != well.values.cend(); ++it) {
            NcGePoint3d p = g.toDrawingPoint(well.dist, it.key(), 0);
            // The drawing point gives the place on the sheet; its z is overwritten so that the
            // point carries the temperature.
            p.z = it.value();
            sectionPoints << p;
        }
        addOutlineEnds(well, g, toFooter, top, bottom);
    }
    // Through the top points and back through the bottom ones.
    sectionOutline = top;
    // With tops A, B, C and bottoms a, b, c the result is A, B, C, c, b, a, one loop around the
    // section.
    for (auto it = bottom.crbegin(); it != bottom.crend(); ++it)
        sectionOutline << *it;
}

// The values start at row 3 in key order without gaps, so rows do not line up by key between
// wells: with keys 1, 2 in one and 2, 3 in the next, row 3 shows the value at 1 beside the value
// at 2. The section arrays are rebuilt at the end, so table and arrays come from the same wells.
void TemperatureProfileFormBase::fillValuesTable()
{
    if (wells.isEmpty()) {
        clearSection();
        return;
    }
    m_pointModel->clear();
    for (int column = 0; column < wells.size(); ++column) {
        const SectionWell& well = wells[column];
        m_pointModel->setItem(0, column, sectionTableItem(well.name));
        m_pointModel->setItem(1, column, sectionTableItem(QStringLiteral("D=%1").arg(tableCellText(well.dist))));
        m_pointModel->setItem(2, column, sectionTableItem(QStringLiteral("Z=%1").arg(tableCellText(well.z))));
        const int decimals = mapTemperatureDecimals(well.values);
        int row = 3;
        for (double value : well.values)
            m_pointModel->setItem(row++, column, sectionTableItem(temperatureCellText(value, decimals)));
    }
    buildSectionArrays();
}

// Looks the profile up by the id in the combo, not by the index passed in. Tolerance and scope are
// left as set on the form and apply to the reload. An id that is not found changes no setting but
// still reloads.
void TemperatureProfileFormBase::onPositionProfileChanged(int)
{
    const int id = PositionProfilesList->currentData().toInt();
    const auto found = m_storedProfiles.find(id);
    if (found != m_storedProfiles.end()) {
        const TermalProfileClass& profile = *found->second;
        // The returned polyline is owned here; setProfileLine() keeps a copy, so it can go at the
        // end of this block.
        const std::unique_ptr<NcDbPolyline> line(profile.buildPolyline());
        if (line) {
            setProfileLine(line.get());
        } else {
            // A profile without wells gives no line, so it selects no well.
            m_line.clear();
            m_lineLayer = currentLayerName();
        }
        origin = profile.origin;
        selectItemByData(HScaleCombo, profile.hscale);
        selectItemByData(VScaleCombo, profile.vscale);
        selectItemByData(PicketLengthCombo, profile.pkstep);
        (profile.byelevation ? HSampling : DeepSampling)->setChecked(true);
        DrawToFooter->setChecked(profile.tofooter);
        // Done by hand because setChecked() does not run onSamplingModeClicked().
        DrawToFooter->setEnabled(HSampling->isChecked());
    }
    // Needed although setProfileLine() has updated the labels: origin took its stored value only
    // after that.
    updateLineInfo();
    reloadWells();
}

void TemperatureProfileFormBase::saveProfile()
{
    if (m_wellsRead.refusedSaying(this))
        return;
    QVector<TermalProfilePoint> points;
    QStringList names;
    for (const SectionWell& well : wells) {
        TermalProfilePoint p;
        // Copies only the ProfilePlace part of the well; its temperatures do not go into the
        // stored point.
        static_cast<ProfilePlace&>(p) = well;
        p.valid = false;
        points << p;
        names << well.name;
    }
    bool accepted = false;
    // The proposed name lists the wells in line order. Cancelling or an empty name ends without
    // saving.
    const QString name = askName(this, QStringLiteral("Сохранение профиля"), QStringLiteral("Имя"),
                                 QStringLiteral("Профиль %1").arg(names.join(' ')), &accepted);
    if (!accepted || name.isEmpty())
        return;
    TermalProfileClass profile;
    profile.position_id = projectContext().currentPositionId();
    copyTermalProfilePoints(&profile, points);
    profile.name = name;
    profile.origin = origin;
    // The item data is stored, not the scale text, since selectItemByData() searches for that
    // number when the profile is chosen again.
    profile.hscale = HScaleCombo->currentData().toDouble();
    profile.vscale = VScaleCombo->currentData().toDouble();
    profile.pkstep = PicketLengthCombo->currentData().toDouble();
    profile.byelevation = HSampling->isChecked();
    profile.tofooter = DrawToFooter->isChecked();
    const bool saved = profile.save();
    if (!saved)
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Профиль не записан в базу данных:\n%1").arg(profile.lastError()));
}

// One line per section point, well after well and by ascending key inside a well, with no line
// break after the last. No points give an empty string.
QString TemperatureProfileFormBase::sectionPointsText(QChar separator) const
{
    QStringList lines;
    lines.reserve(sectionPoints.size());
    for (const NcGePoint3d& p : sectionPoints)
        lines << csvtext::line({tableCellText(p.x), tableCellText(p.y), tableCellText(p.z)}, QString(separator));
    return lines.join(QLatin1Char('\n'));
}

void TemperatureProfileFormBase::exportCsv()
{
    // The text is passed as a function, so it is built only if exportCsvFile() calls it.
    exportCsvFile(this, m_wellsRead, [this] { return sectionPointsText(QLatin1Char(';')); });
}

void TemperatureProfileFormBase::copyToClipboard()
{
    // Tabs let a spreadsheet split the pasted text into columns.
    QApplication::clipboard()->setText(sectionPointsText(QLatin1Char('\t')));
}

void TemperatureProfileFormBase::onSamplingModeClicked()
{
    DrawToFooter->setEnabled(HSampling->isChecked());
    // Depths and elevations are different keys, so the series have to be built anew and not just
    // redrawn.
    reloadWells();
}

void TemperatureProfileFormBase::onSelectByPosition()
{
    wholeDatabase = false;
    reloadWells();
}

void TemperatureProfileFormBase::onSelectByDatabase()
{
    wholeDatabase = true;
    reloadWells();
}

void TemperatureProfileFormBase::onMatchExact()
{
    // The spin box keeps its number while disabled, so going from a corridor of 25 to exact and
    // back gives 25 again in onMatchCorridor().
    Tolerance->setEnabled(false);
    tolerance = ProfileLine::exactCorridor;
    reloadWells();
}

void TemperatureProfileFormBase::onMatchCorridor()
{
    Tolerance->setEnabled(true);
    tolerance = Tolerance->value();
    reloadWells();
}

// Reloads the wells on each change of the value; with Qt's default keyboard tracking, typing 25
// can reload for 2 and then for 25.
void TemperatureProfileFormBase::onToleranceChanged(double value)
{
    tolerance = value;
    reloadWells();
}

// The argument replaces the mode of the radio buttons, but values and key range stay those of the
// last reload, so it has to name the mode that reload used.
NcDbObjectIdArray TemperatureProfileFormBase::drawProfile(bool byElevation)
{
    SectionSheet sheet;
    sheet.geometry = geometry();
    sheet.geometry.byElevation = byElevation;
    sheet.hScaleText = HScaleCombo->currentText();
    sheet.vScaleText = VScaleCombo->currentText();
    sheet.picketStep = PicketLengthCombo->currentData().toDouble();
    for (const SectionWell& well : wells)
        sheet.wells.append({well.name, well.z, well.h, well.dist, well.values});
    sheet.positionName = Position->text();
    sheet.title = sheetTitle();
    sheet.lineLayer = m_lineLayer;
    return drawSectionSheet(sheet);
}
