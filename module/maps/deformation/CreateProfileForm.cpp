/*
 * Dialog that gathers the database elements lying along a picked polyline into a profile, lists
 * them and stores the profile on OK. setKind decides which of two profile objects exists, and the
 * collectors, table, proposed name and save all work on that one. It has to run before
 * setProfileLine, because collecting without a profile object does nothing. A new line or a
 * changed corridor leads to recollect, which reads the candidates, refills the table and proposes
 * a name. The outcome of the last read is kept, and save refuses to store anything after a refused
 * one.
 */
#include "maps/deformation/CreateProfileForm.h"

#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "projects/DeformationProfile.h"
#include "projects/ProfileCandidates.h"
#include "projects/TermalProfile.h"
#include "ui_CreateProfileForm.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

#include <algorithm>

namespace {

void fillScaleCombo(QComboBox* combo, const QList<QPair<QString, double>>& items, int selected)
{
    // The value kept with each entry is 1000 divided by the scale's denominator, so 1:500 gives 2
    // and 1:10000 gives 0.1; for the picket step it is the step itself in metres.
    for (const auto& item : items)
        combo->addItem(item.first, item.second);
    combo->setCurrentIndex(selected);
}

void selectByData(QComboBox* combo, double value)
{
    // The comparison is exact, so a value matching no entry falls back to the first one, which
    // differs from the defaults the constructor selects.
    int index = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toDouble() == value) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index);
}

// The profile takes the position and the candidates of the statement that lie in the corridor;
// a read refused leaves it none.
template <class Profile, class Fill, class Sort>
RowsRead<ReadDone> collectCandidates(Profile& profile, const QString& statement, int positionId,
                                     const ProfileLine& line, double corridor, Fill fill, Sort sorted)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, statement);
    profile.points.clear();
    RowsRead<ReadDone> read = rowsReadOf(conn, r);
    if (!read)
        return read;
    // Set only after a successful read, together with the points that belong to it.
    profile.position_id = positionId;
    collectProfileCandidates(r, line, corridor, profile.points, fill, sorted);
    return read;
}

} // namespace

CreateProfileForm::CreateProfileForm(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::CreateProfileFormClass)
{
    m_ui->setupUi(this);
    // The position is taken once here; changing the current position later doesn't affect an open
    // dialog.
    m_positionId = projectContext().currentPositionId();
    m_ui->Position->setText(projectContext().PositionName);
    // Hidden until updateLineInfo finds the temperature kind, the only one with scales, picket
    // step and origin to set.
    m_ui->BuildSettings->hide();
    m_model = new QStandardItemModel(this);
    m_ui->ElementsTable->setModel(m_model);
    m_ui->ElementsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fillScaleCombo(m_ui->HSCaleCombo, {{"1:500", 2}, {"1:1000", 1}, {"1:2000", 0.5}, {"1:5000", 0.2}, {"1:10000", 0.1}}, 1);
    fillScaleCombo(m_ui->VScaleCombo, {{"1:50", 20}, {"1:100", 10}, {"1:200", 5}, {"1:500", 2}, {"1:1000", 1}}, 1);
    fillScaleCombo(m_ui->PicketStepCombo, {{"100 м.", 100}, {"200 м.", 200}, {"500 м.", 500}, {"1000 м.", 1000}}, 3);

    // The choice writes into m_corridor and m_wholeDatabase through these pointers;
    // candidateStatement and the collectors read them on the next recollect.
    connectCorridorChoice(this, {m_ui->MatchPreciss, m_ui->MatcTolerance, m_ui->Tolerance, m_ui->SelectByPosition, m_ui->SelectByDataBase},
                          0.000001, &m_corridor, &m_wholeDatabase, [this] { recollect(); });
    connect(m_ui->OkBtn, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(m_ui->CancelBTN, &QPushButton::clicked, this, &QDialog::reject);
}

CreateProfileForm::~CreateProfileForm()
{
    delete m_ui;
}

void CreateProfileForm::setKind(int kind)
{
    // The kind is recorded even without a position, so the form can still show the matching
    // settings while chosenProfile stays null.
    m_kind = kind;
    // Without a current position no profile is made: nothing is collected or saved.
    if (m_positionId == -1)
        return;
    // Both are dropped first, so at most one profile exists, and with it go the points collected
    // before. Any kind other than 0 or 1 leaves none, and save then returns false.
    m_deformation.reset();
    m_termal.reset();
    if (kind == 0)
        m_deformation = std::make_unique<DeformationProfileClass>();
    else if (kind == 1)
        m_termal = std::make_unique<TermalProfileClass>();
}

bool CreateProfileForm::setProfileLine(const NcDbPolyline* picked)
{
    if (!picked)
        return false;
    // The line must be taken over before the next two calls, since the length display and the
    // search box are both computed from m_line.
    m_line.setFrom(*picked);
    updateLineInfo();
    recollect();
    return true;
}

void CreateProfileForm::setInsertionPoint(const NcGePoint3d& point)
{
    m_insertionPoint = point;
    // With no profile yet the point isn't lost: save copies m_insertionPoint into the origin
    // again.
    if (m_termal)
        m_termal->origin = point;
    updateLineInfo();
}

void CreateProfileForm::recollect()
{
    if (m_kind == 0)
        collectMarks();
    else if (m_kind == 1)
        collectWells();
    // Comes after collecting because the name is built from the collected elements.
    proposeName();
}

QString CreateProfileForm::candidateStatement(const char* table) const
{
    // Only %1 is filled here, with a table name the callers give as a literal; %2 to %5 stay in
    // the text for candidatesInBox to fill with the search box.
    return candidatesInBox(QStringLiteral("select element_name, element_id, x, y, z, h from %1 where(x between %2 and %3) "
                                          "and (y between %4 and %5) ")
                               .arg(QLatin1String(table)),
                           m_line.searchBox(m_corridor), m_wholeDatabase, m_positionId);
}

void CreateProfileForm::collectMarks()
{
    // The method is public and can be called while the other kind, or none, is chosen.
    if (!m_deformation)
        return;
    const RowsRead<ReadDone> read =
        collectCandidates(*m_deformation, candidateStatement("dm_elements"), m_positionId, m_line, m_corridor,
                          [](DeformationProfilePoint& p, int) { p.hasValue = true; }, sortMarksByParam);
    // Refilled after a refused read too: the points are empty by then, so the table doesn't go on
    // showing elements of an earlier line.
    fillTable();
    m_candidatesRead.keep(this, read);
}

void CreateProfileForm::collectWells()
{
    if (!m_termal)
        return;
    const RowsRead<ReadDone> read = collectCandidates(
        *m_termal, candidateStatement("ts_elements"), m_positionId, m_line, m_corridor,
        [](TermalProfilePoint& p, int) { p.valid = true; },
        [](QVector<TermalProfilePoint>& points) {
            // Orders the wells by their distance along the line; wells at an equal distance may
            // come out in either order.
            std::sort(points.begin(), points.end(),
                      [](const TermalProfilePoint& a, const TermalProfilePoint& b) { return a.dist < b.dist; });
        });
    fillTable();
    m_candidatesRead.keep(this, read);
}

void CreateProfileForm::fillTable()
{
    // Clearing the model removes the header labels as well, so they are set again each time.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    auto addRow = [this](const QString& name, int id, double x, double y, double z) {
        QList<QStandardItem*> row{new QStandardItem(name), new QStandardItem(QString::number(x, 'f', 2)),
                                  new QStandardItem(QString::number(y, 'f', 2)), new QStandardItem(QString::number(z, 'f', 2))};
        for (QStandardItem* item : row) {
            // Each cell carries the element id, so it can be had from whichever column is at hand.
            // The model owns the items once the row is appended.
            item->setData(id, Qt::UserRole);
            item->setEditable(false);
        }
        m_model->appendRow(row);
    };
    if (m_kind == 0 && m_deformation)
        for (const DeformationProfilePoint& p : m_deformation->points)
            addRow(p.name, p.element_id, p.x, p.y, p.z);
    if (m_kind == 1 && m_termal)
        for (const TermalProfilePoint& p : m_termal->points)
            addRow(p.name, p.element_id, p.x, p.y, p.z);
}

