#pragma once

#include "elements/ElementRecord.h"
#include "measures/ElementViewHelpers.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QVector>
#include <QWidget>
#include <memory>

struct FieldNumber;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class TSMeasure;
namespace Ui { class TSElementInspectorClass; }

// The object inspector's page of a thermometric well: its row (name,
// position, type, state, coordinates, height, depths) with its measurements.
// "Применить" writes the row and the block reference together; measurements
// are edited or deleted from the table's menu. The palette builds the page
// without a parent, calls loadElement with the block's "element_id", then
// sets `record` and `blockId`.
class TSElementInspector : public QWidget
{
    Q_OBJECT
public:
    TSElementInspector();
    ~TSElementInspector() override;

    bool loadElement(int elementId);
    bool loadMeasures();
    // Writes the page; false (with a message) when it wrote nothing.
    bool applyChanges();
    void openPassport();
    void editMeasure();
    void deleteMeasure();
    void showMeasureMenu(const QPoint& point);

    int elementId() const { return m_elementId; }
    const QVector<TSMeasure*>& measures() const { return m_measures; }
    QStandardItemModel* measuresModel() const { return m_model; }
    QMenu* measureMenu() const { return m_menu; }

    ElementRecord record;
    NcDbObjectId blockId;

private:
    // The typed number of a field; false (with a warning) when it holds none.
    // Reads the field of stored value `stored` (x, y, z, h, design depth,
    // depth), shown with `decimals`: the stored value when left as shown.
    bool readField(const QLineEdit* edit, int stored, int decimals, FieldNumber* value);
    int currentMeasureId() const;

    std::unique_ptr<Ui::TSElementInspectorClass> ui;
    int m_elementId = -1;
    ShownElementFields m_read;  // as loaded
    qint64 m_version = -1;      // of the row as loaded
    // x, y, z, h, design depth and depth as loaded, unrounded.
    double m_stored[6] = {0, 0, 0, 0, 0, 0};
    QStandardItemModel* m_model = nullptr;
    QVector<TSMeasure*> m_measures;
    QMenu* m_menu = nullptr;
};
