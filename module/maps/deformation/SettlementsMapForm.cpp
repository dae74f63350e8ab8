/*
 * Runs the dialog that builds a deformation profile from marks along a polyline picked in the
 * drawing. settlementsCommand picks the line, hands it to setLine and calls loadMarks before
 * showing the form. From then on a change of cycle, prediction, corridor or scope runs loadMarks
 * again, which queries the marks, collects them into m_profile and refills the table. Export,
 * saving and drawing work from that result, and m_marksRead keeps the outcome of the read, so that
 * OK and saving can refuse. Without a pick the command opens the list of stored profiles instead.
 */
#include "maps/deformation/SettlementsMapForm.h"

#include "core/NameQuestion.h"
#include "NrxDbGate.h"
#include "core/CsvText.h"
#include "core/CycleComboStart.h"
#include "core/HostOutput.h"
#include "core/MapDrawing.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "maps/CsvExport.h"
#include "maps/deformation/DeformationProfileListForm.h"
#include "maps/deformation/FormBuilding.h"
#include "projects/DeformationProfile.h"
#include "projects/Position.h"
#include "projects/ProfileCandidates.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

// The controls are built first, since the later steps use them, and the signals are connected
// last, so filling the combos does not start a read before setLine has given a line.
SettlementsMapForm::SettlementsMapForm(QWidget* parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(QStringLiteral("Профиль деформаций"));
    ProjectContext& ctx = projectContext();
    fillCycleCombos();
    m_choice.start();
    m_profile = new DeformationProfileClass;
    m_profile->cycles = m_cycles;
    m_positionId = ctx.currentPositionId();
    QString said;
    // release() passes ownership of the position to the form, which frees it in the destructor.
    m_position = readPositionSaying(this, m_positionId, &said).release();
    m_marksRead.takeSaid(said);  // the marks, read next on the same held table, say nothing again
    PositionLabel->setText(ctx.PositionName);

    m_model = new QStandardItemModel(SettlesTable);
    SettlesTable->setModel(m_model);
    SettlesTable->setWordWrap(true);
    SettlesTable->horizontalHeader()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    SettlesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SettlesTable->verticalHeader()->setMinimumSectionSize(std::min(SettlesTable->verticalHeader()->minimumSectionSize(), 20));
    SettlesTable->verticalHeader()->setDefaultSectionSize(20);

    // currentIndexChanged can be overloaded, so the int form is named explicitly.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(BaseCyclesCombo, changed, this, &SettlementsMapForm::loadMarks);
    connect(CurrentCyclesCombo, changed, this, &SettlementsMapForm::loadMarks);
    connect(PredictionsList, changed, this, &SettlementsMapForm::loadMarks);
    // The helper gets the addresses of m_corridor and m_wholeDatabase and writes the choice there
    // before it calls loadMarks, which reads both.
    connectCorridorChoice(this, {MatchPreciss, MatcTolerance, Tolerance, SelectByPosition, SelectByDataBase},
                          ProfileLine::exactCorridor, &m_corridor, &m_wholeDatabase, [this] { loadMarks(); });
    connect(UsePredictionCheck, &QCheckBox::clicked, this, &SettlementsMapForm::onPredictionToggled);
    connect(CSVExpBtn, &QPushButton::clicked, this, &SettlementsMapForm::exportCsv);
    connect(ClipExpBtn, &QPushButton::clicked, this, &SettlementsMapForm::copyToClipboard);
    connect(WriteDBbtn, &QPushButton::clicked, this, &SettlementsMapForm::saveProfile);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // Marks not read draw no profile: the form stays, saying why.
        if (m_marksRead.refusedSaying(this))
            return;
        // A line that took fewer than two marks with settlements gives a profile of no length: the
        // user is told why nothing is drawn.
        const QString shortage = profileMarksShortage(m_profile->points, m_corridor);
        if (shortage.isEmpty())
            drawProfile();
        else
            hostPrint(shortage);
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The profile and the position are freed by hand; the model is a child of SettlesTable and goes
// with it.
SettlementsMapForm::~SettlementsMapForm()
{
    delete m_profile;
    delete m_position;
}

void SettlementsMapForm::buildForm()
{
    setObjectName(QStringLiteral("SettlementsMapFormClass"));
    // On a screen of 1280 × 800: the seven column titles whole, and a profile
    // of ten marks with its two summary rows in sight without scrolling.
    resize(1000, 680);
    auto* outer = formGrid("gridLayout_2", this);
    auto* column = formGrid("gridLayout_4");
    outer->addLayout(column, 0, 0);
    auto* grid = formGrid("gridLayout");
    // The two choice groups over the third and fourth columns, their choices in a row.
    auto choiceGroup = [this, grid](const QString& title, const char* name, int row, int rows) {
        auto* group = named(new QGroupBox(title, this), name);
        // Created with the group as parent, the layout installs itself there, and the buttons are
        // added later through group->layout().
        new QHBoxLayout(group);
        grid->addWidget(group, row, 2, rows, 2);
        return group;
    };
    column->addLayout(grid, 0, 0, 1, 3);

    grid->addWidget(fixedLabel("label_2", QStringLiteral("Позиция"), this), 0, 0);
    PositionLabel = named(new QLabel(QStringLiteral("—"), this), "Position");
    PositionLabel->setMaximumHeight(150);
    grid->addWidget(PositionLabel, 0, 1, 2, 1);
    // Labels land in column 2 and combos in columns 3 and 4, over rows 0 to 2, which is why the
    // next controls start at row 3.
    m_choice = SettlementChoice::build(grid, 2, this);
    m_choice.exposeControls(BaseCyclesCombo, CurrentCyclesCombo, UsePredictionCheck, PredictionsList);

    grid->addWidget(fixedLabel("label_5", QStringLiteral("Профиль"), this), 3, 0);
    WriteDBbtn = named(new QPushButton(QStringLiteral("Записать в БД"), this), "WriteDBbtn");
    WriteDBbtn->setFixedWidth(150);
    grid->addWidget(WriteDBbtn, 3, 1);
    QGroupBox* binding = choiceGroup(QStringLiteral("Привязка к линии"), "groupBox_3", 3, 2);
    // Radio buttons exclude one another within one parent, so the corridor pair and the scope pair
    // need separate group boxes.
    MatchPreciss = named(new QRadioButton(QStringLiteral("Точно"), binding), "MatchPreciss");
    MatchPreciss->setChecked(true);
    MatcTolerance = named(new QRadioButton(QStringLiteral("Коридор, м"), binding), "MatcTolerance");
    Tolerance = named(new QDoubleSpinBox(binding), "Tolerance");
    Tolerance->setEnabled(false);
    Tolerance->setRange(0, 30);
    Tolerance->setSingleStep(0.1);
    Tolerance->setDecimals(2);
    Tolerance->setValue(10);
    for (QWidget* w : {static_cast<QWidget*>(MatchPreciss), static_cast<QWidget*>(MatcTolerance),
                       static_cast<QWidget*>(Tolerance)})
        binding->layout()->addWidget(w);
    CSVExpBtn = named(new QPushButton(QStringLiteral("Экспорт в .CSV"), this), "CSVExpBtn");
    CSVExpBtn->setMinimumWidth(150);
    grid->addWidget(CSVExpBtn, 3, 4, 2, 1);
    grid->addWidget(fixedLabel("PolySelected", QStringLiteral("Вершин"), this), 4, 0);
    ProfVertexCount = named(new QLabel(QStringLiteral("—"), this), "ProfVertexCount");
    ProfVertexCount->setMaximumWidth(150);
    grid->addWidget(ProfVertexCount, 4, 1);
    // Four rows high to match the scope group and the clipboard button, which also take rows 5 to
    // 8; the next free row is 9.
    grid->addWidget(fixedLabel("label_7", QStringLiteral("Длина, м"), this), 5, 0, 4, 1);
    ProfLength = named(new QLabel(QStringLiteral("—"), this), "ProfLength");
    ProfLength->setMaximumWidth(150);
    grid->addWidget(ProfLength, 5, 1, 4, 1);
    QGroupBox* selection = choiceGroup(QStringLiteral("Отбор элементов"), "groupBox_2", 5, 4);
    SelectByPosition = named(new QRadioButton(QStringLiteral("По позиции"), selection), "SelectByPosition");
    SelectByDataBase = named(new QRadioButton(QStringLiteral("По всей базе"), selection), "SelectByDataBase");
    SelectByDataBase->setChecked(true);
    selection->layout()->addWidget(SelectByPosition);
    selection->layout()->addWidget(SelectByDataBase);
    ClipExpBtn = named(new QPushButton(QStringLiteral("Экспорт в буфер обмена"), this), "ClipExpBtn");
    grid->addWidget(ClipExpBtn, 5, 4, 4, 1);
    LabelsEnabled = named(new QCheckBox(QStringLiteral("Выводить значения"), this), "LabelsEnabled");
    grid->addWidget(LabelsEnabled, 9, 4);
    SettlesTable = named(new QTableView(this), "SettlesTable");
    grid->addWidget(SettlesTable, 10, 0, 1, 5);
    ColoursNote = named(new QLabel(this), "ColoursNote");
    ColoursNote->setWordWrap(true);
    grid->addWidget(ColoursNote, 11, 0, 1, 5);

    column->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    OkBtn = named(new QPushButton(QStringLiteral("OK"), this), "OkBtn");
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
    // Cycles are listed in the order the context gives. The id goes in as item data, which
    // readCombos later takes back.
    for (int id : ctx.cycleOrder()) {
        // An id without an entry gives an empty list, and value() then returns empty strings where
        // a plain index would be out of range.
        const QStringList c = m_cycles.value(id);
        const QString caption = QStringLiteral("Цикл %1 %2-%3").arg(c.value(0), c.value(1), c.value(2));
        BaseCyclesCombo->addItem(caption, id);
        CurrentCyclesCombo->addItem(caption, id);
    }
    selectStartingCycles(BaseCyclesCombo, CurrentCyclesCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
}

// A null pointer returns false and leaves the earlier line in place. A line must be set before
// loadMarks, which searches around m_line; drawProfile later takes the layer from it too.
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
    // Different combos trigger this slot, so the ids of all three are read afresh first.
    m_choice.readCombos();
    const SettlementChoice& c = m_choice;
    // The query is narrowed to the line's search box for the current corridor;
    // collectSettlementMarks then gets the line and the corridor to choose among the rows. With a
    // prediction chosen, its id takes the place of the current cycle's.
    const QString statement =
        candidatesInBox(marksWithSettlementsStatement(c.baseCycleId, c.prediction ? c.predictionId : c.currentCycleId,
                                                      c.prediction),
                        m_line.searchBox(m_corridor), m_wholeDatabase, m_positionId);
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, statement);
    RowsRead<ReadDone> read = rowsReadOf(conn, r);
    // Emptied before the outcome is looked at, so a failed read leaves a table without marks and
    // not those of the earlier choice.
    m_profile->points.clear();
    if (read) {
        // The picked line is no stored profile: taking the cycles reads nothing.
        read = m_profile->setCycles(c.baseCycleId, c.currentCycleId);
        m_profile->usePrediction = c.prediction;
        m_profile->predictionId = c.predictionId;
        // Cleared once more after setCycles, so the points are just those collected below.
        m_profile->points.clear();
        if (read)
            collectSettlementMarks(r, m_line, m_corridor, m_profile->points);
    }
    // Runs after a failed read too: with no points it resets the difference extremes to infinity,
    // and draw then returns without drawing.
    m_profile->fillTable(m_model, SettlesTable, m_position);
    ColoursNote->setText(m_profile->colourNote(m_position));
    // Kept once the table matches the outcome; OK and saveProfile ask it before they use the
    // points.
    m_marksRead.keep(this, read);
}

