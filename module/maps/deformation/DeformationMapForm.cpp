/*
 * Reads the marks of a position or of a boundary, joins to them their elevations in a base cycle
 * and in a current cycle or prediction, and lets the user choose which displacements go on the
 * map. Most controls end in loadSamples, which fills the sample lists and then both tables. Ticks
 * in the point table come back through onPointUseChanged and refreshUsedMarks, which recompute
 * without reading the database. The map points, the labels, the twin note and the export are taken
 * from the point model, so they follow its ticks or rows. A refused read empties the lists and is
 * kept in m_marksRead, which onOk consults before accepting.
 */
#include "maps/deformation/DeformationMapForm.h"

#include "NrxDbGate.h"
#include "core/CsvText.h"
#include "core/CycleComboStart.h"
#include "core/FormReadRefusal.h"
#include "core/MapDrawing.h"
#include "core/MeasuredValues.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementListProxyFilterModel.h"
#include "maps/CsvExport.h"
#include "maps/deformation/MarkTableModel.h"
#include "projects/ContourClass.h"
#include "projects/Position.h"
#include "ui_DeformationMapForm.h"
#include "core/WholeTexts.h"
#include "contours/PointHash.h"
#include "contours/SurfaceTolerance.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

namespace {

// Registered while the program or module loads, so the type can travel by value in queued signals.
const int registeredSample = qRegisterMetaType<DMSample>("DMSample");

// Stands for a missing elevation or displacement; the code below tests for it with isinf.
const double inf = std::numeric_limits<double>::infinity();

// "Цикл <number> (м)" from a cycle combo's text ("number-start-end-description").
QString cycleHeader(const QComboBox* combo)
{
    // The part before the first hyphen is the number: "12-a-b-c" gives "Цикл 12 (м)".
    return QStringLiteral("Цикл %1 (м)").arg(combo->currentText().section(QLatin1Char('-'), 0, 0));
}

// Leaves the combo as it stands when the id is not found (-1) or belongs to the first entry (0).
void selectAboveFirst(QComboBox* combo, int id)
{
    const int index = combo->findData(id);
    if (index > 0)
        combo->setCurrentIndex(index);
}

} // namespace

