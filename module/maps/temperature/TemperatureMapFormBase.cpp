/*
 * Runs the shared controls of the temperature map dialogs, finding them by object name, so the
 * subclass must have built its layout before initCommon() and then connectCommon() are called.
 * Clicks on the mode, the source of wells, the stored contour or the state filter end in
 * selectWells(), while edits of the number boxes go to recompute(). Both are supplied by the
 * subclass, which reads the settings back through small getters. The subclass's result table model
 * is then the single source for the map points, the remembered ticks and the exported text.
 */
#include "maps/temperature/TemperatureMapFormBase.h"

#include "NrxDbGate.h"
#include "core/CsvText.h"
#include "core/MapDrawing.h"
#include "core/ProjectContext.h"
#include "maps/CsvExport.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"
#include "projects/ContourClass.h"
#include "projects/Position.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <memory>

TemperatureMapFormBase::TemperatureMapFormBase(QWidget* parent) : QDialog(parent) {}

TemperatureMapFormBase::~TemperatureMapFormBase()
{
    // The map holds bare pointers to the copies made in loadPositionContours(), and QMap does not
    // delete what its values point to.
    qDeleteAll(m_contours);
}

void TemperatureMapFormBase::initCommon()
{
    loadPositionContours();

    resetBoundaryControls(this);

    // These states are set by hand because setChecked() from code does not emit clicked(), so
    // onModeClicked() would not run for the starting mode.
    widget<QRadioButton>("DeepSampling")->setChecked(true);
    widget<QDoubleSpinBox>("DeepSpin")->setEnabled(true);
    widget<QDoubleSpinBox>("IntervalBegin")->setEnabled(false);
    widget<QDoubleSpinBox>("IntervalEnd")->setEnabled(false);
    widget<QCheckBox>("ToEndSamplihg")->setEnabled(false);

    m_stateFilter.start(this, widget<QPushButton>("StateFilterBtn"), [this] {
        updateStatesLabel();
        selectWells();
    });
    updateStatesLabel();
}

// The radio buttons are connected by clicked(), not toggled(): a switch would toggle two buttons
// and select the wells twice, and a setChecked() from code would select them too.
void TemperatureMapFormBase::connectCommon()
{
    connect(widget<QPushButton>("CancelBtn"), &QPushButton::clicked, this, &QDialog::reject);
    connect(widget<QPushButton>("OkBtn"), &QPushButton::clicked, this, &TemperatureMapFormBase::onOk);
    for (const char* name : {"DeepSampling", "HSampling", "AverageSampling"})
        connect(widget<QRadioButton>(name), &QRadioButton::clicked, this, &TemperatureMapFormBase::onModeClicked);
    connect(widget<QCheckBox>("EndPoint"), &QCheckBox::clicked, this, &TemperatureMapFormBase::onModeClicked);
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    // valueChanged() is emitted for setValue() from code as well as for typing, so code that must
    // not start a recompute has to block the box's signals.
    for (const char* name : {"DeepSpin", "IntervalBegin", "IntervalEnd"})
        connect(widget<QDoubleSpinBox>(name), valueChanged, this, [this] { recompute(); });
    connect(widget<QCheckBox>("ToEndSamplihg"), &QCheckBox::clicked, this, [this](bool checked) {
        widget<QDoubleSpinBox>("IntervalEnd")->setEnabled(!checked);
        selectWells();
    });
    for (const char* name : {"ByPosition", "ByDataBase"})
        connect(widget<QRadioButton>(name), &QRadioButton::clicked, this, [this] {
            // Stored before the selection, so that byPosition() already answers for the new source
            // when selectWells() runs.
            m_byPosition = widget<QRadioButton>("ByPosition")->isChecked();
            selectWells();
        });
    connect(contourList(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TemperatureMapFormBase::onContourChanged);
    // A row of the series table offers its depth (or elevation) to the value box.
    connect(widget<QTableView>("MeasData"), &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The cast gives null if the view shows some other model, and the click is then ignored.
        // It is also ignored while DeepSpin is disabled, as in the weighted mode. Otherwise a
        // click on row 3 puts keys().at(3) in the box, and the changed value starts recompute().
        const auto* series = dynamic_cast<const SeriesTableModel*>(index.model());
        auto* spin = widget<QDoubleSpinBox>("DeepSpin");
        if (series && spin->isEnabled() && index.row() < series->keys().size())
            spin->setValue(series->keys().at(index.row()));
    });
    connect(widget<QPushButton>("CopyClipBTN"), &QPushButton::clicked, this, &TemperatureMapFormBase::copyToClipboard);
    connect(widget<QPushButton>("ExportCSVBTN"), &QPushButton::clicked, this, &TemperatureMapFormBase::exportCsv);
}

