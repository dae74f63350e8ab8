#pragma once

#include "measures/CatalogEntryDialog.h"
#include "measures/CatalogStorage.h"

#include <QList>
#include <QRect>

// The editor of a catalogue row of texts (a device, a performer): one field
// (a line or a text edit) for each of the catalogue's columns. It creates a
// row, or edits one after loadRow: then only the texts the user changed are
// written (a NULL left empty stays NULL), and nothing when none was.
class CatalogTextsForm : public CatalogEntryDialog
{
    Q_OBJECT
public:
    // Turns the dialog into the editor of that row; false when the row
    // cannot be read (the dialog then says so and cannot save).
    bool loadRow(int id);

protected:
    CatalogTextsForm(QWidget* parent, const TextsCatalog& catalog);

    // Called once the ui is set up: the fields in the order of the
    // catalogue's columns, the buttons, and where the message goes that the
    // row cannot be read.
    void setUpFields(const QList<QWidget*>& fields, QPushButton* save, QPushButton* cancel, const QRect& messagePlace);

    bool write(QString* error) override;

private:
    QStringList texts() const;

    const TextsCatalog& m_catalog;
    QList<QWidget*> m_fields;
    QStringList m_loaded;
    QPushButton* m_save = nullptr;
    QRect m_messagePlace;
};
