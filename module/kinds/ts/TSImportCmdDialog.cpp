#include "kinds/ts/TSImportCmdDialog.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "kinds/ts/ButtonDelegate.h"
#include "kinds/ts/TSDataViewer.h"
#include "kinds/ts/TSImportTemplate.h"
#include "kinds/ts/TSMeasure.h"
#include "measures/ImportEncodingChoice.h"
#include "measures/CatalogDialogs.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/ImportFormPieces.h"
#include "measures/ImportHelpers.h"
#include "measures/MeasureFileLines.h"
#include "measures/ImportQuestions.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureNumber.h"
#include "measures/PerformersListForm.h"
#include "measures/PreviewFill.h"
#include "measures/PreviewItem.h"
#include "measures/RawLinesModel.h"
#include "palettes/ElementListProxyFilterModel.h"
#include "ui_TSImportCmdDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QSet>
#include <QStandardItemModel>
#include <QTextCodec>

#include <cmath>

namespace {

constexpr int kButtonTextRole = Qt::UserRole + 1;

bool hasData(const TSMeasure* m)
{
    return std::isfinite(m->airTemperature) && !m->points.isEmpty();
}

} // namespace

QString tsImportStatistics(const QList<TSMeasure*>& records)
{
    int total = 0, withoutData = 0, verified = 0, valid = 0, warnings = 0, errors = 0;
    for (TSMeasure* m : records) {
        if (!m)
            continue;
        ++total;
        const bool complete = m->isValid();
        if (!hasData(m)) {
            ++withoutData;
            continue;
        }
        if (!complete)
            continue;
        ++verified;
        if (m->validity & ValidData)
            ++valid;
        if (m->validity & (Outliers | HighChangeRate | MeanChangeExceeded))
            ++warnings;
        if (m->validity & (NoCriterion | NoComparisonData | ElementError))
            ++errors;
    }
    if (verified > 0)
        return QStringLiteral("Всего: %1 | Без данных: %2 | Верифицированных: %3 (из них валидных %4, с "
                              "предупреждениями %5, с ошибками %6)")
            .arg(total).arg(withoutData).arg(verified).arg(valid).arg(warnings).arg(errors);
    return QStringLiteral("Всего: %1 | Без данных: %2 | Верифицированных: %3").arg(total).arg(withoutData).arg(0);
}

TSImportCmdDialog::TSImportCmdDialog(QWidget* parent)
    : QDialog(parent),
      ui(new Ui::TSImportCmdDialogClass),
      templateNames(TSImportTemplate::templateNames()),
      templateIndex(TSImportTemplate::kDefaultFormat),
      validator(&positionElements)
{
    registerTSMeasureMetaType();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Импорт измерений термоскважин"));
    ui->ImportTemplate->addItems(templateNames);
    ui->ImportTemplate->setCurrentIndex(templateIndex);
    ui->CustomSepValue->setEnabled(ui->SeparatorCustom->isChecked());
    ui->EnvTempSpin->setRange(-100, 100);
    ui->EnvTempSpin->setSingleStep(0.1);
    ui->ReadProgress->setValue(0);
    ui->ReadProgress->setAlignment(Qt::AlignCenter);

    showPositionPath(ui->ProjectPosition);
    fillImportCyclesCombo(ui->CyclesCombo);
    fillImportPerformersCombo(ui->OperatorCombo);
    fillImportDevicesCombo(ui->DeviceCombo);
    fillImportPositionsCombo(ui->PositionCombo, &positionNames);
    reloadElements();
    loadDeviceLookups(&deviceLookups);
    loadPerformerLookups(&performerLookups);
    loadCycleLookups(&cycleLookups);

    rawModel = new RawLinesModel;
    measuresModel = new QStandardItemModel;
    proxyModel = new ElementListProxyFilterModel(measuresModel);
    proxyModel->setSourceModel(measuresModel);
    proxyModel->setSortRole(Qt::DisplayRole);
    ui->RawInput->setModel(rawModel);
    ui->measuresView->setModel(proxyModel);
    ui->measuresView->setWordWrap(true);
    ui->measuresView->setSortingEnabled(true);
    setupMeasuresModel();

    connect(ui->OpenFileBtn, &QPushButton::clicked, this, &TSImportCmdDialog::OpenFileBtn_clicked);
    connect(ui->BTNOperatorToAll, &QToolButton::clicked, this, &TSImportCmdDialog::BTNOperatorToAll_clicked);
    connect(ui->BTNToolToAll, &QToolButton::clicked, this, &TSImportCmdDialog::BTNToolToAll_clicked);
    connect(ui->BTNCyclesToAll, &QToolButton::clicked, this, &TSImportCmdDialog::BTNCyclesToAll_clicked);
    connect(ui->BTNEnvTempToAll, &QToolButton::clicked, this, &TSImportCmdDialog::BTNEnvTempToAll_clicked);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &TSImportCmdDialog::ImportBtn_clicked);
    connect(ui->CycleListBTN, &QToolButton::clicked, this, &TSImportCmdDialog::CycleListBTN_clicked);
    connect(ui->DeviceListBTN, &QToolButton::clicked, this, &TSImportCmdDialog::DeviceListBTN_clicked);
    connect(ui->PerformersListBTN, &QToolButton::clicked, this, &TSImportCmdDialog::PerformersListBTN_clicked);
    connect(ui->PositionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TSImportCmdDialog::ConditionChanged);
    connect(ui->AllDatabase, &QCheckBox::clicked, this, &TSImportCmdDialog::AllDadabase_clicked);
    m_encoding = new ImportEncodingChoice(ui->EncodingCP1251, ui->EncodingUTF8, this);
    connect(ui->EncodingCP1251, &QRadioButton::clicked, this, &TSImportCmdDialog::EncodingChange_clicked);
    connect(ui->EncodingUTF8, &QRadioButton::clicked, this, &TSImportCmdDialog::EncodingChange_clicked);
    for (QRadioButton* b : {ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                            ui->SeparatorCustom})
        connect(b, &QRadioButton::clicked, this, &TSImportCmdDialog::SeparatorChange_clicked);
    connect(ui->ImportTemplate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TSImportCmdDialog::ImportTemplate_changed);
    connect(measuresModel, &QStandardItemModel::dataChanged, this, &TSImportCmdDialog::HandleMeasureDataChanged);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CopyErrorsBtn, &QPushButton::clicked, this, &TSImportCmdDialog::copyErrors);
}