// The controls are filled first and their signals connected last, so filling a list cannot start
// loadSamples before the models and proxies it uses exist. With reading deferred, the caller has
// to run loadSamples itself once the boundary is set.
DeformationMapForm::DeformationMapForm(QWidget* parent, MarksOnOpen marks)
    : QDialog(parent), m_ui(new Ui::DeformationMapFormClass)
{
    m_ui->setupUi(this);
    m_ui->tabWidget->setCurrentWidget(m_ui->SourceTab);
    ProjectContext& ctx = projectContext();

    if (ctx.checkConnectionOr(QStringLiteral("Ошибка соединения с базой данных"))) {
        ctx.fillCyclesCombo(m_ui->BaseCyclesCombo, QStringLiteral("-"));
        ctx.fillCyclesCombo(m_ui->CurrentCycleCombo, QStringLiteral("-"));
        selectStartingCycles(m_ui->BaseCyclesCombo, m_ui->CurrentCycleCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
    }
    if (ctx.checkConnectionOr(QStringLiteral("Ошибка соединения с базой данных"))) {
        ctx.fillPredictionsCombo(m_ui->PredictionsList, QStringLiteral(" "));
        selectAboveFirst(m_ui->PredictionsList, m_predictionId);
        if (ctx.Predictions.isEmpty())
            m_ui->UsePredictionCheck->setEnabled(false);
    }
    if (ctx.checkConnectionAndPosition()) {
        // The position's row and its contours: its marks are read below, with their elevations.
        Position position;
        position.position_id = ctx.currentPositionId();
        const RowsRead<bool> found = position.read();
        // Contours are read only for a position that was found. A position without a row counts as
        // a completed read, so it leaves the list as it was and raises no message.
        const RowsRead<ReadDone> contoursRead = found && *found ? position.readContours() : RowsRead<ReadDone>(ReadDone{});
        if (!found || !contoursRead) {
            sayFormReadRefused(this, QStringLiteral("Данные позиции"), !found ? found.why() : contoursRead.why());
        } else if (*found) {
            m_ui->Position->setText(position.name);
            qDeleteAll(m_positionContours);
            m_positionContours.clear();
            m_ui->PositionContourList->clear();
            // Each listed contour was read with its outline: a copy, not a second read.
            for (const ContourClass* listed : position.contours) {
                // The form owns these copies and frees them in its destructor, since the position
                // they come from ends with this block.
                auto* contour = new ContourClass(*listed);
                m_positionContours.insert(contour->contour_id, contour);
                m_ui->PositionContourList->addItem(listed->name, listed->contour_id);
            }
        }
    }
    // An empty combo, as after a failed connection, falls back to the project's cycle. loadSamples
    // takes both ids from the combos again.
    m_baseCycleId = m_ui->BaseCyclesCombo->count() > 0 ? m_ui->BaseCyclesCombo->currentData().toInt() : ctx.BaseCycleID;
    m_currentCycleId =
        m_ui->CurrentCycleCombo->count() > 0 ? m_ui->CurrentCycleCombo->currentData().toInt() : ctx.CurrentCycleID;

    setWindowTitle(QStringLiteral("Построение карты деформаций"));
    resetBoundaryControls(this);

    // Each view shows a proxy that sorts its model, so a row number in the view is not a row
    // number in the model. The loops over marks in this class use model rows.
    m_measModel = new MarkTableModel(MarkTableModel::Measurements, this);
    m_pointModel = new MarkTableModel(MarkTableModel::Points, this);
    m_measProxy = new ElementListProxyFilterModel(this);
    m_pointProxy = new ElementListProxyFilterModel(this);
    m_measProxy->setSourceModel(m_measModel);
    m_pointProxy->setSourceModel(m_pointModel);
    m_ui->MeasData->setModel(m_measProxy);
    m_ui->PointData->setModel(m_pointProxy);
    keepHeaderTitlesWhole(m_ui->MeasData->horizontalHeader());
    keepHeaderTitlesWhole(m_ui->PointData->horizontalHeader());
    // Marks in name order until the user sorts otherwise.
    m_ui->MeasData->setSortingEnabled(true);
    m_ui->PointData->setSortingEnabled(true);
    m_ui->MeasData->sortByColumn(0, Qt::AscendingOrder);
    m_ui->PointData->sortByColumn(0, Qt::AscendingOrder);

    // The chosen states become part of the query, so a change of the filter needs a new read and
    // not just a refill of the tables.
    m_stateFilter.start(this, m_ui->StateFilterBtn, [this] {
        updateSelectedStates();
        loadSamples();
    });
    updateSelectedStates();
    if (marks == MarksOnOpen::Read)
        loadSamples();

    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Both radio buttons share this handler. It hangs on clicked, which setChecked does not emit,
    // so setting a button from code does not start a read.
    auto sourceChanged = [this] {
        m_byPosition = m_ui->ByPosition->isChecked();
        loadSamples();
    };
    connect(m_ui->ByDataBase, &QRadioButton::clicked, this, sourceChanged);
    connect(m_ui->ByPosition, &QRadioButton::clicked, this, sourceChanged);
    // This signal also fires when code changes the index, so whoever sets a combo without wanting
    // a read has to block it.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_ui->BaseCyclesCombo, changed, this, &DeformationMapForm::loadSamples);
    connect(m_ui->CurrentCycleCombo, changed, this, &DeformationMapForm::loadSamples);
    connect(m_ui->PredictionsList, changed, this, &DeformationMapForm::loadSamples);
    connect(m_ui->PositionContourList, changed, this, &DeformationMapForm::onContourChanged);
    connect(m_ui->UsePredictionCheck, &QCheckBox::clicked, this, &DeformationMapForm::onPredictionToggled);
    connect(m_ui->CopyClipBTN, &QPushButton::clicked, this, &DeformationMapForm::copyToClipboard);
    connect(m_ui->ExportCSVBTN, &QPushButton::clicked, this, &DeformationMapForm::exportCsv);
    connect(m_ui->OkBtn, &QPushButton::clicked, this, &DeformationMapForm::onOk);
    connect(m_pointModel, &MarkTableModel::useChanged, this, &DeformationMapForm::onPointUseChanged);
}

// The models and proxies are children of the dialog and go with it; the contour copies and the ui
// object have no such parent.
DeformationMapForm::~DeformationMapForm()
{
    qDeleteAll(m_positionContours);
    delete m_ui;
}

QString DeformationMapForm::stateCondition() const
{
    return m_stateFilter.condition();
}

// Shows "Все" when as many states are chosen as the project knows, otherwise the chosen names
// joined by commas. With nothing chosen the label is empty.
void DeformationMapForm::updateSelectedStates()
{
    const QMap<QString, QString>& all = projectContext().stateNotes();
    const QMap<QString, QString>& chosen = m_stateFilter.states();
    if (!chosen.isEmpty() && chosen.size() == all.size()) {
        m_ui->SelectedStatesLb->setText(QStringLiteral("Все"));
        return;
    }
    m_ui->SelectedStatesLb->setText(QStringList(chosen.values()).join(QStringLiteral(", ")));
}

// Gives the elevations by mark id. A mark without a row is absent from the result and a NULL is
// stored as infinity; callers look ids up with infinity as the default, so both cases look the
// same to them.
RowsRead<QHash<int, double>> DeformationMapForm::elevations(const QString& table, const QString& key, int keyId,
                                                           const QVector<int>& ids) const
{
    // One statement for all marks; a mark keeps the first row the server returns for it, NULL as missing.
    // The ids are joined as a set: "element_id = any(…)" over 100,000 ids has the planner weigh each
    // id in turn, which took longer than reading the rows.
    PGconn* conn = projectContext().connection();
    // Table and column names cannot be statement parameters and are put into the text, while the
    // ids travel as one array parameter. For cycle 7 the text ends in "where cycle_id = 7".
    const sql::Result r = sql::execParams(
        conn,
        QStringLiteral("select element_id, meas from %1 join unnest($1::integer[]) as wanted (element_id) using (element_id)"
                       " where %2 = %3")
            .arg(table, key)
            .arg(keyId),
        {sql::integerArray(ids)});
    if (!r.tuplesOk())
        return RowsRead<QHash<int, double>>::refusedBy(conn, r);
    QHash<int, double> values;
    values.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0, -1);
        if (!values.contains(id))
            values.insert(id, r.isNull(i, 1) ? inf : r.toDouble(i, 1));
    }
    return values;
}

