#pragma once

#include "elements/ElementRecord.h"
#include "measures/ElementViewHelpers.h"
#include "measures/FieldNumber.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class DMMeasure;
class QAction;
class QMenu;
class QStandardItemModel;
namespace Ui { class DMElementInspectorClass; }

// The object inspector's page of a deformation mark: its row (name, position,
// type, state, coordinates, height) with its measurements. "Применить" writes
// the row and then the block reference; the passport, the measurement edit
// dialog and the deletion of a measurement are reached from here. The palette
// builds the page without a parent, calls loadElement with the block's
// "element_id", then sets `record` and `blockId`.
class DMElementInspector : public QWidget
{
public:
    DMElementInspector();
    ~DMElementInspector() override;

    bool loadElement(int elementId);
    bool loadMeasures();
    // Writes the page; false (with a message) when it wrote nothing.
    bool applyChanges();
    void openPassport();
    void editMeasure();
    void deleteMeasure();
    void showMeasureMenu(const QPoint& point);

    int elementId() const { return m_elementId; }
    const QVector<DMMeasure*>& measures() const { return m_measures; }
    QStandardItemModel* measuresModel() const { return m_model; }
    QMenu* measureMenu() const { return m_menu; }

    ElementRecord record;
    NcDbObjectId blockId;

private:
    void createMeasureMenu();
    // The field's number: the loaded value while the text is as shown, else
    // the typed text read like a file value; false (with a warning) when the
    // text holds no number.
    bool readNumber(const class QLineEdit* edit, double loaded, FieldNumber* value);
    int currentMeasureId() const;

    std::unique_ptr<Ui::DMElementInspectorClass> ui;
    int m_elementId = -1;
    QStandardItemModel* m_model = nullptr;
    QVector<DMMeasure*> m_measures;
    QMenu* m_menu = nullptr;
    double m_x = 0, m_y = 0, m_z = 0, m_h = 0;  // as loaded
    ShownElementFields m_read;  // as loaded
    qint64 m_version = -1;      // of the row as loaded
};