TSImportCmdDialog::~TSImportCmdDialog()
{
    ui->measuresView->setModel(nullptr);
    ui->RawInput->setModel(nullptr);
    delete rawModel;
    qDeleteAll(measures);
    measures.clear();
    delete proxyModel;
    delete measuresModel;
}

void TSImportCmdDialog::setupMeasuresModel()
{
    measuresModel->setColumnCount(8);
    measuresModel->setHorizontalHeaderLabels(
        {QStringLiteral("Статус"), QStringLiteral("Имя элемента"), QStringLiteral("Цикл измерений"),
         QStringLiteral("Прибор"), QStringLiteral("Исполнитель"), QStringLiteral("Температура\n воздуха"),
         QStringLiteral("Данные"), QStringLiteral("Валидность")});
    setupPreviewView(ui->measuresView, 160);
    installDelegates();
}

void TSImportCmdDialog::installDelegates()
{
    if (!measuresModel)
        return;
    setImportLookupDelegates(ui->measuresView, measuresModel, elementLookups, cycleLookups, deviceLookups,
                             performerLookups);
    QAbstractItemDelegate* old = ui->measuresView->itemDelegateForColumn(DataColumn);
    auto* buttons = new ButtonDelegate(ui->measuresView);
    connect(buttons, &ButtonDelegate::btnClicked, this, &TSImportCmdDialog::showMeasureData);
    ui->measuresView->setItemDelegateForColumn(DataColumn, buttons);
    delete old;
}

void TSImportCmdDialog::reloadElements()
{
    loadImportElements(ui->PositionCombo, ui->AllDatabase, QStringLiteral("ts_elements"), &elementLookups,
                       &positionElements, [this] { installDelegates(); });
    validator.clearCache();
}

int TSImportCmdDialog::validateMeasure(TSMeasure* record)
{
    return validator.validate(record);
}

int TSImportCmdDialog::positionOfElement(int elementId)
{
    return validator.positionOfElement(elementId);
}

void TSImportCmdDialog::reload()
{
    if (filePath.isEmpty())
        return;
    clearMeasures();
    reloadElements();
    installDelegates();
    loadFile(filePath);
}