// Rereads all that the tables show, in a fixed order: marks, marks left out by the state filter,
// elevations, then the displacements worked out from them. Marks the user unticked stay unticked
// across a reload, because m_untickedByUser is kept by mark id and not cleared here.
void DeformationMapForm::loadSamples()
{
    const ProjectContext& ctx = projectContext();
    m_baseCycleId = m_ui->BaseCyclesCombo->currentData().toInt();
    const QString baseHeader = cycleHeader(m_ui->BaseCyclesCombo);
    m_currentCycleId = m_ui->CurrentCycleCombo->currentData().toInt();
    const QString currentHeader = cycleHeader(m_ui->CurrentCycleCombo);
    m_predictionId = m_ui->PredictionsList->currentData().toInt();
    const QString predictionHeader =
        ctx.Predictions.contains(m_predictionId)
            ? QStringLiteral("Прогноз \n %1").arg(ctx.Predictions.value(m_predictionId).value(0))
            : QStringLiteral("Прогноз");

    // Both forms end inside a where clause, so the state condition, which begins with "and", can
    // be appended to either. In both cases marksInside then tests the rows against the boundary.
    QString statement =
        m_byPosition
            ? QStringLiteral("select element_id,element_name,x,y,z,h from dm_elements where position_id = %1")
                  .arg(ctx.currentPositionId())
            : QStringLiteral("select element_id,element_name,x,y,z,h from dm_elements where ") + m_boundary.boxCondition();
    // Cleared before the read so that a refusal cannot leave old marks behind, and because
    // marksInside appends to m_outside instead of replacing it.
    m_leftOutNames.clear();
    m_outside.clear();
    m_samples.clear();
    // The first read refused is kept: what was read before it is dropped, nothing is read after it.
    RowsRead<ReadDone> marksRead = ReadDone{};
    // Answers for the whole chain of reads: true once any of them was refused, even if the one
    // passed in succeeded.
    const auto refused = [&marksRead](const auto& read) {
        if (!read && marksRead)
            marksRead = read.refusal();
        return !marksRead;
    };
    const QString condition = stateCondition();
    PGconn* conn = ctx.connection();
    const sql::Result r = sql::exec(conn, statement + condition);
    if (!refused(rowsReadOf(conn, r)))
        m_samples = marksInside(r, &m_outside);

    // The elevations of the base cycle and of the current cycle or the prediction.
    auto baseAndCurrent = [this, &refused, &marksRead](const QList<DMSample>& marks) {
        QVector<int> ids;
        for (const DMSample& s : marks)
            ids << s.element_id;
        // Both stay empty after a refusal, so every mark looks unmeasured and the caller needs no
        // branch of its own.
        QHash<int, double> base, current;
        if (!marksRead)
            return std::make_pair(base, current);
        RowsRead<QHash<int, double>> baseRead =
            elevations(QStringLiteral("dm_meas"), QStringLiteral("cycle_id"), m_baseCycleId, ids);
        if (refused(baseRead))
            return std::make_pair(base, current);
        RowsRead<QHash<int, double>> currentRead =
            m_usePrediction
                ? elevations(QStringLiteral("dm_predictions_data"), QStringLiteral("prediction_id"), m_predictionId, ids)
                : elevations(QStringLiteral("dm_meas"), QStringLiteral("cycle_id"), m_currentCycleId, ids);
        if (refused(currentRead))
            return std::make_pair(base, current);
        return std::make_pair(std::move(*baseRead), std::move(*currentRead));
    };
    QList<DMSample> leftOut;
    // An empty condition leaves no mark out, so the second query is skipped.
    if (!condition.isEmpty() && marksRead) {
        RowsRead<QList<DMSample>> outside = marksOutsideFilter(statement, condition);
        if (!refused(outside))
            leftOut = std::move(*outside);
    }
    const auto [base, current] = baseAndCurrent(m_samples);
    if (!marksRead)
        leftOut.clear();
    m_usedIds.clear();
    for (DMSample& s : m_samples) {
        // A displacement needs both elevations: 102.350 m in the base cycle and 102.338 m in the
        // current one give -12 mm, so settlement is negative. If either is missing, the value is
        // infinite and the mark is not valid.
        s.meas_base = base.value(s.element_id, inf);
        s.meas_current = current.value(s.element_id, inf);
        s.valid = !std::isinf(s.meas_base) && !std::isinf(s.meas_current);
        s.value = s.valid ? (s.meas_current - s.meas_base) * 1000 : inf;
        if (s.valid && !m_untickedByUser.contains(s.element_id))
            m_usedIds.append(s.element_id);
    }

    // Only marks that would have shown a displacement are worth a word: the others stay off the map anyway.
    if (!leftOut.isEmpty()) {
        const auto [outBase, outCurrent] = baseAndCurrent(leftOut);
        for (const DMSample& s : leftOut)
            if (!std::isinf(outBase.value(s.element_id, inf)) && !std::isinf(outCurrent.value(s.element_id, inf)))
                m_leftOutNames << s.name;
    }
    // All or nothing: if the base elevations were read but the current ones refused, the marks
    // already listed are dropped too, and the tables are filled empty.
    if (!marksRead) {
        m_samples.clear();
        m_usedIds.clear();
        m_outside.clear();
        m_leftOutNames.clear();
    }

    // Refilled while detached from its sorting proxy, which then sorts once instead of per row.
    m_measProxy->setSourceModel(nullptr);
    m_measModel->setMarks({QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"), baseHeader,
                           m_usePrediction ? predictionHeader : currentHeader, QStringLiteral("Перемещение(мм)")},
                          QVector<DMSample>(m_samples.begin(), m_samples.end()));
    m_measProxy->setSourceModel(m_measModel);
    m_degenerateIds = findDegeneratePoints(m_samples);
    fillPointData();
    // Kept for later as well: onOk and the CSV export both consult this result.
    m_marksRead.keep(this, marksRead);
}

