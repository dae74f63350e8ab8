#pragma once

#include "kinds/geology/GeologyLayer.h"
#include "kinds/geology/GeologyLayerStorage.h"

#include <QColor>
#include <QDialog>
#include <QModelIndex>
#include <QVector>
#include <memory>

class QAction;
class QItemSelection;
class QStandardItemModel;
namespace Ui { class BaseLayerEditorDialogClass; }

// The layers of one well in a modal editor: kept contiguous as they are
// edited, validated, and saved whole. Subclasses name the layer table.
class BaseLayerEditorDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { DepthFromColumn = 0, DepthToColumn, ThicknessColumn, HatchColumn, EgeColumn, DescriptionColumn };

    ~BaseLayerEditorDialog() override;

    virtual QString tableName() const;

    int elementId() const { return m_elementId; }
    void setElementId(int id) { m_elementId = id; }
    const QVector<GeologyLayer>& layers() const { return m_layers; }
    const EgeLookups& lookups() const { return m_lookups; }
    QStandardItemModel* model() const { return m_model; }

    // The catalogue and the well's layers; a refusal is said over the
    // opener, once, and the dialog closes as soon as it is shown.
    void loadEgeCatalog();
    void loadLayers();
    void refreshTable();
    void appendLayerRow(int row);
    void restackLayers(int first);
    bool validateLayer(int row, QString* message) const;
    bool validateLayers(QString* message) const;
    void saveLayers();

    static QColor colorFromHex(const QString& text);
    // The folder of the hatch pattern files beside the module.
    static QString patternFolder();

    void onAddLayer();
    void onDuplicateLayer();
    void onDeleteLayer();
    void onMoveLayerUp();
    void onMoveLayerDown();
    void onSaveClicked();
    void onCancelClicked();
    void onSelectionChanged();
    void onCellChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void onContextMenu(const QPoint& position);

protected:
    explicit BaseLayerEditorDialog(QWidget* parent = nullptr);
    // Replaces the layers held (an editor that fills them from elsewhere); the
    // caller refreshes the table.
    void setLayers(const QVector<GeologyLayer>& layers) { m_layers = layers; }

private:
    // Says why a list was not read, once, and closes the dialog as soon as it is shown.
    void closeRefused(const QString& unread);
    int selectedRow() const;
    void selectRow(int row);
    // Adds the layer below the others, restacks it and selects its row.
    void appendLayerAtBottom(const GeologyLayer& layer);
    void connectCellHandler();
    void disconnectCellHandler();
    QPixmap hatchIcon(const GeologyLayer& layer) const;

    std::unique_ptr<Ui::BaseLayerEditorDialogClass> ui;
    int m_elementId = -1;
    QVector<GeologyLayer> m_layers;
    QStandardItemModel* m_model = nullptr;
    EgeLookups m_lookups;
    bool m_refused = false;
    QAction* m_addAction = nullptr;
    QAction* m_duplicateAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_upAction = nullptr;
    QAction* m_downAction = nullptr;
    QMetaObject::Connection m_cellConnection;
};
