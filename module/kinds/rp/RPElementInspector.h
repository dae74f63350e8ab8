#pragma once

#include "elements/ElementRecord.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLineEdit;
class QMenu;
class QStandardItemModel;
class RPMeasure;
namespace Ui { class RPElementInspectorClass; }

// The object inspector's page of a reference point: its row of rp_elements to
// edit, written to the database and then to the selected block (a change of
// RP kind replaces the block), and the list of its measurements to edit or
// delete; "Паспорт элемента" opens its passport.
class RPElementInspector : public QWidget
{
    Q_OBJECT
public:
    RPElementInspector();
    ~RPElementInspector() override;

    // False (page unchanged) when the query fails.
    bool loadElement(int elementId);
    bool loadMeasures();
    int elementId() const { return m_elementId; }
    QStandardItemModel* measuresModel() const { return m_model; }

    // The selected block, given by the palette.
    ElementRecord elementRecord;
    NcDbObjectId blockId;

public slots:
    // True when the row was written (and the block changed).
    bool apply();
    void openPassport();
    void showMeasureMenu(const QPoint& pos);
    void editMeasure();
    void deleteMeasure();

private:
    int currentMeasureId() const;
    QLineEdit* numberEdit(int i) const;
    void showNumber(int i, double value);
    void warn(const QString& text);

    std::unique_ptr<Ui::RPElementInspectorClass> ui;
    QStandardItemModel* m_model = nullptr;
    QList<RPMeasure*> m_records;
    QMenu* m_menu = nullptr;
    int m_elementId = -1;
    // X, Y, Z and the height as loaded and as shown.
    double m_loaded[4] = {0, 0, 0, 0};
    QString m_shown[4];
};