RowsRead<QList<DMSample>> DeformationMapForm::marksOutsideFilter(const QString& statement, const QString& condition) const
{
    // The condition is " and (…) "; a mark whose state is NULL fails it as it fails the marks query.
    PGconn* conn = projectContext().connection();
    // With a condition " and (c)" this reads "not coalesce(true and (c), false)". The leading true
    // gives the condition's "and" a left operand, and coalesce turns NULL into false, so a mark
    // with no state is found here. The ordering fixes which names stateFilterNote shows first.
    const sql::Result r = sql::exec(conn, statement + QStringLiteral(" and not coalesce(true") + condition +
                                              QStringLiteral(", false) order by element_name, element_id"));
    if (!r.tuplesOk())
        return RowsRead<QList<DMSample>>::refusedBy(conn, r);
    return marksInside(r);
}

// Turns rows into samples holding id, name and plan position; loadSamples adds the elevations.
// Marks the boundary turns away are appended to outside when the caller passes it, which the state
// filter's query does not, so those marks are not reported twice.
QList<DMSample> DeformationMapForm::marksInside(const sql::Result& r, QVector<OutlineMarkSelection::Outside>* outside) const
{
    QList<DMSample> marks;
    OutlineMarkSelection inside(m_boundary);
    for (int i = 0; i < r.rows(); ++i) {
        DMSample s;
        s.element_id = r.toInt(i, 0, -1);
        s.name = r.text(i, 1);
        s.x = r.toDouble(i, 2);
        s.y = r.toDouble(i, 3);
        if (!inside.take(s.name, s.x, s.y))
            continue;
        marks.append(s);
    }
    if (outside)
        *outside += inside.outside();
    return marks;
}