void TSImportCmdDialog::OpenFileBtn_clicked()
{
    const QString path = chooseMeasureFile(this, templateNames, &templateIndex);
    if (path.isEmpty())
        return;
    filePath = path;
    {
        const QSignalBlocker block(ui->ImportTemplate);
        ui->ImportTemplate->setCurrentIndex(templateIndex);
    }
    m_encoding->filePicked(filePath);
    ui->SeparatorSemi->setChecked(true);
    separator = QStringLiteral(";");
    ui->FileName->setText(filePath);
    ui->CustomSepValue->setEnabled(ui->SeparatorCustom->isChecked());
    loadFile(filePath);
}

void TSImportCmdDialog::ConditionChanged(int)
{
    reload();
}

void TSImportCmdDialog::AllDadabase_clicked()
{
    ui->PositionCombo->setEnabled(!ui->AllDatabase->isChecked());
    reloadElements();
    reload();
}

void TSImportCmdDialog::EncodingChange_clicked()
{
    reload();
}

void TSImportCmdDialog::SeparatorChange_clicked()
{
    separator = chosenSeparator({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                                 ui->SeparatorCustom, ui->CustomSepValue},
                                separator);
    reload();
}

void TSImportCmdDialog::ImportTemplate_changed(int index)
{
    templateIndex = index;
    reload();
}

QStringList TSImportCmdDialog::readLines(const QString& path) const
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QTextCodec* codec = QTextCodec::codecForName(ui->EncodingCP1251->isChecked() ? "Windows-1251" : "UTF-8");
    while (!file.atEnd()) {
        QString line = codec->toUnicode(file.readLine());  // the line break stays
        if (lines.isEmpty() && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        lines << line;
    }
    return lines;
}

void TSImportCmdDialog::loadFile(const QString& path)
{
    rawModel->setLines(readLines(path), separator);
    readFile();
}

void TSImportCmdDialog::readFile()
{
    const int positionId = ui->PositionCombo->currentData().toInt();
    const QStringList& lines = rawModel->lines();
    TSImportTemplate tpl(templateIndex);
    clearMeasures();
    updateStatistics();
    ui->ReadProgress->setMaximum(lines.size());
    ui->ReadProgress->setFormat(QStringLiteral("%p% (%v / %m)"));
    validator.clearCache();

    // One set of lookups for every record of the read: the wells of the chosen
    // position (or of the whole table), cycles, devices and performers.
    MeasureLookupSet lookups;
    const bool wholeTable = ui->AllDatabase->isChecked();
    lookups.load(QStringLiteral("ts_elements"), positionId, wholeTable);

    PreviewFill fill(ui->measuresView, proxyModel, measuresModel);
    int header = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (tpl.isHeaderRow(lines[i], separator)) {
            header = i;
            continue;
        }
        if (header < 0 || !tpl.parseRow(splitMeasureLine(lines[i], separator)) || tpl.name().isEmpty())
            continue;
        auto* record = new TSMeasure(lookups);
        if (!wholeTable)
            record->positionId = positionId;
        record->setElementByName(tpl.name());
        if (tpl.dateTime().isValid())
            record->setCycleByDate(tpl.dateTime());
        record->setDeviceBySerial(tpl.serial());
        double air = 0;
        record->airTemperature = measurenumber::read(tpl.airTemperature(), air) ? air : 0;
        // A series that does not read is previewed without data.
        if (tpl.readSeries(*record, lines[header], lines[i], separator) != 0)
            record->points.clear();
        addMeasureRow(record);
        if (i % 1024 == 0)
            ui->ReadProgress->setValue(i);
    }
    ui->ReadProgress->setValue(lines.size());
    fill.finish();
    updateStatistics();
}

