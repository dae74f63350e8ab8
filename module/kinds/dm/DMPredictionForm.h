#pragma once

#include "kinds/dm/DeformationPrediction.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

class DMPredictionChartJK;
class ElementListProxyFilterModel;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
namespace Ui { class DMPredictionFormClass; }

// The deformation prediction: for every mark of a scope its base elevation,
// the scatter about a least-squares line through its measurements between two
// cycles, the predicted elevation and the deformation at a date; chosen marks
// and trends charted; the prognoses exported as a measurement file or stored
// as a named prediction.
class DMPredictionForm : public QDialog
{
public:
    explicit DMPredictionForm(QWidget* parent = nullptr);
    ~DMPredictionForm() override;

    // Table columns.
    enum Column { NameColumn = 0, BaseColumn, ScatterColumn, PrognosisColumn, DeformationColumn, SeriesColumn, TrendColumn };

    void scopeChanged();
    void updateCycleRange();
    void updatePredictionName();
    // The marks of the scope with their measurements; the refusal, the marks
    // listed before kept, when the server gave none.
    RowsRead<ReadDone> loadElements();
    // The prognoses shown for the date and cycles chosen: the marks of a scope
    // are read when it is chosen (or its last read was refused), a new date
    // or cycle range is computed from the measurements held. When they cannot
    // be read the table is emptied and the line under it says why.
    RowsRead<ReadDone> calculate();
    // The same, said in a message box when refused.
    void calculateOrSay();
    void saveChartChecks();
    void itemChanged(QStandardItem* item);
    void updateTrendChart();
    void exportCsv();
    void savePrediction();
    void showPredictionList();

    // What tests read.
    QStandardItemModel* model() const { return m_model; }
    ElementListProxyFilterModel* proxy() const { return m_proxy; }
    const QVector<int>& cycleRange() const { return m_range; }
    const PredictionScope& scope() const { return m_scope; }
    DMPredictionChartJK* chart() const { return m_chart; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillScopeTree();
    void initCycles();
    QDate predictionDate() const;
    QVector<PredictedMark> marksInModelOrder() const;

    std::unique_ptr<Ui::DMPredictionFormClass> ui;
    PredictionScope m_scope;
    QMap<int, QStringList> m_cycles;
    QVector<int> m_cycleOrder;
    QVector<int> m_range;
    QVector<PredictionElement> m_records;
    QHash<int, int> m_recordOf;  // element id -> index in m_records
    // The scope whose marks m_records holds; none before a read or after a refusal.
    std::optional<PredictionScope> m_recordsScope;
    QSet<int> m_seriesMarks;
    QSet<int> m_trendMarks;
    QStandardItemModel* m_model = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    QStringList m_captions;
    QStandardItemModel* m_scopeModel = nullptr;
    QTreeView* m_scopeView = nullptr;
    DMPredictionChartJK* m_chart = nullptr;
};