StoredProfileRecord* CreateProfileForm::chosenProfile() const
{
    // The pointer is borrowed from the form and is no longer valid after the next setKind.
    if (m_kind == 0)
        return m_deformation.get();
    if (m_kind == 1)
        return m_termal.get();
    return nullptr;
}

void CreateProfileForm::proposeName()
{
    // Only an empty field is filled, so neither a typed name nor an earlier proposal is replaced.
    // Elements A and B give "Профиль A B".
    if (!m_ui->ProfileName->text().isEmpty())
        return;
    const StoredProfileRecord* profile = chosenProfile();
    const QStringList names = profile ? profile->elementNames() : QStringList();
    m_ui->ProfileName->setText(QStringLiteral("Профиль %1").arg(names.join(QLatin1Char(' '))));
}

void CreateProfileForm::updateLineInfo()
{
    m_ui->ProfVertexCount->setText(QString::number(m_line.vertexCount()));
    m_ui->ProfLength->setText(QString::number(m_line.length(), 'f', 2));
    if (m_kind != 1)
        return;
    m_ui->BuildSettings->show();
    m_ui->XCoord->setText(QString::number(m_insertionPoint.x, 'f', 4));
    m_ui->YCoord->setText(QString::number(m_insertionPoint.y, 'f', 4));
    // The combos are set from the profile, which takes their values only in save. A later call for
    // a new line or point therefore puts unsaved choices back to the profile's own scales.
    if (m_termal) {
        selectByData(m_ui->HSCaleCombo, m_termal->hscale);
        selectByData(m_ui->VScaleCombo, m_termal->vscale);
        selectByData(m_ui->PicketStepCombo, m_termal->pkstep);
    }
}

bool CreateProfileForm::save()
{
    // Null when there is no current position or the kind is neither 0 nor 1.
    StoredProfileRecord* profile = chosenProfile();
    if (!profile)
        return false;
    // A profile of the elements a refused read left out is no profile of the line.
    if (m_candidatesRead.refusedSaying(this))
        return false;
    profile->name = m_ui->ProfileName->text();
    // m_termal can't be null here: for kind 1 it is the very object chosenProfile returned.
    if (m_kind == 1) {
        m_termal->origin = m_insertionPoint;
        m_termal->hscale = m_ui->HSCaleCombo->currentData().toDouble();
        m_termal->vscale = m_ui->VScaleCombo->currentData().toDouble();
        m_termal->pkstep = m_ui->PicketStepCombo->currentData().toDouble();
        m_termal->byelevation = m_ui->ByElevation->isChecked();
        m_termal->tofooter = m_ui->ToFooter->isChecked();
    }
    // After a failure the profile stays in memory with its points, so OK can be pressed again.
    const bool saved = profile->save();
    if (!saved)
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Профиль не записан в базу данных:\n%1").arg(profile->lastError()));
    else
        hostPrint(QStringLiteral("\nПрофиль «%1» записан в базу данных.\n").arg(profile->name));
    return saved;
}