void SettlementsMapForm::onPredictionToggled()
{
    // Updates the prediction flag, which decides the query in loadMarks, so it has to come first.
    m_choice.predictionClicked();
    loadMarks();
}

QString SettlementsMapForm::exportText(const QString& separator, bool commaEverywhere) const
{
    QStringList header;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QStandardItem* item = m_model->horizontalHeaderItem(c);
        // Some titles contain a line break, which would split the header over two lines of the
        // export.
        header << (item ? item->text() : QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    QString text = csvtext::line(header, separator) + QLatin1Char('\n');
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            QStandardItem* item = m_model->item(r, c);
            // Cells that fillTable left unset have no item; an empty string keeps the later
            // columns in place.
            QString cell = item ? item->text() : QString();
            // Column 0 is spared, so a mark called R1.2 keeps its name while 12.50 becomes 12,50.
            if (c > 0 && !commaEverywhere)
                cell.replace(QLatin1Char('.'), QLatin1Char(','));
            cells << cell;
        }
        QString row = csvtext::line(cells, separator);
        // Here the whole joined line is changed, names included: R1.2 becomes R1,2.
        if (commaEverywhere)
            row.replace(QLatin1Char('.'), QLatin1Char(','));
        text += row + QLatin1Char('\n');
    }
    return text;
}

