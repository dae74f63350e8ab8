/*
 * Dialog that computes the settlements of marks for a range of cycles, along a picked line or from
 * a stored profile, and shows them as a table of cycles against marks. Changing a cycle, the
 * stored profile or the corridor leads to collectProfiles, which rebuilds one owned profile per
 * cycle in m_profiles and then the table and value range. OK narrows m_listedCycles to the ticked
 * rows and recomputes the range. The drawing code then reads these members and places its points
 * through diagramPoint, so the origin must be set before it runs.
 */
#include "maps/deformation/DeformationLinesForm.h"

#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/MeasuredValues.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "projects/ProfileCandidates.h"
#include "ui_DeformationLinesForm.h"

#include <QStandardItemModel>

#include <cmath>

namespace {

void fillScaleCombo(QComboBox* combo, const QList<QPair<QString, double>>& items)
{
    // The data is 1000 divided by the scale's denominator, which makes it drawing units per metre
    // in a drawing where 1:1000 equals 1. Entry 1 is the default: 1:1000 across, 1:100 up.
    combo->clear();
    for (const auto& item : items)
        combo->addItem(item.first, item.second);
    combo->setCurrentIndex(1);
}

// The closing copy of a closed line's first mark comes after the last mark,
// one plane distance further along the line.
void placeClosingMark(QVector<DeformationProfilePoint>& points)
{
    // Reads the last two entries, so the list must hold at least two. With the last mark at 80 and
    // the closing copy 3 and 4 away in x and y, the copy gets 85; heights don't count.
    DeformationProfilePoint& back = points.last();
    const DeformationProfilePoint& last = points[points.size() - 2];
    back.dist = last.dist + std::hypot(back.x - last.x, back.y - last.y);
}

// A stored closed profile ends with its first mark again, stored at the
// first mark's distance.
bool endsWithClosingCopy(const QVector<DeformationProfilePoint>& points)
{
    // The size check matters because a single mark is both first and last and would match itself.
    return points.size() >= 2 && points.last().element_id == points.first().element_id;
}

QStandardItem* centredItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

DeformationLinesForm::DeformationLinesForm(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::DeformationLinesFormClass)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Эпюры деформаций"));
    ProjectContext& ctx = projectContext();
    m_positionId = ctx.currentPositionId();
    // Cycles, scales and stored profiles are filled in before the signals are connected, so
    // setting the combos here doesn't start a collection each time.
    fillCycles();
    fillScales();
    if (ctx.checkConnectionAndPosition())
        m_ui->Position->setText(ctx.PositionName);

    // The position record lives only inside the constructor; the combo keeps just the name and id
    // of its profiles, and collectProfiles reads the marks again by id.
    const std::unique_ptr<Position> position = readPositionSaying(this, ctx.currentPositionId());
    if (position->loaded) {
        m_ui->PositionProfileCombo->clear();
        for (const DeformationProfileClass* p : position->deformationProfiles)
            m_ui->PositionProfileCombo->addItem(p->name, p->profile_id);
    }
    // The model must exist before the first collectProfiles, which ends by filling it. No line is
    // picked yet, so that first pass uses the stored profile selected in the combo.
    m_model = new QStandardItemModel(this);
    m_ui->LinesView->setModel(m_model);
    collectProfiles();

    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_ui->BaseCyclesCombo, changed, this, &DeformationLinesForm::onCyclesChanged);
    connect(m_ui->CurrentCyclesCombo, changed, this, &DeformationLinesForm::onCyclesChanged);
    connect(m_ui->PositionProfileCombo, changed, this, &DeformationLinesForm::onCyclesChanged);
    connectCorridorChoice(this, {m_ui->MatchPreciss, m_ui->MatcTolerance, m_ui->Tolerance, m_ui->SelectByPosition, m_ui->SelectByDataBase},
                          ProfileLine::exactCorridor, &m_tolerance, &m_byDatabase, [this] { collectProfiles(); });
    connect(m_ui->OkBtn, &QPushButton::clicked, this, &DeformationLinesForm::acceptSelection);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DeformationLinesForm::~DeformationLinesForm()
{
    clearProfiles();
    delete m_ui;
}

void DeformationLinesForm::clearProfiles()
{
    // m_profiles owns its objects, so pointers and point references taken from it end here.
    qDeleteAll(m_profiles);
    m_profiles.clear();
}

