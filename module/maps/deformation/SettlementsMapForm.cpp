#include "maps/deformation/SettlementsMapForm.h"

#include "NrxDbGate.h"
#include "core/CsvText.h"
#include "core/CycleComboStart.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "core/Sql.h"
#include "kinds/dm/DeformationPrediction.h"
#include "maps/deformation/DeformationProfile.h"
#include "maps/deformation/DeformationProfileListForm.h"
#include "maps/deformation/ProfileCandidates.h"
#include "nrxhostgate/edprompts.h"
#include "projects/Position.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace {

const char* const kMarksFromCycle =
    "select element_name,element_id,x,y,z,h,meas_base,meas_current from dm_elements left join (select element_id, "
    "meas as meas_base from dm_meas where cycle_id = %1) as msbase using (element_id)left join (select element_id, "
    "meas as meas_current from dm_meas where cycle_id = %2) as mscurr using (element_id)where (x between %3 and %4) "
    "and (y between %5 and %6) ";
const char* const kMarksFromPrediction =
    "select element_name,element_id,x,y,z,h,meas_base,meas_current from dm_elements left join (select element_id, "
    "meas as meas_base from dm_meas where cycle_id = %1) as msbase using (element_id)left join (select element_id, "
    "meas as meas_current from dm_predictions_data where prediction_id = %2) as mscurr using (element_id)where "
    "(x between %3 and %4) and (y between %5 and %6) ";

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* fixedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = named(new QLabel(text, parent), name);
    label->setFixedWidth(100);
    return label;
}

} // namespace

