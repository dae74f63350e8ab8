#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// What the editors of a catalogue row (cycle, device, performer) share: Save
// writes the row and accepts, and is the default button (Enter saves what was
// typed); a failed write is reported on the command line and the dialog stays
// open; Cancel, Escape or the window's close button reject, after asking when
// a field holds something typed since the dialog opened. An editor whose row
// cannot be read says so and cannot save.
class CatalogEntryDialog : public QDialog
{
    Q_OBJECT
public slots:
    void SaveBtn_clicked();
    void reject() override;

protected:
    explicit CatalogEntryDialog(QWidget* parent);

    void connectButtons(QPushButton* save, QPushButton* cancel);
    // Disables Save and adds the message "LoadError", which the caller places
    // (geometry or layout): the row not found, or (`why` given) why it was
    // not read, naming who holds its table.
    QLabel* refuseEditing(QPushButton* save, const QString& why = QString());
    // The dialog edits the row of that id from now on; true.
    bool startEditing(int id);

    // Writes the row; false with the server's message.
    virtual bool write(QString* error) = 0;
    // What is wrong with the input, in the user's words; empty when it may be written.
    virtual QString inputFault() const { return QString(); }
    // Notes what the fields show when the dialog first opens.
    void showEvent(QShowEvent* event) override;

    bool m_editing = false;
    int m_id = -1;

private:
    QStringList m_shownInput;
    bool m_inputNoted = false;
};