QString DeformationMapForm::twinMarksNote() const
{
    // The marks as the map takes them (mapPoints): the surface keeps the first of the points at one
    // place of the plan, within its tolerance.
    QList<const DMSample*> used;
    for (int r = 0; r < m_pointModel->rowCount(); ++r)
        if (m_pointModel->isUsed(r) && !std::isinf(m_pointModel->mark(r).value))
            used << &m_pointModel->mark(r);
    // Indices are sorted instead of the marks themselves, because the position in the list still
    // has to tell which mark comes first. Equal x falls back on that position, which makes the
    // order unambiguous.
    QVector<int> byX(used.size());
    for (int i = 0; i < used.size(); ++i)
        byX[i] = i;
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return used[a]->x < used[b]->x || (used[a]->x == used[b]->x && a < b); });
    // Each mark meets the marks after it in that order that lie within the tolerance, found among
    // those of the nine cells around it (marks in a column share their x: a scan along x would meet
    // the whole column).
    QVector<int> rank(used.size());
    PointHash cells(kSurfaceTolerance);
    cells.reserve(std::size_t(byX.size()));
    for (int i = 0; i < byX.size(); ++i) {
        rank[byX[i]] = i;
        cells.add(NcGePoint3d(used[byX[i]]->x, used[byX[i]]->y, 0), byX[i]);
    }
    QHash<int, QVector<int>> twins;   // the first mark of each place, and the others there
    QSet<int> taken;
    for (int i = 0; i < byX.size(); ++i) {
        const int a = byX[i];
        if (taken.contains(a))
            continue;
        cells.anyNear(NcGePoint3d(used[a]->x, used[a]->y, 0), [&](int b) {
            // A rank above i leaves out the mark itself and the pairs already met from the other
            // side. The x difference needs no absolute value, since a later rank means an x that
            // is not smaller.
            if (rank[b] > i && used[b]->x - used[a]->x < kSurfaceTolerance && !taken.contains(b) &&
                std::fabs(used[b]->y - used[a]->y) < kSurfaceTolerance) {
                const int first = std::min(a, b), other = std::max(a, b);
                twins[first] << other;
                taken << other;
            }
            return false;
        });
    }
    // Hash keys come in no useful order; sorting them gives the lines in the order of the marks.
    QList<int> firsts = twins.keys();
    std::sort(firsts.begin(), firsts.end());
    QStringList lines;
    auto named = [&](int k) {
        return QStringLiteral("%1 (%2 мм)").arg(used[k]->name, measured::settlementMillimetres(used[k]->meas_base, used[k]->meas_current, 2));
    };
    for (int first : firsts) {
        QStringList names{named(first)};
        QVector<int> others = twins.value(first);
        std::sort(others.begin(), others.end());
        for (int k : others)
            names << named(k);
        // The last name is split off to follow "и": three marks read "A, B и C". An entry in twins
        // has at least one other mark, so the joined part is never empty.
        const QString last = names.takeLast();
        lines << QStringLiteral("Марки в одной точке плана: %1 и %2 — на карте значение %3")
                     .arg(names.join(QStringLiteral(", ")), last, used[first]->name);
    }
    return lines.join(QLatin1Char('\n'));
}

