#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

class QComboBox;

namespace Ui {
class ReportSingleCycleSelectionWidgetClass;
}

// Chooses one measurement cycle: a combo of the project's cycles in ascending
// id, preset to the project's current cycle, and a button that opens the
// cycle list dialog. Callers read the cycle id from the combo's current item.
class ReportSingleCycleSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportSingleCycleSelectionWidget(QWidget* parent = nullptr);
    ~ReportSingleCycleSelectionWidget() override;

    // Refills the combo from a fresh copy of the context's cycle cache (the
    // previous copy without a connection).
    void reload();
    // The cycle list dialog "Циклы измерений"; the combo is refilled only after "OK".
    void showCyclesList();

    // The copy of the cycle texts the combo was filled from, and the combo.
    const QMap<int, QStringList>& cycleTexts() const { return m_cycles; }
    QComboBox* cycleCombo() const;

private:
    QMap<int, QStringList> m_cycles;
    Ui::ReportSingleCycleSelectionWidgetClass* ui;
};
