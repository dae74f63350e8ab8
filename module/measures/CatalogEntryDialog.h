#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// What the editors of a catalogue row (cycle, device, performer) share: Save
// writes the row and accepts, a failed write is reported on the command line
// and the dialog stays open; Cancel rejects. An editor whose row cannot be
// read says so and cannot save.
class CatalogEntryDialog : public QDialog
{
    Q_OBJECT
public slots:
    void SaveBtn_clicked();

protected:
    explicit CatalogEntryDialog(QWidget* parent);

    void connectButtons(QPushButton* save, QPushButton* cancel);
    // Disables Save and adds the message "LoadError", which the caller places
    // (geometry or layout).
    QLabel* refuseEditing(QPushButton* save);
    // The dialog edits the row of that id from now on; true.
    bool startEditing(int id);

    // Writes the row; false with the server's message.
    virtual bool write(QString* error) = 0;

    bool m_editing = false;
    int m_id = -1;
};
