#pragma once

#include "core/FormReadRefusal.h"
#include "elements/ElementKey.h"
#include "palettes/ElementListModel.h"
#include "palettes/ElementMaps.h"

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class ElementListDrawingSelection;
class ElementListProxyFilterModel;
class QAction;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
namespace Ui { class ElementListClass; }

// The page of the element list palette: the monitoring elements of one kind
// or of all seven in a chosen scope (the database, a project, object,
// subobject or position), with their measured cycles and stored pictures.
// Rows filter by name and sort in natural order; a context menu zooms to an
// element, copies cells and reaches the edit operations.
class ElementList : public QWidget
{
    Q_OBJECT
public:
    enum Column { IdCol, NameCol, TypeCol, StateCol, PositionCol, XCol, YCol, ZCol, HCol, MeasuresCol,
                  PhotoCol, AbrisCol, GeocolCol, ColumnCount };

    explicit ElementList(QWidget* parent = nullptr);
    ~ElementList() override;

    // Re-reads the selectors and the table keeping the kind (by index), the
    // scope (by text) and the cycle (by row); the table is loaded once.
    void reload();
    void loadTable();
    void applyHeader();
    void applyColumnVisibility();
    // Distinct rows of the table model holding a selected cell, in no set order.
    QVector<int> selectedSourceRows() const;
    void zoomToElement();
    void copySelection();
    // Selects the rows of those elements (the blocks selected in the drawing):
    // each element's own row, never another kind's with the same id.
    void selectElementRows(const QSet<ElementKey>& elements);
    // The element of a row of the table model: its table and id.
    ElementKey elementOfRow(int row) const;
    // Makes the first scope item with that text current; false when none has it.
    bool selectScopeByText(const QString& text);
    void openPassport();

    // The edit operations of the context menu; each acts on the selected rows.
    void deleteSelected();
    void changeSelectedType();
    void changeSelectedState();
    void moveSelectedToPosition();
    void chooseColumns();
    // Clears the element's dependent rows (dynamic properties, files,
    // inspections, measurements) and deletes the element, all or nothing.
    enum PurgeResult { Deleted, PurgeFailed, DeleteFailed };
    PurgeResult purgeAndDeleteElement(const ElementKey& element);
    const QMap<QString, QStringList>& purgeTables() const { return m_purgeTables; }
    QVector<bool>& columnVisibility() { return m_visible; }

    ElementListModel* tableModel() const { return m_model; }
    ElementListProxyFilterModel* proxyModel() const { return m_proxy; }
    QStandardItemModel* scopeModel() const { return m_scopeModel; }
    const QList<QAction*>& actions() const { return m_actions; }
    // The menu the table shows for its current cell (for the caller to exec).
    QList<QAction*> tableMenuActions() const;


protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct KindTables {
        QString elementTable, measureTable, measureIdColumn, fileTable;
        const StringMap* typeNames;
        bool hasMeasures, hasFiles;
    };

    // The positions', types' and states' names the cells show and offer,
    // kept only when all were read.
    RowsRead<ReadDone> loadNames();
    void fillKindCombo();
    void fillCyclesCombo();
    void loadScopeTree();
    RowsRead<ReadDone> loadElements(const KindTables& kind);
    void loadIcons();
    void initPurgeTables();
    void onCellChanged(int row, int column);
    // Writes the one field of the edited cell, only while the row is as the
    // list read it; otherwise says who changed it and shows its values now.
    void writeRow(int row, int column);
    // The block of a written row in the open drawing of its position takes
    // the edited cell's name or coordinate (and the row's version).
    void updateBlockInOpenDrawing(const ElementKey& element, const QVector<QVariant>& written, qint64 version,
                                  int column);
    void information(const QString& text);
    bool ask(const QString& text);
    // The selected rows' elements and names.
    struct Selected {
        ElementKey element;
        QString name;
    };
    QVector<Selected> selectedElements() const;
    // The value chosen among the choices under the caption (the title too
    // when titled); null when cancelled or nothing was chosen.
    QVariant chooseFrom(const StringMap& choices, const QString& caption, bool titled);
    // Writes the value to each element, says for each "written" or "failed"
    // (with its name) and reloads the list.
    void writeEach(const QVector<Selected>& elements, bool (*write)(PGconn*, const ElementKey&, const QString&),
                   const QString& value, const QString& written, const QString& failed);
    void createActions();
    void onSelectorChanged();
    void onFilterChanged(const QString& text);
    void onSelectionChanged();
    void showTableMenu(const QPoint& point);
    void showHeaderMenu(const QPoint& point);
    QString measuresText(const QString& cycles) const;

    std::unique_ptr<Ui::ElementListClass> ui;
    StringMap m_dmTypes, m_tsTypes, m_rpTypes, m_tssTypes, m_ggsTypes, m_tsgTypes, m_igsTypes, m_states;
    ComboData m_positions;
    QMap<int, QStringList> m_cycles;
    ElementListModel* m_model = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    QStandardItemModel* m_scopeModel = nullptr;
    QTreeView* m_scopeView = nullptr;
    QList<QAction*> m_actions;
    QIcon m_deleteIcon, m_zoomIcon, m_reloadIcon, m_passportIcon, m_positionIcon;
    QStringList m_headers;
    QVector<int> m_widths;
    QVector<bool> m_visible;
    FormRowsRead m_namesRead;
    QMap<QString, QStringList> m_purgeTables;
    bool m_writingCell = false;  // the page's own writes to cells are no edits
    std::unique_ptr<ElementListDrawingSelection> m_drawingSelection;
    bool m_followingDrawing = false;  // rows selected after the drawing are not picked back
};
