#pragma once

#include <QMap>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;
class StateFilterForm;

// The element-state filter of a map form: the states chosen, the project's at
// first, and the dialog that changes them.
class MapStateFilter
{
public:
    // The project's states and the dialog, a child of the form; the button
    // shows the dialog, and `changed` runs once the user accepts a choice.
    void start(QWidget* form, QAbstractButton* button, const std::function<void()>& changed);
    const QMap<QString, QString>& states() const { return m_states; }
    // " and ( state_id='…'  or … ) " for the marks or wells query; "" when no state is chosen.
    QString condition() const;

private:
    QMap<QString, QString> m_states;
    StateFilterForm* m_dialog = nullptr;
};