void SettlementsMapForm::exportCsv()
{
    // The semicolon separates the cells because the comma serves as the decimal mark.
    exportCsvFile(this, m_marksRead, [this] { return exportText(QStringLiteral(";"), false); });
}

void SettlementsMapForm::copyToClipboard()
{
    QApplication::clipboard()->setText(exportText(QStringLiteral("\t"), true));
}

void SettlementsMapForm::saveProfile()
{
    if (m_marksRead.refusedSaying(this))
        return;
    // The proposed name joins the mark names: marks A, B and C give "Профиль A-B-C".
    QStringList names;
    for (const DeformationProfilePoint& p : m_profile->points)
        names << p.name;
    bool ok = false;
    const QString name = askName(this, QStringLiteral("Имя профиля"), QStringLiteral("Имя профиля"),
                                 QStringLiteral("Профиль %1").arg(names.join(QLatin1Char('-'))), &ok);
    // Cancelling or giving an empty name leaves before m_profile is changed.
    if (!ok || name.isEmpty())
        return;
    m_profile->name = name;
    m_profile->position_id = m_position->position_id;
    const bool saved = m_profile->save();
    if (saved)
        hostPrint(QStringLiteral("Профиль %1 записан в базу данных").arg(name));
    else
        hostPrint(QStringLiteral("Профиль %1 не записан в базу данных: %2").arg(name, m_profile->lastError()));
}