QString DeformationMapForm::stateFilterNote() const
{
    const int n = m_leftOutNames.size();
    if (n == 0)
        return QString();
    // Russian takes the singular for numbers ending in 1 except those ending in 11: 1 and 21 are
    // singular, 11 and 111 plural.
    const bool one = n % 10 == 1 && n % 100 != 11;
    // Seven marks left out give five names and an ellipsis; five give five names and none.
    const int shown = 5;
    QStringList names = m_leftOutNames.mid(0, shown);
    if (n > shown)
        names << QStringLiteral("…");
    return QStringLiteral("Карта построена без %1 %2 фильтр состояний (%3): %4")
        .arg(n)
        .arg(one ? QStringLiteral("марки, не прошедшей") : QStringLiteral("марок, не прошедших"))
        .arg(QStringList(m_stateFilter.states().values()).join(QStringLiteral(", ")))
        .arg(names.join(QStringLiteral(", ")));
}

// The result holds ids in pairs, and a mark belongs to at most one pair. Of three marks in one
// place the first two are marked and the third is not; once one of the pair is unticked,
// refreshUsedMarks searches again and pairs the remaining one with the third.
QList<int> DeformationMapForm::findDegeneratePoints(const QList<DMSample>& samples) const
{
    // In list order, each unmarked mark is paired with the first later unmarked mark closer than
    // the distance; cells of that size keep the search to neighbouring cells.
    QList<int> marked;
    if (samples.size() < 2)
        return marked;
    PointHash cells(m_degenerateDistance);
    cells.reserve(std::size_t(samples.size()));
    for (int i = 0; i < samples.size(); ++i)
        cells.add(NcGePoint3d(samples[i].x, samples[i].y, 0), i);
    std::unordered_set<int> markedIds;
    for (int i = 0; i < samples.size(); ++i) {
        if (markedIds.count(samples[i].element_id))
            continue;
        int partner = -1;
        cells.anyNear(NcGePoint3d(samples[i].x, samples[i].y, 0), [&](int j) {
            // The cells need not yield marks in list order, so the smallest later index is sought
            // among all candidates. Answering false keeps the search going past the first hit.
            if (j > i && (partner == -1 || j < partner) && !markedIds.count(samples[j].element_id) &&
                std::hypot(samples[j].x - samples[i].x, samples[j].y - samples[i].y) < m_degenerateDistance)
                partner = j;
            return false;
        });
        if (partner == -1)
            continue;
        markedIds.insert(samples[i].element_id);
        markedIds.insert(samples[partner].element_id);
        marked << samples[i].element_id << samples[partner].element_id;
    }
    return marked;
}

