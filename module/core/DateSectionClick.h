#pragma once

#include <QDateTimeEdit>
#include <QLineEdit>

// A click into the editor's text selects the section under the pointer (day,
// month or year), so that the digits typed next replace it. Without it Qt
// puts them beside the section's digits, where they make no date and are
// dropped: a typed day was ignored until the section was double-clicked.
// A click that selects text itself is left as it is.
void selectSectionOnClick(QDateTimeEdit* editor);

// Makes a `Filter` (constructed with the editor and its line edit) follow the
// editor's text, and the editor itself too when asked; nothing for an editor
// without a line edit.
template <class Filter>
void followDateText(QDateTimeEdit* editor, bool editorToo)
{
    QLineEdit* text = editor ? editor->findChild<QLineEdit*>() : nullptr;
    if (!text)
        return;
    auto* filter = new Filter(editor, text);
    if (editorToo)
        editor->installEventFilter(filter);
    text->installEventFilter(filter);
}
