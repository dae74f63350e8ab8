#include "maps/deformation/CreateProfileForm.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "maps/deformation/DeformationProfile.h"
#include "maps/deformation/ProfileCandidates.h"
#include "maps/deformation/TermalProfile.h"
#include "ui_CreateProfileForm.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

#include <algorithm>

namespace {

void fillScaleCombo(QComboBox* combo, const QList<QPair<QString, double>>& items, int selected)
{
    for (const auto& item : items)
        combo->addItem(item.first, item.second);
    combo->setCurrentIndex(selected);
}

void selectByData(QComboBox* combo, double value)
{
    int index = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toDouble() == value) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index);
}

} // namespace

CreateProfileForm::CreateProfileForm(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::CreateProfileFormClass)
{
    m_ui->setupUi(this);
    m_positionId = projectContext().currentPositionId();
    m_ui->Position->setText(projectContext().PositionName);
    m_ui->BuildSettings->hide();
    m_model = new QStandardItemModel(this);
    m_ui->ElementsTable->setModel(m_model);
    m_ui->ElementsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fillScaleCombo(m_ui->HSCaleCombo, {{"1:500", 2}, {"1:1000", 1}, {"1:2000", 0.5}, {"1:5000", 0.2}, {"1:10000", 0.1}}, 1);
    fillScaleCombo(m_ui->VScaleCombo, {{"1:50", 20}, {"1:100", 10}, {"1:200", 5}, {"1:500", 2}, {"1:1000", 1}}, 1);
    fillScaleCombo(m_ui->PicketStepCombo, {{"100 м.", 100}, {"200 м.", 200}, {"500 м.", 500}, {"1000 м.", 1000}}, 3);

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
    delete m_deformation;
    delete m_termal;
    delete m_ui;
}

void CreateProfileForm::setKind(int kind)
{
    m_kind = kind;
    // Without a current position no profile is made: nothing is collected or saved.
    if (m_positionId == -1)
        return;
    delete m_deformation;
    delete m_termal;
    m_deformation = nullptr;
    m_termal = nullptr;
    if (kind == 0)
        m_deformation = new DeformationProfileClass;
    else if (kind == 1)
        m_termal = new TermalProfileClass;
}

bool CreateProfileForm::setProfileLine(const NcDbPolyline* picked)
{
    if (!picked)
        return false;
    m_line.setFrom(*picked);
    updateLineInfo();
    recollect();
    return true;
}

void CreateProfileForm::setInsertionPoint(const NcGePoint3d& point)
{
    m_insertionPoint = point;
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
    proposeName();
}

QString CreateProfileForm::candidateStatement(const char* table) const
{
    const ProfileLine::Box box = m_line.searchBox(m_corridor);
    QString statement = QStringLiteral("select element_name, element_id, x, y, z, h from %1 where(x between %2 and %3) "
                                       "and (y between %4 and %5) ")
                            .arg(QLatin1String(table))
                            .arg(box.minX, 0, 'f', 2)
                            .arg(box.maxX, 0, 'f', 2)
                            .arg(box.minY, 0, 'f', 2)
                            .arg(box.maxY, 0, 'f', 2);
    if (!m_wholeDatabase)
        statement += QStringLiteral(" and position_id =%1").arg(m_positionId);
    return statement;
}

void CreateProfileForm::collectMarks()
{
    if (!m_deformation)
        return;
    const sql::Result r = sql::exec(projectContext().connection(), candidateStatement("dm_elements"));
    if (r.tuplesOk()) {
        QVector<DeformationProfilePoint>& points = m_deformation->points;
        points.clear();
        m_deformation->position_id = m_positionId;
        for (int i = 0; i < r.rows(); ++i) {
            DeformationProfilePoint p;
            if (!readProfileCandidate(r, i, m_line, m_corridor, &p))
                continue;
            p.hasValue = true;
            points.append(p);
            DeformationProfileClass::sortPointsByParam(points.data(), points.data() + points.size() - 1);
        }
        if (!points.isEmpty() && m_line.runsBackToStart()) {
            DeformationProfilePoint back = points.first();
            back.param = points.last().param + 1;
            points.append(back);
        }
    }
    fillTable();
}

void CreateProfileForm::collectWells()
{
    if (!m_termal)
        return;
    const sql::Result r = sql::exec(projectContext().connection(), candidateStatement("ts_elements"));
    if (r.tuplesOk()) {
        QVector<TermalProfilePoint>& points = m_termal->points;
        points.clear();
        m_termal->position_id = m_positionId;
        for (int i = 0; i < r.rows(); ++i) {
            TermalProfilePoint p;
            if (!readProfileCandidate(r, i, m_line, m_corridor, &p))
                continue;
            p.valid = true;
            points.append(p);
            std::sort(points.begin(), points.end(),
                      [](const TermalProfilePoint& a, const TermalProfilePoint& b) { return a.dist < b.dist; });
        }
        if (!points.isEmpty() && m_line.runsBackToStart()) {
            TermalProfilePoint back = points.first();
            back.param = points.last().param + 1;
            points.append(back);
        }
    }
    fillTable();
}

void CreateProfileForm::fillTable()
{
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    auto addRow = [this](const QString& name, int id, double x, double y, double z) {
        QList<QStandardItem*> row{new QStandardItem(name), new QStandardItem(QString::number(x, 'f', 2)),
                                  new QStandardItem(QString::number(y, 'f', 2)), new QStandardItem(QString::number(z, 'f', 2))};
        for (QStandardItem* item : row) {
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

void CreateProfileForm::proposeName()
{
    if (!m_ui->ProfileName->text().isEmpty())
        return;
    QStringList names;
    if (m_kind == 0 && m_deformation)
        for (const DeformationProfilePoint& p : m_deformation->points)
            names << p.name;
    if (m_kind == 1 && m_termal)
        for (const TermalProfilePoint& p : m_termal->points)
            names << p.name;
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
    if (m_termal) {
        selectByData(m_ui->HSCaleCombo, m_termal->hscale);
        selectByData(m_ui->VScaleCombo, m_termal->vscale);
        selectByData(m_ui->PicketStepCombo, m_termal->pkstep);
    }
}

bool CreateProfileForm::save()
{
    bool saved = false;
    QString reason;
    if (m_kind == 0 && m_deformation) {
        m_deformation->name = m_ui->ProfileName->text();
        saved = m_deformation->existsInPosition() ? m_deformation->update() : m_deformation->insert();
        reason = m_deformation->lastError();
    } else if (m_kind == 1 && m_termal) {
        m_termal->name = m_ui->ProfileName->text();
        m_termal->origin = m_insertionPoint;
        m_termal->hscale = m_ui->HSCaleCombo->currentData().toDouble();
        m_termal->vscale = m_ui->VScaleCombo->currentData().toDouble();
        m_termal->pkstep = m_ui->PicketStepCombo->currentData().toDouble();
        m_termal->byelevation = m_ui->ByElevation->isChecked();
        m_termal->tofooter = m_ui->ToFooter->isChecked();
        saved = m_termal->existsInPosition() ? m_termal->update() : m_termal->insert();
        reason = m_termal->lastError();
    } else {
        return false;
    }
    if (!saved)
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Профиль не записан в базу данных:\n%1").arg(reason));
    return saved;
}
