#pragma once

#include "core/FormReadRefusal.h"

#include <QDialog>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <libpq-fe.h>

class ElementListProxyFilterModel;
struct ManagerKind;
class QAction;
class QModelIndex;
class QComboBox;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTreeView;

// The widgets of a manager's form, by their object names.
struct ManagerFrameWidgets
{
    QComboBox* ElementTypeCombo;
    QComboBox* BaseCyclesCombo;
    QComboBox* CurrentCyclesCombo;
    QComboBox* PositionCombo;
    QTableView* view;
    QPushButton* CloseBtn;
};

// The frame the measurement and inspection managers share: the kind
// selector, the scope tree, the cycle range, the element table with its check
// boxes and their menu, and the rule of which entries take part.
class ManagerFrameForm : public QDialog
{
    Q_OBJECT
public:
    ~ManagerFrameForm() override;

    QString currentKind() const { return m_kind; }
    const QVector<int>& shownCycles() const { return m_shownCycles; }
    QStandardItemModel* tableModel() const { return m_model; }
    QStandardItemModel* positionModel() const { return m_positionModel; }

    void checkAll();
    void uncheckAll();
    void invertChecks();
    virtual void reloadCycleTable() = 0;

protected:
    explicit ManagerFrameForm(QWidget* parent);
    // Titles the form, builds the frame, loads the table and connects the
    // frame; a double-clicked cell goes to editCell.
    void startFrame(const QString& title, const ManagerFrameWidgets& widgets,
                    const std::function<void(const QModelIndex&)>& editCell);
    // The frame's widgets of a form's generated ui (they bear the same
    // names in every manager), with the form's table view.
    template <class Ui>
    static ManagerFrameWidgets frameWidgets(const Ui& ui, QTableView* view)
    {
        return {ui.ElementTypeCombo, ui.BaseCyclesCombo, ui.CurrentCyclesCombo, ui.PositionCombo, view, ui.CloseBtn};
    }

    void onScopeChanged();
    void onKindChanged();
    void onCycleRangeChanged();
    void showTableMenu(const QPoint& pos);

    // Per entry name: whether it takes part (exactly one row carries the
    // name, and that row is checked).
    QVector<bool> takingPart(const QStringList& entryNames) const;
    // "Цикл <number>", "Цикл ?" for a cycle the copy lacks.
    QString cycleCaption(int cycleId) const;
    QString cycleNumber(int cycleId) const;
    // The cycle of the combo's current item; false, after the warning, without one.
    bool chosenCycle(QComboBox* combo, int* cycleId);
    // The cycle dialog with that title; false when rejected or without a cycle.
    bool askCycle(const QString& title, int* cycleId);
    // The table's header captions after the leading fixed ones.
    QStringList cycleCaptions() const;
    void prepareCell(class QStandardItem* item) const;
    // A prepared cell with `data` under Qt::UserRole; the name cell (the
    // element id as data) is checkable and checked.
    QStandardItem* makeCell(const QString& text, const QVariant& data) const;
    QStandardItem* makeNameCell(const QString& name, int elementId) const;
    // Refills the table with the leading captions, the cycle captions and the
    // rows, apart from the view: a proxy and a view that follow every row cost
    // more than the rows.
    void refillTable(const QStringList& leadingCaptions, const QList<QList<QStandardItem*>>& rows);
    // The selected kind and the project's connection; false without the kind
    // or an open connection.
    bool connectedKind(const ManagerKind** kind, PGconn** conn) const;

    // Reloads the entries of the selected kind and scope with `load` and
    // refills the table: per entry its leading cells, then per shown cycle
    // the text of its id in the cycle with that id as data ("--" and -1
    // without one). Nothing changes without a kind or a connection. A read
    // the server refused is said over the form (`what` was not read, naming
    // who holds the table) and leaves no entry and no row: never elements
    // without their measurements, never the last scope's rows.
    template <class Entry, class LeadingCells, class CycleText>
    void reloadEntries(RowsRead<ReadDone> (*read)(PGconn*, const ManagerKind&, int, int, QVector<Entry>*),
                       const QString& what, QVector<Entry>* entries, const QStringList& leadingCaptions,
                       LeadingCells leadingCells, QMap<int, int> Entry::*ids, CycleText cycleText)
    {
        const ManagerKind* kind = nullptr;
        PGconn* conn = nullptr;
        if (!connectedKind(&kind, &conn))
            return;
        const RowsRead<ReadDone> done = read(conn, *kind, m_scopeLevel, m_scopeId, entries);
        if (!done) {
            entries->clear();
            refillTable(leadingCaptions, {});
            sayFormReadRefused(this, what, done.why());
            return;
        }
        QList<QList<QStandardItem*>> rows;
        for (const Entry& entry : *entries) {
            QList<QStandardItem*> row = leadingCells(entry);
            for (int cycle : m_shownCycles) {
                const auto id = (entry.*ids).constFind(cycle);
                const bool found = id != (entry.*ids).constEnd();
                row << makeCell(found ? cycleText(entry, cycle) : QStringLiteral("--"), found ? id.value() : -1);
            }
            rows << row;
        }
        refillTable(leadingCaptions, rows);
    }

    // takingPart for the entries' element names.
    template <class Entry>
    QVector<bool> takingEntries(const QVector<Entry>& entries) const
    {
        QStringList names;
        names.reserve(entries.size());
        for (const Entry& entry : entries)
            names << entry.elementName;
        return takingPart(names);
    }

    ManagerFrameWidgets w{};
    QStandardItemModel* m_model = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;

private:
    // Builds the table, the cycle range, the kinds and the tree.
    void setupFrame(const ManagerFrameWidgets& widgets);
    void connectFrame();
    void loadCycleRange();
    void fillKindSelector();
    void loadPositionTree();

    QString m_kind;
    int m_scopeLevel = 3;
    int m_scopeId = -1;
    QMap<int, QStringList> m_cycles;
    QVector<int> m_cycleOrder;
    QVector<int> m_shownCycles;
    QStandardItemModel* m_positionModel = nullptr;
    QTreeView* m_positionView = nullptr;
    QAction* m_checkAll = nullptr;
    QAction* m_uncheckAll = nullptr;
    QAction* m_invert = nullptr;
};
