#pragma once

#include "measures/RawLinesModel.h"
#include "measures/MeasureLookups.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QMap>
#include <QModelIndex>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class ElementListProxyFilterModel;
class ImportEncodingChoice;
class KindMeasure;
class MeasureLineReader;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolButton;

// The widgets of a kind's import form, by the object names every kind's form uses.
struct MeasureImportWidgets
{
    QRadioButton *SeparatorSemi, *SeparatorComma, *SeparatorTab, *SeparatorSpace, *SeparatorCustom;
    QLineEdit* CustomSepValue;
    QComboBox* ImportTemplate;
    QRadioButton *EncodingCP1251, *EncodingUTF8;
    QLabel* ProjectPosition;
    QCheckBox* AllDatabase;
    QComboBox *PositionCombo, *OperatorCombo, *DeviceCombo, *CyclesCombo;
    QToolButton *BTNPerformersList, *BTNOperatorToAll, *BTNDevicesList, *BTNToolToAll, *BTNCycleList, *BTNCyclesToAll;
    QLineEdit* FileName;
    QPushButton* OpenFileBtn;
    QTableView *RawInput, *measuresView;
    QProgressBar* ReadProgress;
    QPushButton *ImportBtn, *CloseBtn;
};

template <class Form>
MeasureImportWidgets measureImportWidgetsOf(Form& f)
{
    return {f.SeparatorSemi, f.SeparatorComma, f.SeparatorTab, f.SeparatorSpace, f.SeparatorCustom,
            f.CustomSepValue, f.ImportTemplate, f.EncodingCP1251, f.EncodingUTF8, f.ProjectPosition,
            f.AllDatabase, f.PositionCombo, f.OperatorCombo, f.DeviceCombo, f.CyclesCombo,
            f.BTNPerformersList, f.BTNOperatorToAll, f.BTNDevicesList, f.BTNToolToAll, f.BTNCycleList,
            f.BTNCyclesToAll, f.FileName, f.OpenFileBtn, f.RawInput, f.measuresView, f.ReadProgress,
            f.ImportBtn, f.CloseBtn};
}

// What one kind's import differs in.
struct MeasureImportKind
{
    QString windowTitle;
    QString elementTable;
    QStringList templateNames;           // also the file dialog's filters
    QStringList valueCaptions;           // the preview's value columns (5 on)
    QString validationSeparator;         // of the first column's text
    int columnWidth = 160;
    // "<Kind noun> " + name + " уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "
    QString overwriteQuestionStart;
    QString rowDoneLine;                 // %1: the element name
    QString rowFailedLine;               // %1: the element name
    QString commitFailedLine = QStringLiteral("\nОшибка записи измерений в базу данных: %1");  // %1: the server's message
    std::function<std::unique_ptr<MeasureLineReader>(int templateIndex)> makeReader;
    std::function<KindMeasure*(const MeasureLookupSet&)> makeRecord;
    // The record as the first column's user-role value (the kind's meta-type).
    std::function<QVariant(KindMeasure*)> recordVariant;
    // Whether a row counts as one with data; unset: every value is set.
    std::function<bool(const KindMeasure*)> hasData;
    // An empty custom separator leaves the previous one in force; otherwise
    // it is taken as it is (every line then stays one cell).
    bool emptySeparatorKeepsLast = true;
};

// The import of one kind's measurements from a measurement file: the file as
// read, one preview row per data line with its element, cycle and device
// found, the performer (and anything not found) given for all rows or per
// cell, and the checked rows written on "Импорт" in one transaction.
class MeasureImportDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { ImportColumn = 0, ElementColumn, CycleColumn, DeviceColumn, PerformerColumn, FirstValueColumn };

    ~MeasureImportDialog() override;

    // What tests and the benchmark read.
    const QList<KindMeasure*>& records() const { return m_records; }
    QStandardItemModel* previewModel() const { return m_preview; }
    RawLinesModel* rawModel() const { return m_raw; }
    // Reads a file as OpenFileBtn does after the file dialog.
    void openFile(const QString& fileName);
    // The counters' text.
    QString countersText() const;
    // Statements the last "Импорт" sent.
    int lastStatements() const { return m_lastStatements; }

public slots:
    void OpenFileBtn_clicked();
    void SeparatorChange_clicked();
    void ConditionChanged();
    void AllDatabase_clicked();
    void ImportTemplate_changed(int index);
    void BTNCycleList_clicked();
    void BTNDevicesList_clicked();
    void BTNPerformersList_clicked();
    void BTNCyclesToAll_clicked();
    void BTNToolToAll_clicked();
    void BTNOperatorToAll_clicked();
    void HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void importMeasures();

protected:
    MeasureImportDialog(const MeasureImportKind& kind, QWidget* parent);
    // Called by the kind's constructor once its form is set up.
    void setupImport(const MeasureImportWidgets& widgets);

    void loadFile(const QString& fileName);
    // Reads the raw model's lines into the preview.
    void readFile();
    void clearMeasures();
    void setupMeasuresHeader();
    void addMeasureRow(KindMeasure* record);
    void refreshMeasureRow(int row);
    void updateCounters();
    // Writes the records of the checked valid rows, in row order, and prints
    // the outcome; the kind's rows, questions and lines unless it writes its own way.
    virtual void writeMeasures(const QList<KindMeasure*>& chosen);

private:
    QStringList readLines(const QString& fileName) const;
    QStringList splitLine(const QString& line) const;
    QList<QStandardItem*> rowItems(KindMeasure* record) const;
    void reread();
    void reloadLookups();
    void installDelegates();
    void giveToAll(int column, QComboBox* combo);
    bool runPicker(const QString& title, QWidget* form, void (*refill)(QComboBox*), QComboBox* combo);

    MeasureImportKind m_kind;
    MeasureImportWidgets w{};
    int m_templateIndex = 0;
    QString m_fileName;
    QString m_separator;
    RawLinesModel* m_raw = nullptr;
    ImportEncodingChoice* m_encoding = nullptr;
    QStandardItemModel* m_preview = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    QList<KindMeasure*> m_records;
    QSet<const KindMeasure*> m_untickedByUser;
    MeasureLookupSet m_lookups;
    QMap<int, QString> m_positionNames;
    bool m_quiet = false;
    int m_lastStatements = 0;
};