// Rebuilds the point table from m_samples, m_usedIds and m_degenerateIds, which have to be up to
// date before the call. The marks and the two flag lists run in parallel, so a mark skipped for
// want of a displacement is skipped in all three.
void DeformationMapForm::fillPointData()
{
    m_pointProxy->setSourceModel(nullptr);
    const QSet<int> used(m_usedIds.begin(), m_usedIds.end());
    const QSet<int> degenerate(m_degenerateIds.begin(), m_degenerateIds.end());
    QVector<DMSample> marks;
    QVector<bool> usedFlags, degenerateFlags;
    marks.reserve(m_samples.size());
    usedFlags.reserve(m_samples.size());
    degenerateFlags.reserve(m_samples.size());
    for (const DMSample& s : m_samples) {
        if (!s.valid)
            continue;
        marks << s;
        usedFlags << used.contains(s.element_id);
        degenerateFlags << degenerate.contains(s.element_id);
    }
    m_pointModel->setMarks({QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Абс.отметка"),
                            QStringLiteral("Перемещение(мм)"), QStringLiteral("Использовать")},
                           std::move(marks), std::move(usedFlags), std::move(degenerateFlags));
    m_pointProxy->setSourceModel(m_pointModel);
    // The sixth column, the tick for use, is left at the width it has.
    const int widths[] = {60, 80, 80, 80, 80};
    for (int c = 0; c < 5; ++c)
        m_ui->PointData->setColumnWidth(c, widths[c]);
}

void DeformationMapForm::onPointUseChanged()
{
    // The refill replaces the very row being reported: it runs once the report is done.
    if (m_refillQueued)
        return;
    // Several ticks before the event loop runs again lead to one refill. With the dialog as its
    // context, the timer call is dropped if the dialog is gone by then.
    m_refillQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refillQueued = false;
        refreshUsedMarks();
    });
}

// Takes the ticks from the model as the truth and rebuilds m_usedIds from them. An unticked id is
// remembered for later reloads, and ticking it again forgets it.
void DeformationMapForm::refreshUsedMarks()
{
    m_usedIds.clear();
    QList<DMSample> used;
    for (int r = 0; r < m_pointModel->rowCount(); ++r) {
        const DMSample& s = m_pointModel->mark(r);
        if (!m_pointModel->isUsed(r)) {
            m_untickedByUser.insert(s.element_id);
            continue;
        }
        m_untickedByUser.remove(s.element_id);
        used << s;
        m_usedIds << s.element_id;
    }
    // Searched among the used marks, so unticking one of a close pair clears the warning for the
    // other. The refill resets the model and so has to wait until the loop is done with its
    // references.
    m_degenerateIds = findDegeneratePoints(used);
    fillPointData();
}

// Changes the boundary but not the marks: the caller has to run loadSamples afterwards, as
// onContourChanged does.
void DeformationMapForm::setBoundary(const NcDbPolyline* polyline)
{
    takeMapBoundary(this, polyline, &m_boundary);
}

// A contour that yields no polyline leaves the earlier boundary in force; the marks are reread in
// either case.
void DeformationMapForm::onContourChanged()
{
    if (ContourClass* contour = m_positionContours.value(m_ui->PositionContourList->currentData().toInt())) {
        std::unique_ptr<NcDbPolyline> polyline(contour->createPolyline());
        if (polyline)
            setBoundary(polyline.get());
    }
    loadSamples();
}

// The prediction replaces the current cycle, so just one of the two lists is enabled at a time.
// The flag is set before loadSamples, which picks the table to read by it.
void DeformationMapForm::onPredictionToggled()
{
    m_usePrediction = m_ui->UsePredictionCheck->isChecked();
    m_ui->PredictionsList->setEnabled(m_usePrediction);
    m_ui->CurrentCycleCombo->setEnabled(!m_usePrediction);
    if (!m_usePrediction)
        m_currentCycleId = m_ui->CurrentCycleCombo->currentData().toInt();
    loadSamples();
}