void TSImportCmdDialog::addMeasureRow(TSMeasure* record)
{
    const QScopedValueRollback<bool> hold(quiet, true);
    const bool complete = record->isValid();
    auto* status = new PreviewItem(record->validationMessage(QStringLiteral("\n")));
    status->setCheckable(true);
    status->setEditable(false);
    status->setCheckState(complete ? Qt::Checked : Qt::Unchecked);
    status->setEnabled(complete);
    status->setData(QVariant::fromValue(record), Qt::UserRole);

    auto* element =
        new PreviewItem(QStringLiteral("%1 (ID: %2)").arg(record->elementName, QString::number(record->elementId)));
    element->setData(record->elementId, Qt::UserRole);
    auto* cycle = new PreviewItem(comboTextOf(ui->CyclesCombo, record->cycleId));
    cycle->setData(record->cycleId, Qt::UserRole);
    auto* device = new PreviewItem(comboTextOf(ui->DeviceCombo, record->deviceId));
    device->setData(record->deviceId, Qt::UserRole);
    auto* performer = new PreviewItem(comboTextOf(ui->OperatorCombo, record->performerId));
    performer->setData(record->performerId, Qt::UserRole);
    auto* air = new PreviewItem(QString::number(record->airTemperature, 'g', 6));
    air->setData(record->airTemperature, Qt::UserRole);

    const QString dataText = record->points.isEmpty() ? QStringLiteral("Нет данных") : QStringLiteral("Просмотр");
    auto* data = new PreviewItem(dataText);
    data->setData(dataText, kButtonTextRole);
    data->setData(QVariant::fromValue(record->points.isEmpty() ? nullptr : record), Qt::UserRole);
    data->setEditable(false);

    const int flags = complete ? validateMeasure(record) : 0;
    auto* validity = new PreviewItem(TSMeasure::validityText(flags, QStringLiteral("\n")));
    validity->setData(flags, Qt::UserRole);
    validity->setEditable(false);

    measuresModel->appendRow({status, element, cycle, device, performer, air, data, validity});
    measures.append(record);
}

TSMeasure* TSImportCmdDialog::recordAt(int row) const
{
    if (row < 0 || row >= measures.size() || row >= measuresModel->rowCount())
        return nullptr;
    QStandardItem* status = measuresModel->item(row, StatusColumn);
    return status ? status->data(Qt::UserRole).value<TSMeasure*>() : nullptr;
}

void TSImportCmdDialog::refreshRow(int row)
{
    TSMeasure* record = recordAt(row);
    if (!record)
        return;
    {
        const QScopedValueRollback<bool> hold(quiet, true);
        QStandardItem* status = measuresModel->item(row, StatusColumn);
        const bool complete = record->isValid();
        const bool noData = !std::isfinite(record->airTemperature) || record->points.isEmpty();
        status->setText(complete && noData ? QStringLiteral("Нет данных")
                                           : record->validationMessage(QStringLiteral("\n")));
        const bool writable = complete && std::isfinite(record->airTemperature);
        status->setCheckState(writable ? Qt::Checked : Qt::Unchecked);
        status->setEnabled(writable);
        if (QStandardItem* validity = measuresModel->item(row, ValidityColumn)) {
            const int flags = validateMeasure(record);
            validity->setText(TSMeasure::validityText(record->validity, QStringLiteral("\n")));
            validity->setData(flags, Qt::UserRole);
        }
    }
    ui->measuresView->resizeRowToContents(proxyModel->mapFromSource(measuresModel->index(row, 0)).row());
}

void TSImportCmdDialog::HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (quiet || measures.isEmpty())
        return;
    const int first = qMax(topLeft.row(), 0);
    const int last = qMin(bottomRight.row(), measures.size() - 1);
    for (int row = first; row <= last; ++row) {
        TSMeasure* record = recordAt(row);
        if (!record)
            continue;
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            QStandardItem* cell = measuresModel->item(row, col);
            if (!cell)
                continue;
            const int id = cell->data(Qt::UserRole).toInt();
            switch (col) {
            case ElementColumn: record->setElementById(id); break;
            case CycleColumn: record->setCycleById(id); break;
            case DeviceColumn: record->setDeviceById(id); break;
            case PerformerColumn: record->setPerformerById(id); break;
            case AirColumn: {
                double air = 0;
                if (measurenumber::read(cell->text(), air))
                    record->airTemperature = air;
                break;
            }
            default: break;
            }
        }
        refreshRow(row);
    }
    updateStatistics();
}

void TSImportCmdDialog::giveToAll(int column, QComboBox* combo)
{
    const int id = combo ? combo->currentData().toInt() : -1;
    const QString text = combo ? combo->currentText() : QString();
    const double air = ui->EnvTempSpin->value();
    proxyModel->setDynamicSortFilter(false);
    {
        const QScopedValueRollback<bool> hold(quiet, true);
        for (int row = 0; row < measuresModel->rowCount(); ++row) {
            QStandardItem* cell = measuresModel->item(row, column);
            if (!cell)
                continue;
            if (column == AirColumn) {
                cell->setText(QString::number(air, 'f', 2));
                cell->setData(air, Qt::UserRole);
            } else {
                cell->setText(text);
                cell->setData(id, Qt::UserRole);
            }
            TSMeasure* record = recordAt(row);
            if (!record)
                continue;
            switch (column) {
            case PerformerColumn: record->setPerformerById(id); break;
            case DeviceColumn: record->setDeviceById(id); break;
            case CycleColumn: record->setCycleById(id); break;
            case AirColumn: record->airTemperature = air; break;
            default: break;
            }
            refreshRow(row);
        }
    }
    proxyModel->setDynamicSortFilter(true);
    proxyModel->invalidate();
    updateStatistics();
}