void TemperatureMapFormBase::loadPositionContours()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    // Refused, said over the form, and the position is not loaded: the contours listed stay.
    QString said;
    const std::unique_ptr<Position> position = readPositionSaying(this, ctx.currentPositionId(), &said);
    m_wellsRead.takeSaid(said);  // the wells, read next on the same held table, say nothing again
    if (!position->loaded)
        return;
    widget<QLabel>("Position")->setText(position->name);
    // The old copies are dropped only now that the position has been read, so the earlier returns
    // leave both the map and the list as they were.
    qDeleteAll(m_contours);
    m_contours.clear();
    QComboBox* list = contourList();
    list->clear();
    // Each listed contour was read with its outline: a copy, not a second read.
    for (const ContourClass* listed : position->contours) {
        // The position object ends with this function while the form goes on, hence the copies
        // owned by m_contours. The id stored with the list item is the key by which
        // onContourChanged() finds the copy again.
        m_contours.insert(listed->contour_id, new ContourClass(*listed));
        list->addItem(listed->name, listed->contour_id);
    }
}

void TemperatureMapFormBase::setBoundary(const NcDbPolyline* polyline)
{
    takeMapBoundary(this, polyline, &m_boundary);
}

QString TemperatureMapFormBase::boundaryLayerText() const
{
    return widget<QComboBox>("BoundLayer")->currentText();
}

bool TemperatureMapFormBase::labelsOutEnabled() const
{
    return widget<QCheckBox>("LabelsOutEnabled")->isChecked();
}

QComboBox* TemperatureMapFormBase::contourList() const
{
    return widget<QComboBox>("PositionContourList");
}

// Depth is the fallback: it is returned when neither of the other two buttons is checked.
TemperatureMode TemperatureMapFormBase::mode() const
{
    if (widget<QRadioButton>("AverageSampling")->isChecked())
        return TemperatureMode::Weighted;
    if (widget<QRadioButton>("HSampling")->isChecked())
        return TemperatureMode::Elevation;
    return TemperatureMode::Depth;
}

QString TemperatureMapFormBase::valuePlaceText() const
{
    const auto metres = [](double value) { return QString::number(value, 'f', 2); };
    switch (mode()) {
    case TemperatureMode::Elevation:
        return QStringLiteral("на отметке %1 м").arg(metres(spinValue()));
    case TemperatureMode::Weighted:
        return QStringLiteral("в интервале глубин %1–%2 м").arg(metres(intervalBegin()), metres(intervalEnd()));
    case TemperatureMode::Depth:
        break;
    }
    return QStringLiteral("на глубине %1 м").arg(metres(spinValue()));
}

double TemperatureMapFormBase::spinValue() const
{
    return widget<QDoubleSpinBox>("DeepSpin")->value();
}

double TemperatureMapFormBase::intervalBegin() const
{
    return widget<QDoubleSpinBox>("IntervalBegin")->value();
}

double TemperatureMapFormBase::intervalEnd() const
{
    return widget<QDoubleSpinBox>("IntervalEnd")->value();
}