void DeformationMapForm::onOk()
{
    // No map of marks that were not read: the form stays, saying why, until closed or read anew.
    if (m_marksRead.refusedSaying(this))
        return;
    if (!m_degenerateIds.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"),
                        QStringLiteral("Набор данных содержит вырожденные точки, их использование может привести к "
                                       "непредсказуемым результатам.\nОтключите выделенные точки для корректной "
                                       "работы.\n<Игнорировать> Продолжить выполнение.\n<Возврат> Отключить точки. "
                                       "\n<Закрыть> Закрыть окно."),
                        QMessageBox::Ignore | QMessageBox::Discard | QMessageBox::Cancel, this);
        // The standard buttons carry other captions here: Discard means going back to the form to
        // untick marks, not discarding anything. The checks below compare the buttons, so the
        // captions can change freely.
        box.button(QMessageBox::Ignore)->setText(QStringLiteral("Игнорировать"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Возврат"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Закрыть"));
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        if (clicked == box.button(QMessageBox::Discard))
            return;
        // Cancel, which the Escape key also triggers, closes the form without a map; going back
        // has already returned above and left it open.
        if (clicked != box.button(QMessageBox::Ignore)) {
            reject();
            return;
        }
    }
    // The first entry of the layer list means no boundary. The flag is dropped before accepting,
    // because the command looks at the boundary after the dialog closes.
    if (m_ui->BoundLayer->currentIndex() == 0)
        m_boundary.loaded = false;
    accept();
}

// Writes the displayed text of every row, ticked or not, in the model's order and not in the order
// the view is sorted by. No header line is written.
QString DeformationMapForm::exportText(const QString& separator) const
{
    QString text;
    for (int r = 0; r < m_pointModel->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_pointModel->columnCount(); ++c)
            cells << m_pointModel->index(r, c).data().toString();
        text += csvtext::line(cells, separator) + QLatin1Char('\n');
    }
    return text;
}

void DeformationMapForm::copyToClipboard()
{
    QApplication::clipboard()->setText(exportText(QStringLiteral("\t")));
}

void DeformationMapForm::exportCsv()
{
    exportCsvFile(this, m_marksRead, [this] { return exportText(QStringLiteral(";")); });
}

NcGePoint3dArray DeformationMapForm::mapPoints() const
{
    return usedPoints(nullptr, nullptr);
}

// The lists are emptied first, so that entry i of either one belongs to point i of the result.
NcGePoint3dArray DeformationMapForm::labelPoints(QStringList& elevations, QStringList& displacements) const
{
    elevations.clear();
    displacements.clear();
    return usedPoints(&elevations, &displacements);
}

// The shared source of map points and labels, which keeps the two in step. Each point returned
// adds one text to each list asked for; a null list is skipped. The z is the displacement in
// millimetres, and an infinite one is kept out because a surface cannot be built through it.
NcGePoint3dArray DeformationMapForm::usedPoints(QStringList* elevations, QStringList* displacements) const
{
    NcGePoint3dArray points;
    for (int r = 0; r < m_pointModel->rowCount(); ++r) {
        if (!m_pointModel->isUsed(r))
            continue;
        const DMSample& s = m_pointModel->mark(r);
        if (std::isinf(s.value))
            continue;
        points.append(NcGePoint3d(s.x, s.y, s.value));
        // The elevation shown is that of the base cycle, with 4 decimals; the displacement gets 2.
        if (elevations)
            *elevations << decimal::entered(s.meas_base, 4);
        if (displacements)
            *displacements << measured::settlementMillimetres(s.meas_base, s.meas_current, 2);
    }
    return points;
}

QString DeformationMapForm::boundaryLayerName() const
{
    return m_ui->BoundLayer->currentIndex() >= 0 ? m_ui->BoundLayer->currentText() : QString();
}

bool DeformationMapForm::textOutput() const
{
    return m_ui->TextOutCheck->isChecked();
}