void DeformationLinesForm::fillCycles()
{
    const ProjectContext& ctx = projectContext();
    m_projectCycles = ctx.cycles();
    // The order matters: collectProfiles takes the first cycle of this list as the base for the
    // others.
    m_listedCycles = ctx.cyclesBetween(ctx.BaseCycleID, ctx.CurrentCycleID).toList();
    ctx.fillCyclesCombo(m_ui->BaseCyclesCombo, QStringLiteral("-"));
    ctx.fillCyclesCombo(m_ui->CurrentCyclesCombo, QStringLiteral("-"));
    // findData gives -1 for an id not in the combo, which leaves it with nothing selected.
    m_ui->BaseCyclesCombo->setCurrentIndex(m_ui->BaseCyclesCombo->findData(ctx.BaseCycleID));
    m_ui->CurrentCyclesCombo->setCurrentIndex(m_ui->CurrentCyclesCombo->findData(ctx.CurrentCycleID));
}

void DeformationLinesForm::fillScales()
{
    fillScaleCombo(m_ui->HScaleCombo, {{"1:500", 2.0}, {"1:1000", 1.0}, {"1:2000", 0.5}, {"1:5000", 0.2}, {"1:10000", 0.1}});
    fillScaleCombo(m_ui->VScaleCombo, {{"1:50", 20}, {"1:100", 10}, {"1:200", 5}, {"1:500", 2}, {"1:1000", 1}});
}

void DeformationLinesForm::onCyclesChanged()
{
    // Also runs when another stored profile is chosen. The cycle list is built anew from the
    // combos, so cycles dropped by an earlier refused read are tried again.
    m_baseCycleId = m_ui->BaseCyclesCombo->currentData().toInt();
    m_currentCycleId = m_ui->CurrentCyclesCombo->currentData().toInt();
    m_listedCycles = projectContext().cyclesBetween(m_baseCycleId, m_currentCycleId).toList();
    collectProfiles();
}

bool DeformationLinesForm::setProfileLine(const NcDbPolyline* picked)
{
    if (!picked)
        return false;
    m_line.setFrom(*picked);
    layerName = m_line.layer();
    m_ui->ProfVertexCount->setText(QString::number(m_line.vertexCount()));
    m_ui->ProfLength->setText(QString::number(m_line.length(), 'f', 2));
    // Must be set before collectProfiles, which otherwise would read the stored profile instead of
    // the line.
    m_linePicked = true;
    // Passing false only disables the combo; the layer just taken from the line is kept.
    useStoredProfile(false);
    collectProfiles();
    return true;
}

void DeformationLinesForm::useStoredProfile(bool enable)
{
    m_ui->PositionProfileCombo->setEnabled(enable);
    if (enable)
        layerName = currentLayerName();
}

void DeformationLinesForm::setOrigin(const NcGePoint3d& point)
{
    // The fields show two decimals, while the drawing uses the unrounded point.
    origin = point;
    m_ui->XOrigib->setText(QString::number(point.x, 'f', 2));
    m_ui->YOrigin->setText(QString::number(point.y, 'f', 2));
}

RowsRead<std::unique_ptr<DeformationProfileClass>> DeformationLinesForm::collectAlongLine(int baseCycle, int cycle)
{
    // The box narrows the rows in the query by coordinates; collectSettlementMarks then gets the
    // line and the tolerance to pick the marks from them.
    const QString statement = candidatesInBox(marksWithSettlementsStatement(baseCycle, cycle, false),
                                              m_line.searchBox(m_tolerance), m_byDatabase, m_positionId);
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, statement);
    if (!r.tuplesOk())
        return RowsRead<std::unique_ptr<DeformationProfileClass>>::refusedBy(conn, r);
    auto profile = std::make_unique<DeformationProfileClass>();
    // A picked line is no stored profile: taking the cycles and the statistics reads nothing.
    if (const RowsRead<ReadDone> taken = profile->setCycles(baseCycle, cycle); !taken)
        return taken.refusal();
    // A reference into the profile, so the marks are collected straight into it.
    QVector<DeformationProfilePoint>& points = profile->points;
    collectSettlementMarks(r, m_line, m_tolerance, points);
    if (!points.isEmpty() && m_line.runsBackToStart())
        placeClosingMark(points);
    // Called last, once the marks are in place and the closing one has its final distance.
    if (const RowsRead<ReadDone> counted = profile->computeStatistics(); !counted)
        return counted.refusal();
    return RowsRead<std::unique_ptr<DeformationProfileClass>>(std::move(profile));
}