bool TemperatureMapFormBase::toEnd() const
{
    return widget<QCheckBox>("ToEndSamplihg")->isChecked();
}

bool TemperatureMapFormBase::useBottom() const
{
    const auto* endPoint = widget<QCheckBox>("EndPoint");
    // onModeClicked() disables EndPoint in the weighted mode but leaves its tick, so the tick
    // alone is not enough here. Back in a depth or elevation mode the same tick counts again.
    return endPoint->isEnabled() && endPoint->isChecked();
}

QString TemperatureMapFormBase::stateClause() const
{
    return m_stateFilter.condition();
}

// Coordinates and values come from Qt::UserRole, not from the shown text, so rounding for display
// does not move the points. A row with a tick cell must also have cells in columns 1, 2 and
// valueColumn, since they are used without a null check.
NcGePoint3dArray TemperatureMapFormBase::checkedPoints(int useColumn, int valueColumn,
                                                      const std::function<void(int row, double value, int decimals)>& taken) const
{
    const QStandardItemModel* model = resultModel();
    NcGePoint3dArray result;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem* use = model->item(r, useColumn);
        if (!use || use->checkState() != Qt::Checked)
            continue;
        const QStandardItem* cell = model->item(r, valueColumn);
        // A role that was not set reads as 0, which is finite, so a well without a temperature
        // must hold NaN here to be left out of the map.
        const double value = cell->data(Qt::UserRole).toDouble();
        if (!std::isfinite(value))
            continue;
        result.append(NcGePoint3d(model->item(r, 1)->data(Qt::UserRole).toDouble(),
                                  model->item(r, 2)->data(Qt::UserRole).toDouble(), value));
        // Called right after the point is appended, so a list the caller fills here runs parallel
        // to the returned points.
        taken(r, value, cell->data(kDecimalsRole).toInt());
    }
    return result;
}

namespace {

// Seventeen significant digits let different doubles give different texts. The line feeds keep the
// parts apart: without them name "W1" with x 2 and name "W" with x 12 would both begin "W12".
QString wellKey(const QString& name, double x, double y)
{
    return name + QLatin1Char('\n') + QString::number(x, 'g', 17) + QLatin1Char('\n') + QString::number(y, 'g', 17);
}

} // namespace

// Must run while the old rows are still in the model. Only wells in the table are touched, so a
// well that the present filter leaves out keeps its earlier record and comes back unticked.
void TemperatureMapFormBase::rememberUserTicks(int useColumn, int valueColumn)
{
    const QStandardItemModel* model = resultModel();
    if (!model)
        return;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem* use = model->item(r, useColumn);
        const QStandardItem* value = model->item(r, valueColumn);
        if (!use || !value)
            continue;
        const QString key = wellKey(model->item(r, 0)->text(), model->item(r, 1)->data(Qt::UserRole).toDouble(),
                                    model->item(r, 2)->data(Qt::UserRole).toDouble());
        // An empty tick counts as the user's choice only if the row has a finite value. A well
        // with 12.5 unticked is recorded; one with NaN is not, so it can be ticked once it gets a
        // value.
        if (use->checkState() == Qt::Checked)
            m_untickedByUser.remove(key);
        else if (std::isfinite(value->data(Qt::UserRole).toDouble()))
            m_untickedByUser.insert(key);
    }
}

// The match is exact: a well renamed or moved by the smallest amount is a different key.
bool TemperatureMapFormBase::untickedByUser(const QString& name, double x, double y) const
{
    return m_untickedByUser.contains(wellKey(name, x, y));
}

void TemperatureMapFormBase::updateStatesLabel()
{
    auto* label = widget<QLabel>("SelectedStatesLb");
    // An empty filter lets every state through.
    const QMap<QString, QString>& chosen = m_stateFilter.states();
    // Only the numbers of states are compared, so a filter naming as many states as the project
    // has shows the same text as an empty one.
    if (chosen.isEmpty() || chosen.size() == projectContext().stateNotes().size()) {
        label->setText(QStringLiteral("Все"));
        return;
    }
    label->setText(QStringList(chosen.values()).join(QStringLiteral(", ")));
}

