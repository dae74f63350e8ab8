#pragma once

#include "core/RowsRead.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class QLabel;
class QPushButton;

// The modal choice of a catalogue entry before thermal stabilisers are placed.
// Without entries (or when the catalogue cannot be read) the list is empty and
// "Ок" is disabled, so no element is ever placed without an entry; a refused
// read is kept to be said, never taken for an empty catalogue.
class TSGCatalogSelector : public QDialog
{
    Q_OBJECT
public:
    explicit TSGCatalogSelector(QWidget* parent = nullptr);

    // The chosen entry; -1 until "Ок" is pressed.
    int catalogId = -1;

    // Whether the list holds no entry (none in the catalogue, or it could not be read).
    bool isEmpty() const;

    // The catalogue's entries, or why the server refused them.
    RowsRead<ReadDone> readCatalog();
    void fillCatalogList();
    // Why the catalogue was not read when the selector was built; "" when it was.
    const QString& unreadWhy() const { return m_unreadWhy; }

public slots:
    void onOkClicked();

private:
    QMap<int, QString> m_catalog;  // catalog_id -> "name (note)"
    QString m_unreadWhy;
    QLabel* m_label;
    QComboBox* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the selector over the host's main window; the chosen id, -1 when cancelled. With an
// empty or unread catalogue says so on the command line instead (naming who
// holds it) and gives -1.
int chooseTsgCatalogId();
