#pragma once

#include "core/RowsRead.h"

#include <QDialog>
#include <memory>

namespace Ui { class StateFormClass; }

// Creates one element state (newState) or edits the note and colour of an
// existing one (loadState). The id field's enabled flag is the mode: enabled
// inserts, disabled updates.
class StateForm : public QDialog
{
    Q_OBJECT
public:
    explicit StateForm(QWidget* parent = nullptr);
    ~StateForm() override;

    void newState();
    // Shows the stored state (the defaults when there is none); the refusal
    // when the server could not give its row.
    RowsRead<ReadDone> loadState(const QString& stateId);

    void OkBtn_clicked();
    void ColorIndex_clicked();

private:
    void showColor(int index);

    std::unique_ptr<Ui::StateFormClass> ui;
    QString m_stateId = QStringLiteral("stateid");
    int m_colorIndex = 7;
};
