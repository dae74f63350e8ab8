/*
 * Runs the import of borehole temperature series from logger files by filling in the hooks of the
 * shared import dialog. tsImportKind gives that dialog its texts, line reader and record type; the
 * overrides add the air temperature cell, the data button and the verdict of TSImportValidator.
 * Once rows are read, a query for the wells' earlier series is started, and its result is
 * collected when the rows are shown, for validation to compare with. The validator's cache is
 * emptied when a reading starts and again after a write.
 */
#include "kinds/ts/TSImportCmdDialog.h"

#include "kinds/ts/ButtonDelegate.h"
#include "kinds/ts/TSDataViewer.h"
#include "kinds/ts/TSImportTemplate.h"
#include "kinds/ts/TSMeasure.h"
#include "measures/ImportSummary.h"
#include "measures/PreviewFill.h"
#include "core/MeasureNumber.h"
#include "ui_TSImportCmdDialog.h"

#include <QHash>
#include <QSortFilterProxyModel>

#include <cmath>
#include <limits>

namespace {

// Qt::UserRole of the data cell carries the record pointer, so the button's text takes the next
// role.
constexpr int kButtonTextRole = Qt::UserRole + 1;

bool hasData(const TSMeasure* m)
{
    // A missing air temperature is stored NULL: the series is the data.
    return !m->points.isEmpty();
}

MeasureImportKind tsImportKind()
{
    MeasureImportKind kind = namedImportKind(validatingImportKind(),
                                             {QStringLiteral("Импорт измерений термоскважин"), QStringLiteral("ts_elements"),
                                              QStringLiteral("Термоскважина"), QStringLiteral("термоскважины")},
                                             {QStringLiteral("Температура\n воздуха")});
    kind.templateNames = TSImportTemplate::templateNames();
    kind.defaultTemplate = TSImportTemplate::kDefaultFormat;
    kind.kindCaptions.prepend(QStringLiteral("Данные"));
    kind.refreshSeparator = QStringLiteral("\n");
    kind.criterionHint = QStringLiteral("Критерий - \"Глубина замера температуры (min)\" и \"Глубина замера "
                                        "температуры (max)\" позиции скважины; они задаются в паспорте позиции (команда VELKA_POSITION_PROPS).");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений термоскважины  %1");
    kind.commitFailedLine = QStringLiteral("\n%1");
    // The index is both a place in templateNames() and a case of the switch in TSImportTemplate's
    // constructor, so the two must keep the same order.
    kind.makeReader = [](int index) { return std::make_unique<TSImportTemplate>(index); };
    setImportRecord<TSMeasure>(kind);
    kind.hasData = [](const KindMeasure* record) { return hasData(static_cast<const TSMeasure*>(record)); };
    kind.semicolonForEveryTemplate = true;
    kind.remembersUntick = false;
    // The casts here and in the other callbacks rely on TSMeasure being the record type set above.
    // Validity 0 counts as invalid too, since the ValidData bit is missing.
    kind.invalidData = [](const BaseMeasure& record) {
        return !(static_cast<const TSMeasure&>(record).validity & ValidData);
    };
    kind.invalidReason = [](const BaseMeasure& record) {
        const auto& measure = static_cast<const TSMeasure&>(record);
        return TSMeasure::validityText(measure.validity, QStringLiteral(", "), measure.unreadWhy());
    };
    return kind;
}

} // namespace

// Null entries are skipped, records without a series count in total and withoutData, and
// incomplete records with a series count in the total alone. Of four records, one without data,
// one incomplete and two complete with one of them valid, the counts are total 4, withoutData 1,
// verified 2, valid 1 and one asked reason.
QString tsImportStatistics(const QList<TSMeasure*>& records)
{
    ValidatedImportCounts counts;
    // One text for each verdict, shared by its rows: a file's rows have few
    // verdicts between them, and a text a row would cost a file's worth.
    QHash<int, QString> texts;
    const auto reasonOf = [&texts](int validity) {
        auto known = texts.constFind(validity);
        if (known == texts.constEnd())
            known = texts.insert(validity, TSMeasure::validityText(validity, QStringLiteral(" + ")));
        return known.value();
    };
    for (TSMeasure* m : records) {
        if (!m)
            continue;
        ++counts.total;
        // Asked before the data check, so isValid() also runs for records without a series.
        const bool complete = m->isValid();
        if (!hasData(m)) {
            ++counts.withoutData;
            continue;
        }
        if (!complete)
            continue;
        ++counts.verified;
        if (m->validity & ValidData)
            ++counts.valid;
        else
            counts.askedReasons << reasonOf(m->validity);
    }
    return counts.text();
}

