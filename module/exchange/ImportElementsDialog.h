#pragma once

#include "core/RowsRead.h"
#include "elements/ElementRecord.h"
#include "exchange/ElementImportLines.h"

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QVector>
#include <memory>

class ImportEncodingChoice;
class QAction;
class QLabel;
class ImportLinesModel;
class ImportPreviewModel;
namespace Ui {
class ImportElementsDialogClass;
}

// Imports a list of elements from a delimited text file into the element
// tables of their positions, or updates elements found by name anywhere in
// the project ("Обновление атрибутов по всей базе").
class ImportElementsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportElementsDialog(QWidget* parent = nullptr);
    ~ImportElementsDialog() override;

    // The rows (and, in the attribute update, the records) of the last preview.
    const QVector<ImportRow>& rows() const { return m_rows; }
    const QVector<ElementRecord>& records() const { return m_records; }
    const ImportColumns& columns() const { return m_columns; }
    bool tsgMode() const { return m_tsgMode; }
    QString separator() const { return m_separator; }
    ImportLinesModel* rawModel() const { return m_rawModel; }
    QString typesTableOf(const QString& typeId) const;

public slots:
    void openFile();
    void runImport();
    void showColumnMenu(const QPoint& at);
    void saveColumnMapping();

private slots:
    void ElType_currentIndexChanged(int index);
    void Position_changed(int index);
    void action_name_triggered();
    void action_xCoord_triggered();
    void action_yCoord_triggered();
    void action_zCoord_triggered();
    void action_hCoord_triggered();
    void action_eCoord_triggered();
    void action_heigth_triggered();
    void action_remove_triggered();
    void action_position_triggered();
    void action_rotation_triggered();
    void DelimiterChanged();
    void EncodingChanged();
    void CustomSepValue_changed();
    void CustomSepValue_text_changed(const QString& text);

private:
    // The lists the dialog offers, read from the project's database; the
    // refusal when the server gave none.
    RowsRead<ReadDone> fillTypes();
    RowsRead<ReadDone> fillPositions();
    RowsRead<ReadDone> loadCatalog();
    RowsRead<ReadDone> showProjectName();
    void fillCatalog(int catalogId);
    QVector<ImportLine> readLines(const QString& path) const;
    // The lines of the file shown that are elements: without the header line.
    QVector<ImportLine> dataLines() const;
    void showColumnsHint();
    void loadRawTable(const QString& path);
    // The preview of the lines of the file shown (as the raw table holds them).
    void refreshPreview();
    void refreshAttributePreview();
    void assignRole(ImportRole role);
    void releaseColumn(int column);
    void clearRolesOfColumn(int column);
    void reloadFile();
    QString typeText(const QString& typeId) const;

    std::unique_ptr<Ui::ImportElementsDialogClass> ui;
    QVector<QPair<QString, QStringList>> m_typeTables;
    QMap<QString, QString> m_elementTableOfTypes;
    QMap<int, QString> m_positionNames;
    QMap<int, QString> m_catalogEntries;
    QStringList m_templateFilters;
    int m_templateIndex = 0;
    QString m_fileName;
    QString m_separator;
    ImportLinesModel* m_rawModel = nullptr;
    ImportPreviewModel* m_previewModel = nullptr;
    ImportEncodingChoice* m_encoding = nullptr;
    QAction* m_roleActions[RoleCount] = {};
    QAction* m_removeAction = nullptr;
    ImportColumns m_columns{};
    bool m_headerLine = false;    // the file's first line names its columns
    QStringList m_appliedHeader;  // the header whose roles were taken last
    int m_columnCount = 0;
    QLabel* m_columnsHint = nullptr;
    double m_defaultElevation = 0, m_defaultHeight = 0, m_defaultGround = 0;
    bool m_tsgMode = false;
    QVector<ImportRow> m_rows;
    QVector<ElementRecord> m_records;
};

// The command VELKA_IMPORT_ELEMENTS.
void cmdImportElements();
