#pragma once

#include "core/FormReadRefusal.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/InspectedRowPage.h"
#include "measures/MeasureListActions.h"
#include "measures/MeasureRows.h"

#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVector>

// An inspector page writing row and block as one unit that also lists the
// element's measurements of the kind's `Measure`: edited in the kind's
// `EditDialog` over the host's main window, deleted by the kind's own
// statement (deleteMeasure), and shown in full by the kind's `Passport`.
template <class Measure, class EditDialog, class Passport>
class InspectedMeasuresPage : public InspectedRowPage
{
public:
    ~InspectedMeasuresPage() override
    {
        if (m_table)
            m_table->setModel(nullptr);
        qDeleteAll(m_measures);
    }

    // False (the list unchanged, the refusal said over the page naming who
    // holds the table) when the ids, the lookup lists or a measurement were
    // refused.
    bool loadMeasures()
    {
        PGconn* conn = projectContext().connection();
        const sql::Result r = sql::execParams(conn, m_measuresQuery, {m_elementId});
        const RowsRead<ReadDone> listed = relistMeasures(
            conn, r, m_elementTable, true, [](const MeasureLookupSet& lookups) { return new Measure(lookups); },
            m_model, &m_measures);
        if (!listed)
            sayFormReadRefused(this, QStringLiteral("Замеры элемента"), listed.why());
        return listed.ok();
    }
    void openPassport()
    {
        runPassportOverHost<Passport>(m_elementId);
        loadMeasures();
    }
    void editMeasure()
    {
        if (editCurrentMeasureOverHost<EditDialog>(m_table, m_model))
            loadMeasures();
    }
    virtual void deleteMeasure() = 0;
    void showMeasureMenu(const QPoint& point) { execMenuAt(m_menu, m_table, point); }

    int elementId() const { return m_elementId; }
    const QVector<Measure*>& measures() const { return m_measures; }
    QStandardItemModel* measuresModel() const { return m_model; }
    QMenu* measureMenu() const { return m_menu; }

protected:
    // `measuresQuery` selects the ids of the element's measurements (the
    // element id as $1) from the table of `elementTable`'s measurements.
    void setupMeasures(QTableView* table, QPushButton* passportButton, const QString& measuresQuery,
                       const QString& elementTable)
    {
        m_table = table;
        m_measuresQuery = measuresQuery;
        m_elementTable = elementTable;
        m_menu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
        m_model = new QStandardItemModel(this);
        setMeasuresTableHeader(table, m_model);
        QObject::connect(passportButton, &QPushButton::clicked, this, [this] { openPassport(); });
        QObject::connect(table, &QWidget::customContextMenuRequested, this,
                         [this](const QPoint& point) { showMeasureMenu(point); });
    }
    int currentMeasureId() const { return currentRowMeasureId(m_table, m_model); }

    QStandardItemModel* m_model = nullptr;

private:
    QVector<Measure*> m_measures;
    QMenu* m_menu = nullptr;
    QTableView* m_table = nullptr;
    QString m_measuresQuery, m_elementTable;
};