void SettlementsMapForm::drawProfile()
{
    // draw reads showValues to decide whether to write the texts, so it is set first.
    m_profile->showValues = LabelsEnabled->isChecked();
    m_profile->draw(m_line.layer(), m_position);
}

void settlementsCommand()
{
    if (!drawingOpen())
        return;
    // Gives the Qt dialogs below a parent tied to the host's main window.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    NcDbPolyline* polyline = nullptr;
    if (pickPolyline(L"Укажите линию профиля (ESC - список существующих)", &polyline) == EntityPick::Picked) {
        // A pick that yields no polyline ends the command with a message; it does not fall through
        // to the list.
        if (!polyline) {
            hostPrint(QStringLiteral("Необходимо выбрать полилинию"));
            return;
        }
        auto* form = new SettlementsMapForm(&wrapper);
        form->setLine(polyline);
        // Called by hand because the constructor reads no marks; the dialog then opens with its
        // table filled.
        form->loadMarks();
        wrapper.showCentered();
        form->exec();
        // The form is deleted before the polyline is closed, so the line stays open for as long as
        // the form exists.
        delete form;
        polyline->close();
        return;
    }
    auto* list = new DeformationProfileListForm(&wrapper);
    wrapper.showCentered();
    list->exec();
    delete list;
}