TSImportCmdDialog::TSImportCmdDialog(QWidget* parent)
    : MeasureImportDialog(tsImportKind(), parent),
      ui(new Ui::TSImportCmdDialogClass),
      validator(positionElements())
{
    registerTSMeasureMetaType();
    // Creates the widgets, so it must come before every line below that reaches through ui.
    ui->setupUi(this);
    ui->EnvTempSpin->setRange(-100, 100);
    ui->EnvTempSpin->setSingleStep(0.1);
    ui->ReadProgress->setValue(0);
    setupImport(measureImportWidgetsOf(*ui, ui->PerformersListBTN, ui->DeviceListBTN, ui->CycleListBTN));
    setupCopyErrors(ui->CopyErrorsBtn);
    connect(ui->BTNEnvTempToAll, &QToolButton::clicked, this, &TSImportCmdDialog::BTNEnvTempToAll_clicked);
}

// Defined here, where the Ui class is complete: unique_ptr cannot delete a type that the header
// only forward-declares.
TSImportCmdDialog::~TSImportCmdDialog() = default;

QList<TSMeasure*> TSImportCmdDialog::records() const
{
    return recordsAs<TSMeasure>();
}

int TSImportCmdDialog::positionOfElement(int elementId)
{
    return validator.positionOfElement(elementId);
}

void TSImportCmdDialog::installDelegates()
{
    MeasureImportDialog::installDelegates();
    // A view does not own its delegates, so the old one is looked up before it is replaced and
    // deleted after, when the view no longer uses it. With none set the pointer is null and the
    // delete does nothing.
    QAbstractItemDelegate* old = ui->measuresView->itemDelegateForColumn(DataColumn);
    auto* buttons = new ButtonDelegate(ui->measuresView);
    connect(buttons, &ButtonDelegate::btnClicked, this, &TSImportCmdDialog::showMeasureData);
    ui->measuresView->setItemDelegateForColumn(DataColumn, buttons);
    delete old;
}

bool TSImportCmdDialog::verdictOf(KindMeasure* record, bool complete, Verdict* verdict)
{
    auto* measure = static_cast<TSMeasure*>(record);
    // An incomplete row is not validated: it gets flags 0, and its unread reason is not asked for,
    // as that could stem from an earlier validation.
    const int flags = complete ? validator.validate(measure) : 0;
    const QString why = complete ? measure->unreadWhy() : QString();
    // A text with a reason belongs to this record alone, so it bypasses the cache, which is keyed
    // by the flags only.
    if (!why.isEmpty()) {
        *verdict = {TSMeasure::validityText(flags, QStringLiteral("\n"), why), flags};
        return true;
    }
    // A file's rows have few verdicts between them: each text is made once.
    auto known = m_verdictTexts.constFind(flags);
    if (known == m_verdictTexts.constEnd())
        known = m_verdictTexts.insert(flags, TSMeasure::validityText(flags, QStringLiteral("\n")));
    *verdict = {known.value(), flags};
    return true;
}

QVariant TSImportCmdDialog::kindCell(KindMeasure* record, int, int role) const
{
    auto* measure = static_cast<TSMeasure*>(record);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case kButtonTextRole:
        return measure->points.isEmpty() ? QStringLiteral("Нет данных") : QStringLiteral("Просмотр");
    // Without a series the cell holds a null pointer, which showMeasureData ignores.
    case Qt::UserRole: return QVariant::fromValue(measure->points.isEmpty() ? nullptr : measure);
    default: return QVariant();
    }
}