QString DeformationLinesForm::marksShortage() const
{
    // Stored profiles and an empty cycle list have no shortage to report; the empty string lets
    // the command go on.
    if (!m_linePicked || m_listedCycles.isEmpty())
        return QString();
    // A mark counts as measured when any listed cycle has its settlement.
    QVector<DeformationProfilePoint> marks;
    // Maps an element id to its place in marks, so a mark met in several cycles, or again as the
    // closing copy, counts once.
    QMap<int, int> index;
    for (int cycle : m_listedCycles)
        if (const DeformationProfileClass* profile = m_profiles.value(cycle))
            for (const DeformationProfilePoint& p : profile->points) {
                const auto at = index.constFind(p.element_id);
                if (at == index.constEnd()) {
                    index.insert(p.element_id, marks.size());
                    marks.append(p);
                } else {
                    // A mark without a value in cycle 1 but with one in cycle 3 ends up as
                    // measured.
                    marks[*at].hasValue = marks[*at].hasValue || p.hasValue;
                }
            }
    return profileMarksShortage(marks, m_tolerance);
}

void DeformationLinesForm::collectProfiles()
{
    // Done before anything is read, so profiles of the previous line or cycles can't mix with the
    // new ones.
    clearProfiles();
    if (m_listedCycles.isEmpty())
        return;
    // Every cycle is set against this one, the first cycle included.
    const int base = m_listedCycles.first();
    QList<int> collected;
    if (m_linePicked) {
        for (int cycle : m_listedCycles) {
            RowsRead<std::unique_ptr<DeformationProfileClass>> profile = collectAlongLine(base, cycle);
            // Said once, over the form; the cycles read before stay, the rest are not asked.
            if (!profile) {
                sayFormReadRefused(this, QStringLiteral("Марки и их осадки"), profile.why());
                break;
            }
            // Ownership passes from the read result to m_profiles, which clearProfiles empties.
            m_profiles.insert(cycle, profile->release());
            collected << cycle;
        }
    } else {
        const int stored = m_ui->PositionProfileCombo->currentData().toInt();
        for (int cycle : m_listedCycles) {
            // Each cycle gets its own object with the same stored marks, because the settlements
            // held in the points differ from cycle to cycle.
            auto profile = std::make_unique<DeformationProfileClass>();
            profile->profile_id = stored;
            profile->loadProjectCycles();
            const RowsRead<bool> marks = profile->read();
            // Each step runs only if the one before succeeded, and read carries the first refusal
            // to the single message below.
            RowsRead<ReadDone> read = marks ? profile->setCycles(base, cycle) : marks.refusal();
            if (read)
                read = profile->computeStatistics();
            // Said once, over the form; the cycles read before stay, the rest are not asked.
            if (!read) {
                sayFormReadRefused(this, QStringLiteral("Марки профиля и их осадки"), read.why());
                break;
            }
            // Drawn like a picked closed line: the way back from the last mark
            // continues the diagram instead of returning to its start.
            if (endsWithClosingCopy(profile->points))
                placeClosingMark(profile->points);
            m_profiles.insert(cycle, profile.release());
            collected << cycle;
        }
        if (!m_profiles.isEmpty()) {
            // The map is ordered by key, so this is the profile with the highest cycle id; any
            // would do, as they all hold the same stored marks. Its last distance serves as the
            // profile length, closing stretch included.
            const DeformationProfileClass* last = m_profiles.last();
            m_ui->ProfVertexCount->setText(QString::number(last->points.size()));
            m_ui->ProfLength->setText(last->points.isEmpty() ? QStringLiteral("0.00")
                                                             : QString::number(last->points.last().dist, 'f', 2));
        }
    }
    // A cycle whose marks could not be read is left out of the table and the drawing.
    m_listedCycles = collected;
    // Has to follow the narrowing of m_listedCycles, because the table code uses the profile of
    // each listed cycle without a null check.
    fillValueTable();
}