SettlementsMapForm::SettlementsMapForm(QWidget* parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(QStringLiteral("Профиль деформаций"));
    ProjectContext& ctx = projectContext();
    fillCycleCombos();
    if (ctx.checkConnection()) {
        ctx.fillPredictionsCombo(PredictionsList, QStringLiteral(" "));
        const int index = PredictionsList->findData(m_predictionId);
        if (index > 0)
            PredictionsList->setCurrentIndex(index);
        if (ctx.Predictions.isEmpty())
            UsePredictionCheck->setEnabled(false);
    }
    m_profile = new DeformationProfileClass;
    m_profile->cycles = m_cycles;
    m_baseCycleId = ctx.BaseCycleID;
    m_currentCycleId = ctx.CurrentCycleID;
    m_positionId = ctx.currentPositionId();
    m_position = new Position(m_positionId);
    PositionLabel->setText(ctx.PositionName);

    m_model = new QStandardItemModel(SettlesTable);
    SettlesTable->setModel(m_model);
    SettlesTable->setWordWrap(true);
    SettlesTable->horizontalHeader()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    SettlesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SettlesTable->verticalHeader()->setMinimumSectionSize(std::min(SettlesTable->verticalHeader()->minimumSectionSize(), 20));
    SettlesTable->verticalHeader()->setDefaultSectionSize(20);

    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(BaseCyclesCombo, changed, this, &SettlementsMapForm::loadMarks);
    connect(CurrentCyclesCombo, changed, this, &SettlementsMapForm::loadMarks);
    connect(PredictionsList, changed, this, &SettlementsMapForm::loadMarks);
    connectCorridorChoice(this, {MatchPreciss, MatcTolerance, Tolerance, SelectByPosition, SelectByDataBase},
                          ProfileLine::exactCorridor, &m_corridor, &m_wholeDatabase, [this] { loadMarks(); });
    connect(UsePredictionCheck, &QCheckBox::clicked, this, &SettlementsMapForm::onPredictionToggled);
    connect(CSVExpBtn, &QPushButton::clicked, this, &SettlementsMapForm::exportCsv);
    connect(ClipExpBtn, &QPushButton::clicked, this, &SettlementsMapForm::copyToClipboard);
    connect(WriteDBbtn, &QPushButton::clicked, this, &SettlementsMapForm::saveProfile);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        drawProfile();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

SettlementsMapForm::~SettlementsMapForm()
{
    delete m_profile;
    delete m_position;
}

void SettlementsMapForm::buildForm()
{
    setObjectName(QStringLiteral("SettlementsMapFormClass"));
    resize(775, 501);
    auto* outer = named(new QGridLayout(this), "gridLayout_2");
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto* column = named(new QGridLayout, "gridLayout_4");
    column->setSpacing(6);
    outer->addLayout(column, 0, 0);
    auto* grid = named(new QGridLayout, "gridLayout");
    grid->setSpacing(6);
    column->addLayout(grid, 0, 0, 1, 3);

    grid->addWidget(fixedLabel("label_2", QStringLiteral("Позиция"), this), 0, 0);
    PositionLabel = named(new QLabel(QStringLiteral("TextLabel"), this), "Position");
    PositionLabel->setMaximumHeight(150);
    grid->addWidget(PositionLabel, 0, 1, 2, 1);
    QLabel* baseLabel = fixedLabel("label_3", QStringLiteral("Исходный цикл"), this);
    baseLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(baseLabel, 0, 2);
    BaseCyclesCombo = named(new QComboBox(this), "BaseCyclesCombo");
    BaseCyclesCombo->setMinimumWidth(160);
    grid->addWidget(BaseCyclesCombo, 0, 3, 1, 2);
    auto* currentLabel = named(new QLabel(QStringLiteral("Текущий цикл"), this), "label_10");
    currentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(currentLabel, 1, 2);
    CurrentCyclesCombo = named(new QComboBox(this), "CurrentCyclesCombo");
    grid->addWidget(CurrentCyclesCombo, 1, 3, 1, 2);
    UsePredictionCheck = named(new QCheckBox(QStringLiteral("Прогноз"), this), "UsePredictionCheck");
    UsePredictionCheck->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(UsePredictionCheck, 2, 2);
    PredictionsList = named(new QComboBox(this), "PredictionsList");
    PredictionsList->setEnabled(false);
    grid->addWidget(PredictionsList, 2, 3, 1, 2);

    grid->addWidget(fixedLabel("label_5", QStringLiteral("Профиль"), this), 3, 0);
    WriteDBbtn = named(new QPushButton(QStringLiteral("Записать в БД"), this), "WriteDBbtn");
    WriteDBbtn->setFixedWidth(150);
    grid->addWidget(WriteDBbtn, 3, 1);
    auto* binding = named(new QGroupBox(QStringLiteral("Привязка к линии"), this), "groupBox_3");
    binding->setMinimumSize(301, 51);
    binding->setMaximumWidth(301);
    grid->addWidget(binding, 3, 2, 2, 2);
    MatchPreciss = named(new QRadioButton(QStringLiteral("Точно"), binding), "MatchPreciss");
    MatchPreciss->setGeometry(12, 29, 55, 19);
    MatchPreciss->setChecked(true);
    MatcTolerance = named(new QRadioButton(QStringLiteral("Коридор, м"), binding), "MatcTolerance");
    MatcTolerance->setGeometry(106, 29, 82, 19);
    Tolerance = named(new QDoubleSpinBox(binding), "Tolerance");
    Tolerance->setGeometry(201, 28, 55, 22);
    Tolerance->setEnabled(false);
    Tolerance->setRange(0, 30);
    Tolerance->setSingleStep(0.1);
    Tolerance->setDecimals(2);
    Tolerance->setValue(10);
    for (QWidget* w : {static_cast<QWidget*>(MatchPreciss), static_cast<QWidget*>(MatcTolerance),
                       static_cast<QWidget*>(Tolerance)})
        w->setMaximumWidth(100);
    CSVExpBtn = named(new QPushButton(QStringLiteral("Экспорт в .CSV"), this), "CSVExpBtn");
    CSVExpBtn->setFixedWidth(150);
    grid->addWidget(CSVExpBtn, 3, 4, 2, 1);
    grid->addWidget(fixedLabel("PolySelected", QStringLiteral("Вершин"), this), 4, 0);
    ProfVertexCount = named(new QLabel(QStringLiteral("TextLabel"), this), "ProfVertexCount");
    ProfVertexCount->setMaximumWidth(150);
    grid->addWidget(ProfVertexCount, 4, 1);
    grid->addWidget(fixedLabel("label_7", QStringLiteral("Длина"), this), 5, 0, 4, 1);
    ProfLength = named(new QLabel(QStringLiteral("TextLabel"), this), "ProfLength");
    ProfLength->setMaximumWidth(150);
    grid->addWidget(ProfLength, 5, 1, 4, 1);
    auto* selection = named(new QGroupBox(QStringLiteral("Отбор элементов"), this), "groupBox_2");
    selection->setMinimumSize(301, 51);
    selection->setMaximumWidth(301);
    grid->addWidget(selection, 5, 2, 4, 2);
    SelectByPosition = named(new QRadioButton(QStringLiteral("По позиции"), selection), "SelectByPosition");
    SelectByPosition->setGeometry(12, 28, 82, 19);
    SelectByPosition->setMaximumWidth(100);
    SelectByDataBase = named(new QRadioButton(QStringLiteral("По всей базе"), selection), "SelectByDataBase");
    SelectByDataBase->setGeometry(106, 28, 90, 19);
    SelectByDataBase->setMaximumWidth(100);
    SelectByDataBase->setChecked(true);
    ClipExpBtn = named(new QPushButton(QStringLiteral("Экспорт в буфер обмена"), this), "ClipExpBtn");
    ClipExpBtn->setFixedWidth(150);
    grid->addWidget(ClipExpBtn, 5, 4, 4, 1);
    LabelsEnabled = named(new QCheckBox(QStringLiteral("Выводить значения"), this), "LabelsEnabled");
    grid->addWidget(LabelsEnabled, 9, 4);
    SettlesTable = named(new QTableView(this), "SettlesTable");
    grid->addWidget(SettlesTable, 10, 0, 1, 5);

    column->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    OkBtn = named(new QPushButton(QStringLiteral("ОК"), this), "OkBtn");
    column->addWidget(OkBtn, 1, 1);
    CancelBtn = named(new QPushButton(QStringLiteral("Отмена"), this), "CancelBtn");
    column->addWidget(CancelBtn, 1, 2);
}

void SettlementsMapForm::fillCycleCombos()
{
    const ProjectContext& ctx = projectContext();
    m_cycles = ctx.cycles();
    BaseCyclesCombo->clear();
    CurrentCyclesCombo->clear();
    for (int id : ctx.cycleOrder()) {
        const QStringList c = m_cycles.value(id);
        const QString caption = QStringLiteral("Цикл %1 %2-%3").arg(c.value(0), c.value(1), c.value(2));
        BaseCyclesCombo->addItem(caption, id);
        CurrentCyclesCombo->addItem(caption, id);
    }
    selectStartingCycles(BaseCyclesCombo, CurrentCyclesCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
}

bool SettlementsMapForm::setLine(const NcDbPolyline* picked)
{
    if (!picked)
        return false;
    m_line.setFrom(*picked);
    ProfVertexCount->setText(QString::number(m_line.vertexCount()));
    ProfLength->setText(QString::number(m_line.length(), 'f', 2));
    return true;
}

void SettlementsMapForm::loadMarks()
{
    m_baseCycleId = BaseCyclesCombo->currentData().toInt();
    m_currentCycleId = CurrentCyclesCombo->currentData().toInt();
    m_predictionId = PredictionsList->currentData().toInt();
    const ProfileLine::Box box = m_line.searchBox(m_corridor);
    QString statement = QString::fromLatin1(m_usePrediction ? kMarksFromPrediction : kMarksFromCycle)
                            .arg(m_baseCycleId)
                            .arg(m_usePrediction ? m_predictionId : m_currentCycleId)
                            .arg(box.minX, 0, 'f', 2)
                            .arg(box.maxX, 0, 'f', 2)
                            .arg(box.minY, 0, 'f', 2)
                            .arg(box.maxY, 0, 'f', 2);
    if (!m_wholeDatabase)
        statement += QStringLiteral(" and position_id =%1").arg(m_positionId);
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (r.tuplesOk()) {
        m_profile->setCycles(m_baseCycleId, m_currentCycleId);
        m_profile->usePrediction = m_usePrediction;
        m_profile->predictionId = m_predictionId;
        QVector<DeformationProfilePoint>& points = m_profile->points;
        points.clear();
        for (int i = 0; i < r.rows(); ++i) {
            DeformationProfilePoint p;
            if (!readProfileCandidate(r, i, m_line, m_corridor, &p))
                continue;
            p.hasValue = true;
            if (r.isNull(i, 6))
                p.hasValue = false;
            else
                p.meas_base = r.toDouble(i, 6);
            if (r.isNull(i, 7)) {
                p.hasValue = false;
            } else {
                p.meas_current = r.toDouble(i, 7);
                if (p.hasValue)
                    p.delta = p.meas_current - p.meas_base;
            }
            points.append(p);
            DeformationProfileClass::sortPointsByParam(points.data(), points.data() + points.size() - 1);
        }
        if (m_line.runsBackToStart() && !points.isEmpty()) {
            DeformationProfilePoint back = points.first();
            back.param = points.last().param + 1;
            points.append(back);
        }
    }
    m_profile->fillTable(m_model, SettlesTable, m_position);
}

void SettlementsMapForm::onPredictionToggled()
{
    m_usePrediction = UsePredictionCheck->isChecked();
    PredictionsList->setEnabled(m_usePrediction);
    CurrentCyclesCombo->setEnabled(!m_usePrediction);
    if (m_usePrediction)
        m_predictionId = PredictionsList->currentData().toInt();
    else
        m_currentCycleId = CurrentCyclesCombo->currentData().toInt();
    loadMarks();
}

QString SettlementsMapForm::exportText(const QString& separator, bool commaEverywhere) const
{
    QStringList header;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QStandardItem* item = m_model->horizontalHeaderItem(c);
        header << (item ? item->text() : QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    QString text = csvtext::line(header, separator) + QLatin1Char('\n');
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            QStandardItem* item = m_model->item(r, c);
            QString cell = item ? item->text() : QString();
            if (c > 0 && !commaEverywhere)
                cell.replace(QLatin1Char('.'), QLatin1Char(','));
            cells << cell;
        }
        QString row = csvtext::line(cells, separator);
        if (commaEverywhere)
            row.replace(QLatin1Char('.'), QLatin1Char(','));
        text += row + QLatin1Char('\n');
    }
    return text;
}

void SettlementsMapForm::exportCsv()
{
    const QString path = askSaveFileName(this, QStringLiteral("Экспорт в csv"), QString(), QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    QString reason;
    if (!dmprediction::writeTextFile(path, exportText(QStringLiteral(";"), false), &reason))
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось записать файл:\n%1\n%2").arg(path, reason));
}

void SettlementsMapForm::copyToClipboard()
{
    QApplication::clipboard()->setText(exportText(QStringLiteral("\t"), true));
}

void SettlementsMapForm::saveProfile()
{
    QStringList names;
    for (const DeformationProfilePoint& p : m_profile->points)
        names << p.name;
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Имя профиля"), QStringLiteral("Имя профиля"),
                                               QLineEdit::Normal,
                                               QStringLiteral("Профиль %1").arg(names.join(QLatin1Char('-'))), &ok);
    if (!ok || name.isEmpty())
        return;
    m_profile->name = name;
    m_profile->position_id = m_position->position_id;
    const bool saved = m_profile->existsInPosition() ? m_profile->update() : m_profile->insert();
    if (saved)
        hostPrint(QStringLiteral("Профиль %1 записан в базу данных").arg(name));
    else
        hostPrint(QStringLiteral("Профиль %1 не записан в базу данных: %2").arg(name, m_profile->lastError()));
}

void SettlementsMapForm::drawProfile()
{
    m_profile->showValues = LabelsEnabled->isChecked();
    m_profile->draw(m_line.layer(), m_position);
}

void settlementsCommand()
{
    if (!ncdbHostApplicationServices()->workingDatabase() || !ncDocManagerPtr()->curDocument()) {
        hostPrint(QStringLiteral("\n Отсутствует открытый чертеж."));
        return;
    }
    QWinWidget wrapper(ndsw_ncadMainWnd());
    ads_name entity = {0, 0};
    ads_point picked = {0, 0, 0};
    NcDbObjectId id;
    if (ncedEntSel(L"Укажите линию профиля (ESC - список существующих)", entity, picked) == RTNORM &&
        ncdbGetObjectId(id, entity) == Nc::eOk) {
        NcDbPolyline* polyline = nullptr;
        if (ncdbOpenNcDbObject(polyline, id, NcDb::kForRead) != Nc::eOk) {
            hostPrint(QStringLiteral("Необходимо выбрать полилинию"));
            return;
        }
        auto* form = new SettlementsMapForm(&wrapper);
        form->setLine(polyline);
        form->loadMarks();
        wrapper.showCentered();
        form->exec();
        delete form;
        polyline->close();
        return;
    }
    auto* list = new DeformationProfileListForm(&wrapper);
    wrapper.showCentered();
    list->exec();
    delete list;
}
