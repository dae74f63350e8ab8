#pragma once

#include "palettes/ElementMaps.h"

#include <QDialog>
#include <QVariant>
#include <memory>

class QComboBox;
class QLabel;
namespace Ui { class ElementListChangerClass; }

// Asks for the one value (a type, a state, a position) that the element
// list applies to every selected element. `value` stays null until OK.
class ElementListChanger : public QDialog
{
    Q_OBJECT
public:
    explicit ElementListChanger(QWidget* parent = nullptr);
    ~ElementListChanger() override;

    // One item per key in key order (as texts: "10" before "9"), showing the value.
    void setChoices(const StringMap& choices);
    QLabel* label() const;
    QComboBox* combo() const;

    QVariant value;

private:
    void onOk();

    std::unique_ptr<Ui::ElementListChangerClass> ui;
};
