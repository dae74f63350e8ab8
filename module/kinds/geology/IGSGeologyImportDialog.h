#pragma once

#include "core/RowsRead.h"
#include "kinds/geology/GeologyImport.h"

#include <QDialog>
#include <memory>
#include <vector>

class QStandardItemModel;
class QTreeView;
namespace Ui { class DMImportCmdDialogClass; }

// Reads the logs of geology wells from one CSV file, matches wells by name
// and layers by EGE code, and replaces the geology of the ticked wells.
class IGSGeologyImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IGSGeologyImportDialog(QWidget* parent = nullptr);
    ~IGSGeologyImportDialog() override;

    void OpenFileBtn_clicked();
    void ImportBtn_clicked();
    void ConditionChanged();
    void ConditionChanged(int);
    void AllDadabase_clicked();
    void EncodingChange_clicked();
    void SeparatorChange_clicked();

    // The wells' names and the EGE codes, or why they could not be read
    // (then kept in m_lookupsUnread: the import writes nothing).
    RowsRead<ReadDone> loadWellNames();
    RowsRead<ReadDone> loadEgeCodes();
    void readRawRows(const QString& fileName);
    void parseFile(const QString& fileName);
    void resetStatusTable();

    QString fileName() const { return m_fileName; }
    QString separator() const { return m_separator; }
    QStandardItemModel* rawModel() const { return m_raw; }
    QStandardItemModel* statusModel() const { return m_status; }
    QTreeView* statusTree() const { return m_tree; }
    const std::vector<std::unique_ptr<GeologyImportWell>>& wells() const { return m_wells; }

private:
    QStringList fileLines(const QString& fileName) const;
    void appendStatusRow(const GeologyImportWell& well);

    std::unique_ptr<Ui::DMImportCmdDialogClass> ui;
    QString m_fileName;
    QString m_separator = QStringLiteral(";");
    QStandardItemModel* m_raw = nullptr;
    QStandardItemModel* m_status = nullptr;
    QTreeView* m_tree = nullptr;
    std::vector<std::unique_ptr<GeologyImportWell>> m_wells;
    GeologyImportLookups m_lookups;
    QString m_lookupsUnread;
};

// The VELKA_IMPORT_GEOLOGY command.
void cmdImportGeology();
