/*
 * Selects the date section under the cursor when a left click ends in the editor's line edit with
 * no text selected.
 */
#include "core/DateSectionClick.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

class SectionOnClick : public QObject
{
public:
    // Parented to the editor, so the filter is deleted with it.
    SectionOnClick(QDateTimeEdit* editor, QLineEdit* text) : QObject(editor), m_editor(editor), m_text(text) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // On release the press has already moved the cursor, and a drag's selection exists to be
        // respected.
        if (watched == m_text && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_text->hasSelectedText()) {
            const int section = m_editor->currentSectionIndex();
            if (section >= 0)
                m_editor->setSelectedSection(m_editor->sectionAt(section));
        }
        return false;
    }

private:
    QDateTimeEdit* m_editor;
    QLineEdit* m_text;
};

} // namespace

void selectSectionOnClick(QDateTimeEdit* editor)
{
    followDateText<SectionOnClick>(editor, false);
}