// EndPoint clicks arrive here too; the mode is then unchanged, so nothing is swapped and the wells
// are simply selected again.
void TemperatureMapFormBase::onModeClicked()
{
    auto* spin = widget<QDoubleSpinBox>("DeepSpin");
    auto* endPoint = widget<QCheckBox>("EndPoint");
    const TemperatureMode current = mode();
    const bool weighted = current == TemperatureMode::Weighted;
    spin->setEnabled(!weighted);
    endPoint->setEnabled(!weighted);
    widget<QDoubleSpinBox>("IntervalBegin")->setEnabled(weighted);
    widget<QDoubleSpinBox>("IntervalEnd")->setEnabled(weighted);
    widget<QCheckBox>("ToEndSamplihg")->setEnabled(weighted);
    // The weighted mode leaves the box and m_spinHoldsElevation alone, so going from depth through
    // weighted to elevation still saves the depth and brings back the elevation.
    if (!weighted) {
        const bool elevation = current == TemperatureMode::Elevation;
        // Only a change of the quantity the box stands for swaps the values, so
        // a click on the mode already chosen keeps what the user typed.
        if (elevation != m_spinHoldsElevation) {
            // Without the blocker setValue() would start recompute() in the middle of the swap;
            // selectWells() below does the work once. With depth 3 typed and elevation 101.5
            // remembered, a click on elevation saves 3 and shows 101.5, and a click back saves
            // 101.5 and shows 3.
            const QSignalBlocker quiet(spin);
            if (elevation) {
                m_rememberedDepth = spin->value();
                spin->setValue(m_rememberedElevation);
            } else {
                m_rememberedElevation = spin->value();
                spin->setValue(m_rememberedDepth);
            }
            m_spinHoldsElevation = elevation;
        }
    }
    selectWells();
}

void TemperatureMapFormBase::onContourChanged()
{
    // An empty list gives id 0 and an unknown id gives null. The boundary then stays as it was,
    // but the wells are still selected again.
    if (ContourClass* contour = positionContour(contourList()->currentData().toInt())) {
        // The polyline belongs to this block; setBoundary() takes only its vertices, so it can be
        // deleted on leaving.
        const std::unique_ptr<NcDbPolyline> polyline(contour->createPolyline());
        if (polyline)
            setBoundary(polyline.get());
    }
    selectWells();
}

void TemperatureMapFormBase::onOk()
{
    // No map of wells that were not read: the form stays, saying why, until closed or read anew.
    if (m_wellsRead.refusedSaying(this))
        return;
    // Done before accept(), so that boundaryLoaded() already answers false when the caller looks
    // at the closed form. Only the flag is cleared, not the points.
    if (widget<QComboBox>("BoundLayer")->currentIndex() == 0)
        m_boundary.loaded = false;
    accept();
}

QString TemperatureMapFormBase::exportText(const QString& separator) const
{
    const QStandardItemModel* model = resultModel();
    QString text;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QStandardItem* item = model->item(r, c);
            // A missing cell becomes an empty text, not a skipped one, so the later columns keep
            // their places.
            cells << (item ? item->text() : QString());
        }
        text += csvtext::line(cells, separator) + QLatin1Char('\n');
    }
    return text;
}

void TemperatureMapFormBase::exportCsv()
{
    // The text is handed over as a function and is built only when exportCsvFile() calls it.
    exportCsvFile(this, m_wellsRead, [this] { return exportText(QStringLiteral(";")); });
}

void TemperatureMapFormBase::copyToClipboard()
{
    // Tabs, unlike the semicolons of the file, are split into separate cells when pasted into a
    // spreadsheet.
    QApplication::clipboard()->setText(exportText(QStringLiteral("\t")));
}
