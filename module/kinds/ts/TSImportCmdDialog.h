#pragma once

#include "kinds/ts/TSImportValidator.h"
#include "measures/MeasureImportDialog.h"

#include <QHash>
#include <memory>

class TSMeasure;
namespace Ui { class TSImportCmdDialogClass; }

// "Всего: … | Без данных: … | Верифицированных: … (валидных …, с вопросом при
// импорте …: <verdicts> <n>)" over the records; stores each record's valid flag.
QString tsImportStatistics(const QList<TSMeasure*>& records);

// The import of thermometric measurements from logger files: the file as
// read, one preview row per measurement with its well, cycle and device found,
// the performer and the air temperature given for all rows or per cell, each
// row validated against its position's criterion and its previous
// measurement, and the checked rows written on "Импорт".
class TSImportCmdDialog : public MeasureImportDialog
{
    Q_OBJECT
public:
    explicit TSImportCmdDialog(QWidget* parent = nullptr);
    ~TSImportCmdDialog() override;

    enum Column { StatusColumn = 0, AirColumn = FirstValueColumn, DataColumn, ValidityColumn };

    QList<TSMeasure*> records() const;
    RawLinesModel* rawInputModel() const { return rawModel(); }

    int positionOfElement(int elementId);

public slots:
    void BTNEnvTempToAll_clicked();
    void ImportBtn_clicked() { importMeasures(); }
    void showMeasureData(TSMeasure* record);

protected:
    bool verdictOf(KindMeasure* record, bool complete, Verdict* verdict) override;
    int kindCellCount() const override { return 1; }
    QVariant kindCell(KindMeasure* record, int index, int role) const override;
    // A cell that does not read keeps the temperature.
    void readValueCell(KindMeasure* record, int index, const QString& text) override;
    QString counters() const override;
    void readingStarts() override;
    void givingToAll() override;
    void rowsRead() override;
    void rowsShown() override;
    // A checked row is written whatever its state (an invalid one is asked about).
    bool writesRow(KindMeasure*) const override { return true; }
    // Rows unticked or not valid.
    bool isErrorRow(int row) const override;
    void installDelegates() override;
    void refreshMeasureRow(int row) override;
    void allRowsRedrawn() override;
    void writeMeasures(const QList<BaseMeasure*>& chosen) override;

private:
    std::unique_ptr<Ui::TSImportCmdDialogClass> ui;
    TSImportValidator validator;
    // The verdicts' texts by their flags (those without a reason of their own).
    QHash<int, QString> m_verdictTexts;
};
