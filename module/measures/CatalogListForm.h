#pragma once

#include "measures/CataloguePages.h"
#include "measures/ListFormIcons.h"

#include <QDialog>
#include <QVector>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QPoint;
class QToolButton;

namespace sql {
class Result;
}

// What the catalogue lists (cycles, devices, performers) share: the list
// filled from the catalogue's statement with the row id as user data, the
// create, edit and delete buttons with their icons and context menu, and the
// editor run centred on the host's main window. A list fills the hooks with
// its statement, entry text, editor and delete texts.
class CatalogListForm : public QWidget
{
    Q_OBJECT
public:
    // Refills the list from the table ("\nНе установлено соединение с базой
    // данных\n" and no change without a connection).
    void reload();

public slots:
    void prepare_context(const QPoint& position);
    void CreateBtn_clicked();
    void DeleteBtn_clicked();
    void EditBtn_clicked();

protected:
    // What a catalogue list makes different: its statement (the row id
    // first), the columns its entries join with " - ", its editor (of the row
    // id, or a new row without one; true when accepted), the delete step's
    // table, id column, refusal and question (%1 = the entry's text), and the
    // explorer page that shows the same catalogue.
    struct Catalogue
    {
        QString statement;
        QVector<int> entryColumns;
        bool (*runEditor)(QWidget* parent, const int* id);
        QString table;
        QString column;
        QString refusal;
        QString question;
        CataloguePage page;
    };

    // Runs the editor Form on the row (loaded by Load) or on a new row.
    template <class Form, auto Load>
    static bool runEditorOf(QWidget* parent, const int* id)
    {
        Form form(parent);
        if (id)
            (form.*Load)(*id);
        return form.exec() == QDialog::Accepted;
    }

    CatalogListForm(QWidget* parent, Catalogue catalogue);

    // Called by the form once its ui is set up: icons, context menu and the
    // three buttons; then the list is filled.
    void setUpList(QListWidget* list, QToolButton* create, QToolButton* edit, QToolButton* remove);

    // Runs the dialog centred on the host's main window; true when it was
    // accepted.
    static bool runCentered(const std::function<bool(QWidget* wrapper)>& run);

    // After an entry is added (its id in user data); nothing by default.
    virtual void markEntry(QListWidgetItem* item, int id);
    // Actions put above create, edit and delete in the context menu.
    virtual void addLeadingActions(QMenu* menu);
    // After a row was created, edited or deleted: by default the list and the
    // explorer's page reload.
    virtual void entriesChanged(bool created);

private:
    void runEditor(const int* id);

    Catalogue m_catalogue;
    QListWidget* m_list = nullptr;
    ListFormIcons m_icons;
};