void TSImportCmdDialog::BTNOperatorToAll_clicked()
{
    giveToAll(PerformerColumn, ui->OperatorCombo);
}

void TSImportCmdDialog::BTNToolToAll_clicked()
{
    giveToAll(DeviceColumn, ui->DeviceCombo);
}

void TSImportCmdDialog::BTNCyclesToAll_clicked()
{
    giveToAll(CycleColumn, ui->CyclesCombo);
}

void TSImportCmdDialog::BTNEnvTempToAll_clicked()
{
    giveToAll(AirColumn, nullptr);
}

void TSImportCmdDialog::CycleListBTN_clicked()
{
    if (!runCatalogListDialog(this, QStringLiteral("Циклы измерений"), new CyclesListForm))
        return;
    fillImportCyclesCombo(ui->CyclesCombo);
    reload();
}

void TSImportCmdDialog::DeviceListBTN_clicked()
{
    if (!runCatalogListDialog(this, QStringLiteral("Оборудование"), new DevicesListForm))
        return;
    fillImportDevicesCombo(ui->DeviceCombo);
    reload();
}

void TSImportCmdDialog::PerformersListBTN_clicked()
{
    if (!runCatalogListDialog(this, QStringLiteral("Исполнители"), new PerformersListForm))
        return;
    fillImportPerformersCombo(ui->OperatorCombo);
    reload();
}

void TSImportCmdDialog::clearMeasures()
{
    {
        const QScopedValueRollback<bool> hold(quiet, true);
        measuresModel->removeRows(0, measuresModel->rowCount());
    }
    qDeleteAll(measures);
    measures.clear();
    updateStatistics();
}

void TSImportCmdDialog::updateStatistics()
{
    ui->ReadProgress->setFormat(tsImportStatistics(measures));
}

QString TSImportCmdDialog::errorsText() const
{
    QString text;
    for (int row = 0; row < measuresModel->rowCount(); ++row) {
        QStandardItem* status = measuresModel->item(row, StatusColumn);
        QStandardItem* validity = measuresModel->item(row, ValidityColumn);
        const bool checked = status && status->checkState() == Qt::Checked;
        const bool valid = validity && validity->data(Qt::UserRole).toInt() == ValidData;
        if (checked && valid)
            continue;
        QStringList cells;
        for (int col = 0; col < measuresModel->columnCount(); ++col) {
            QString cell = measuresModel->index(row, col).data().toString();
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cells << cell;
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void TSImportCmdDialog::copyErrors()
{
    QApplication::clipboard()->setText(errorsText());
}

void TSImportCmdDialog::showMeasureData(TSMeasure* record)
{
    if (!record)
        return;
    auto* viewer = new TSDataViewer(this);
    viewer->showMeasure(record);
    viewer->exec();
    delete viewer;
}

void TSImportCmdDialog::ImportBtn_clicked()
{
    QList<BaseMeasure*> chosen;
    for (int row = 0; row < measuresModel->rowCount(); ++row) {
        TSMeasure* record = recordAt(row);
        if (!record)
            continue;
        if ((record->date.isNull() || !record->date.isValid()) && record->cycleId != -1)
            record->date = record->cycleMidDate();
        QStandardItem* status = measuresModel->item(row, StatusColumn);
        if (status && status->checkState() == Qt::Checked)
            chosen << record;
    }
    MeasureImportRun run(projectContext().connection(),
                         {QStringLiteral("\nИмпорт измерений для термоскважины %1 завершен"),
                          QStringLiteral("\nОшибка импорта измерений термоскважины  %1"), QStringLiteral("\n%1")},
                         overwriteQuestion(this, QStringLiteral("Термоскважина ")));
    run.setInvalidDataQuestion(
        [](const BaseMeasure& record) { return !(static_cast<const TSMeasure&>(record).validity & ValidData); },
        invalidDataQuestion(this, QStringLiteral("Термоскважина ")));
    run.setPrinter(hostPrint);
    run.run(chosen);
    m_lastStatements = run.statements();
    validator.clearCache();
}
