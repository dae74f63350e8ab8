#pragma once

#include "contours/LevelMap.h"

#include <QMap>
#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace Ui { class ColorMapWidgetClass; }
class QStandardItem;
class QStandardItemModel;

// The palette editor embedded by every dialog that colours a map: the built-in and stored palettes,
// the levels of the chosen one in a three-row table (lower bounds, upper bounds, colours), even
// levels for the custom palette, the database and the ".cmp" files. Embedding code preselects with
// selectLevelMap and reads currentMap when its dialog is confirmed.
class ColorMapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ColorMapWidget(QWidget* parent = nullptr);
    ~ColorMapWidget() override;

    void selectLevelMap(int id);
    void reloadLevelMaps();
    void clearLevelMaps();
    void updateTable();
    QMessageBox::StandardButton confirmDiscardChanges();

    QMap<int, LevelMap*> levelMaps;
    LevelMap* currentMap = nullptr;
    int currentId = 0;
    double minValue = -100;
    double maxValue = 100;
    int levelCount = 10;
    bool modified = false;

    void onLevelMapTypeChanged(int index);
    void onColorTableDoubleClicked(const QModelIndex& index);
    void onColorItemChanged(QStandardItem* item);
    void onLevelMinEdited();
    void onLevelMaxEdited();
    void onLevelCountChanged(int value);
    void onWriteDbClicked();
    void onSaveClicked();
    void onLoadClicked();
    void onDeleteClicked();

signals:
    // A palette was chosen (by its id), by the embedding code or in the list.
    void levelMapChanged(int id);

private:
    void boundEdited(bool lower);
    std::unique_ptr<Ui::ColorMapWidgetClass> ui;
    QStandardItemModel* m_model = nullptr;
    bool m_filling = false; // the table is being filled: no edit to take
};