void TSImportCmdDialog::readValueCell(KindMeasure* record, int index, const QString& text)
{
    // An edited air temperature: a number is taken, an empty cell (or one
    // with no digit) holds none; a cell that is no one number keeps the value
    // and refuses its line, saying why, until it is edited again.
    const measurenumber::Cell cell = measurenumber::readCell(text, record->valueUnit(index));
    if (cell.kind == measurenumber::Cell::Refused) {
        record->setValueFault(QStringLiteral("Неверное число %1.").arg(cell.reason));
        return;
    }
    record->setValue(index, cell.isNumber() ? cell.value : std::numeric_limits<double>::infinity());
    // Clears only a fault whose text goes on with «. The series fault from
    // TSImportTemplate::fillValues has a comma in that place and stays, because a new air
    // temperature does not mend an unreadable series.
    if (record->valueFault().startsWith(QStringLiteral("Неверное число «")))
        record->setValueFault(QString());
}

QString TSImportCmdDialog::counters() const
{
    return tsImportStatistics(records());
}

void TSImportCmdDialog::readingStarts()
{
    validator.clearCache();
}

namespace {

// Repeated and negative ids may stay in the list, as the validator's unreadWells drops them before
// a query.
QVector<int> wellsOf(const QList<TSMeasure*>& records)
{
    QVector<int> wells;
    wells.reserve(records.size());
    for (const KindMeasure* record : records)
        wells << record->elementId;
    return wells;
}

} // namespace

void TSImportCmdDialog::givingToAll()
{
    // Reads all wells in one statement; without it earlierOf would send one for each well it does
    // not know yet.
    validator.prefetch(wellsOf(records()));
}

void TSImportCmdDialog::rowsRead()
{
    // The wells' earlier series, which "Все" checks the rows against, are
    // read while the rows are laid out.
    validator.prefetchAhead(wellsOf(records()));
}

void TSImportCmdDialog::rowsShown()
{
    // Puts the rows of the pending query into the cache and frees the connection; with nothing
    // pending it does nothing.
    validator.takeAhead();
}

bool TSImportCmdDialog::isErrorRow(int row) const
{
    // The whole flag value is compared, not one bit: validate sets ValidData only when no other
    // flag is set. A cell without flags reads as 0 and so makes an error row too.
    const bool valid = previewModel()->index(row, ValidityColumn).data(Qt::UserRole).toInt() == ValidData;
    return MeasureImportDialog::isErrorRow(row) || !valid;
}

// The view shows the proxy, so the model row is mapped before its height is set; sorting or
// filtering can place it elsewhere.
void TSImportCmdDialog::refreshMeasureRow(int row)
{
    MeasureImportDialog::refreshMeasureRow(row);
    // Every row redrawn at once is sized once, after.
    if (!redrawingAllRows())
        ui->measuresView->resizeRowToContents(
            previewProxy()->mapFromSource(previewModel()->index(row, StatusColumn)).row());
}

void TSImportCmdDialog::allRowsRedrawn()
{
    PreviewFill::sizeRows(ui->measuresView, previewProxy(), previewModel());
}

void TSImportCmdDialog::BTNEnvTempToAll_clicked()
{
    const double air = ui->EnvTempSpin->value();
    giveToAllRows([this, air](int row, KindMeasure* record) {
        const QModelIndex cell = previewModel()->index(row, AirColumn);
        // The text is rounded to two decimals, so -3.5 shows as -3.50, while the user role and the
        // record take the spin box's value itself.
        previewModel()->setData(cell, QString::number(air, 'f', 2), Qt::DisplayRole);
        previewModel()->setData(cell, air, Qt::UserRole);
        record->setValue(0, air);
    });
}

void TSImportCmdDialog::showMeasureData(TSMeasure* record)
{
    if (!record)
        return;
    // exec() returns when the viewer is closed, so it can be deleted at once; left to its parent,
    // each viewer would live as long as the dialog.
    auto* viewer = new TSDataViewer(this);
    viewer->showMeasure(record);
    viewer->exec();
    delete viewer;
}

void TSImportCmdDialog::writeMeasures(const QList<BaseMeasure*>& chosen)
{
    MeasureImportDialog::writeMeasures(chosen);
    // Must follow the write: the stored rows may now be a well's earlier series, and a cache
    // filled before would go on comparing with the old ones.
    validator.clearCache();
}