void DeformationLinesForm::fillValueTable()
{
    // With nothing collected, the old table and range stay as they are.
    if (m_profiles.isEmpty() || m_listedCycles.isEmpty())
        return;
    // The ticks are saved before the model is cleared. Row 0 holds the distances, so cycles start
    // at row 1. A cycle that leaves the list stays in m_untickedCycles and comes back unticked.
    for (int r = 1; r < m_model->rowCount(); ++r)
        if (const QStandardItem* check = m_model->item(r, 0)) {
            const int cycle = check->data(Qt::UserRole).toInt();
            if (check->checkState() == Qt::Checked)
                m_untickedCycles.remove(cycle);
            else
                m_untickedCycles.insert(cycle);
        }
    m_model->clear();
    QStringList rows{QStringLiteral("Расстояние, м")};
    for (int cycle : m_listedCycles)
        rows << QStringLiteral("Цикл %1").arg(m_projectCycles.value(cycle).value(0));
    // The first listed cycle defines the mark columns. Values of the other cycles are placed by
    // index, which relies on all of them having the same marks in the same order.
    const QVector<DeformationProfilePoint>& first = m_profiles.value(m_listedCycles.first())->points;
    QStringList columns{QStringLiteral("Выводить")};
    for (const DeformationProfilePoint& p : first)
        columns << p.name;
    m_model->setColumnCount(columns.size());
    m_model->setRowCount(rows.size());
    m_model->setHorizontalHeaderLabels(columns);
    m_model->setVerticalHeaderLabels(rows);
    // Enabled only: the cells can't be edited or selected.
    const Qt::ItemFlags valueFlags = Qt::ItemIsEnabled;
    for (int j = 0; j < first.size(); ++j) {
        QStandardItem* item = centredItem(QString::number(first[j].dist, 'f', 2));
        item->setData(first[j].dist, Qt::UserRole);
        item->setFlags(valueFlags);
        m_model->setItem(0, j + 1, item);
    }
    // Starting from the inverted range, the first value sets both ends. With no value both stay
    // infinite, and drawDiagram takes that as nothing to draw.
    minValue = std::numeric_limits<double>::infinity();
    maxValue = -std::numeric_limits<double>::infinity();
    for (int r = 0; r < m_listedCycles.size(); ++r) {
        const int cycle = m_listedCycles[r];
        QStandardItem* check = centredItem(QStringLiteral("Выводить"));
        check->setCheckable(true);
        check->setCheckState(m_untickedCycles.contains(cycle) ? Qt::Unchecked : Qt::Checked);
        check->setData(cycle, Qt::UserRole);
        m_model->setItem(r + 1, 0, check);
        const QVector<DeformationProfilePoint>& points = m_profiles.value(cycle)->points;
        for (int k = 0; k < points.size(); ++k) {
            QStandardItem* item;
            if (points[k].hasValue) {
                // The range covers unticked cycles too, until acceptSelection recomputes it.
                maxValue = std::max(maxValue, points[k].delta);
                minValue = std::min(minValue, points[k].delta);
                item = centredItem(measured::settlementMillimetres(points[k].meas_base, points[k].meas_current, 2));
                // The text is rounded to two decimals, the data keeps the full value in
                // millimetres: a delta of 0.01234 m is stored as 12.34.
                item->setData(points[k].delta * 1000, Qt::UserRole);
            } else {
                item = centredItem(QStringLiteral("--"));
                // Infinity in the data tells a missing value apart from a settlement of zero.
                item->setData(std::numeric_limits<double>::infinity(), Qt::UserRole);
            }
            item->setFlags(valueFlags);
            m_model->setItem(r + 1, k + 1, item);
        }
    }
}

void DeformationLinesForm::recomputeRange()
{
    // Repeats the search over the cycles now listed. If their largest deltas are 0.012 and 0.030
    // and the second is unticked, maxValue drops to 0.012 and the diagram gets lower. The profile
    // is checked for null because table rows can outlast their profiles when a collection brings
    // nothing.
    minValue = std::numeric_limits<double>::infinity();
    maxValue = -std::numeric_limits<double>::infinity();
    for (int cycle : m_listedCycles)
        if (const DeformationProfileClass* profile = m_profiles.value(cycle))
            for (const DeformationProfilePoint& p : profile->points)
                if (p.hasValue) {
                    minValue = std::min(minValue, p.delta);
                    maxValue = std::max(maxValue, p.delta);
                }
}

void DeformationLinesForm::acceptSelection()
{
    // One row or none means the table lists no cycle, and the current list is kept.
    if (m_model->rowCount() > 1) {
        QList<int> chosen;
        for (int r = 1; r < m_model->rowCount(); ++r) {
            QStandardItem* check = m_model->item(r, 0);
            if (check && check->checkState() == Qt::Checked)
                chosen << check->data(Qt::UserRole).toInt();
        }
        // Must be set before recomputeRange, which goes over this list. With nothing ticked it is
        // empty and no diagram is drawn; profiles of unticked cycles stay in m_profiles.
        m_listedCycles = chosen;
        recomputeRange();
    }
    accept();
}

NcGePoint3d DeformationLinesForm::diagramPoint(double station, double value, double yOffset, double factor) const
{
    // Station 50 at 1:500 lies 100 units right of the origin. A value of 0.012 m with factor 1000
    // at 1:100 lies 10 * 0.012 * 1000 = 120 units above it. yOffset is added unscaled, so a gap of
    // 2 units stays the same at each scale.
    const double hs = m_ui->HScaleCombo->currentData().toDouble();
    const double vs = m_ui->VScaleCombo->currentData().toDouble();
    return NcGePoint3d(hs * station + origin.x, vs * value * factor + origin.y + yOffset, 0);
}
