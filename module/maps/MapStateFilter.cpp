/*
 * Keeps the element states chosen for a map form: start copies the project's choice, an accepted
 * dialog replaces it, and condition builds the query text from the current one.
 */
#include "maps/MapStateFilter.h"

#include "core/ProjectContext.h"
#include "elements/StateFilterForm.h"
#include "elements/StateFilterText.h"

#include <QAbstractButton>

void MapStateFilter::start(QWidget* form, QAbstractButton* button, const std::function<void()>& changed)
{
    m_states = projectContext().stateFilter();
    m_dialog = new StateFilterForm(form);
    // The lambda captures this, so the filter must live as long as the form can deliver clicks.
    QObject::connect(button, &QAbstractButton::clicked, form, [this, changed] {
        if (m_dialog->exec() != QDialog::Accepted)
            return;
        m_states = m_dialog->selectedStates();
        changed();
    });
}

QString MapStateFilter::condition() const
{
    return stateFilterText(m_states, StateFilterStyle::MapDialog, projectContext().connection());
}
