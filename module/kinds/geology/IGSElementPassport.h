#pragma once

#include "kinds/geology/GeologyLayer.h"
#include "kinds/geology/IGSGeology.h"
#include "measures/ElementViewHelpers.h"

#include <QDialog>
#include <QList>
#include <memory>

class QLineEdit;
class QStandardItemModel;
class QValidator;
struct FieldNumber;
namespace Ui { class IGSElementPassportClass; }

// Row height in pixels of a layer in the passport's column: the thickness in
// millimetres at the drawing scale, at 72 pixels per inch; at least 10.
int igsLayerRowHeight(double thickness, double scale);

// Everything stored about one geology well: general data, geology row and the
// layers drawn as a column at 1:100 or 1:200. Writes the database only.
class IGSElementPassport : public QDialog
{
    Q_OBJECT
public:
    explicit IGSElementPassport(QWidget* parent = nullptr);
    ~IGSElementPassport() override;

    // The well, its geology and layers: all shown, or (a read refused) said
    // over the opener, naming who holds the table, and the passport closed.
    bool loadElement(int elementId);
    void refreshLayerTable();
    void onScaleChanged(int index);
    void editLayers();
    // Writes the page; false (after a message) when nothing was written.
    bool applyChanges();
    // Whether another well of the position (of any, without one) has the name.
    RowsRead<bool> readNameTaken(const QString& name, int positionId) const;

    int elementId() const { return m_elementId; }
    double scale() const { return m_scale; }
    const QVector<GeologyLayer>& layers() const { return m_layers; }
    QStandardItemModel* layerModel() const { return m_model; }

private:
    bool closeRefused(const RowsRead<ReadDone>& read);
    [[nodiscard]] bool readNumber(const QLineEdit* edit, const QString& shown, double loaded, FieldNumber* value);

    std::unique_ptr<Ui::IGSElementPassportClass> ui;
    int m_elementId = -1;
    StoredElementFields m_stored;
    IGSGeology m_geology;
    bool m_dateTouched = false;
    QVector<GeologyLayer> m_layers;
    double m_scale = 100.0;
    QList<QValidator*> m_validators;
    QStandardItemModel* m_model = nullptr;
    QString m_error;
};
