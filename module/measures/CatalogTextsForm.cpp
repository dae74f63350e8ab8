/*
 * Binds the line and text edits of a dialog to the text columns of one catalogue row. setUpFields
 * has to run before loadRow, which relies on the stored fields, save button and message place.
 * loadRow fills the fields and keeps a snapshot of them, and write passes on the columns that
 * differ from that snapshot.
 */
#include "measures/CatalogTextsForm.h"

#include "core/LoadedRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

CatalogTextsForm::CatalogTextsForm(QWidget* parent, const TextsCatalog& catalog)
    : CatalogEntryDialog(parent), m_catalog(catalog)
{
}

void CatalogTextsForm::setUpFields(const QList<QWidget*>& fields, QPushButton* save, QPushButton* cancel,
                                   const QRect& messagePlace)
{
    m_fields = fields;
    m_save = save;
    m_messagePlace = messagePlace;
    connectButtons(save, cancel);
}

bool CatalogTextsForm::loadRow(int id)
{
    QStringList texts;
    const RowsRead<bool> found = readTextsRow(m_catalog, id, &texts);
    if (!found || !*found) {
        refuseEditing(m_save, found.why())->setGeometry(m_messagePlace);
        return false;
    }
    for (int i = 0; i < m_fields.size() && i < texts.size(); ++i) {
        if (auto* line = qobject_cast<QLineEdit*>(m_fields[i]))
            line->setText(texts[i]);
        else if (auto* text = qobject_cast<QTextEdit*>(m_fields[i]))
            text->setPlainText(texts[i]);
    }
    // Read back from the widgets, not copied from the row: a line edit cuts a text at its
    // maxLength, and the cut must not count as a user's change.
    m_loaded = this->texts();
    return startEditing(id);
}

QStringList CatalogTextsForm::texts() const
{
    QStringList texts;
    for (QWidget* field : m_fields) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            texts << line->text();
        else if (auto* text = qobject_cast<QTextEdit*>(field))
            texts << text->toPlainText();
    }
    return texts;
}

bool CatalogTextsForm::write(QString* error)
{
    const QStringList loaded = m_editing ? m_loaded : QStringList();
    return writeTextsRow(m_catalog, m_id, changedColumns(m_catalog.columns, loaded, texts()), m_editing, error);
}
