#pragma once

#include "core/FormReadRefusal.h"
#include "elements/ElementFieldsWrite.h"
#include "elements/ElementRecord.h"
#include "measures/ElementViewHelpers.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

struct FieldNumber;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
typedef struct pg_conn PGconn;

// An object inspector's page that writes its element's row and block as one
// unit: the row is committed only when the drawing took the change. The
// palette builds the page, loads the element, then sets `record` and `blockId`.
class InspectedRowPage : public QWidget
{
public:
    ElementRecord record;
    NcDbObjectId blockId;

    // Writes the page; false (with a message) when it wrote nothing.
    virtual bool applyChanges() = 0;

protected:
    // How the page tells why nothing was written.
    struct Reports
    {
        // The new name could not be checked: why the names were not read.
        std::function<void(const QString&)> nameUnchecked;
        // The row was refused (a name taken, the server's message) or not committed.
        std::function<void(const QString&)> refused;
        // The drawing did not take the change.
        std::function<void()> blockRefused;
    };
    // The page's fields as the user left them.
    struct Change
    {
        ShownElementFields now;
        const FieldNumber& x;
        const FieldNumber& y;
        const FieldNumber& z;
        const FieldNumber& h;
        // The kind's own columns the user changed, written after the shown ones.
        QVector<ElementField> extra = {};
    };
    enum class Outcome { Written, Refused, ChangedMeanwhile };

    // A new name is checked against every name of the kind (the stored name
    // is the element's own), then the row's changed fields, `alongside`
    // (false refuses, after its own message) and the block go in one
    // transaction. Written: `record`, `blockId` and `m_read` hold what was
    // written. ChangedMeanwhile: another user's change was shown, for the
    // page to load the element again. Refused: nothing written, the reason
    // reported.
    Outcome writeRow(const QString& elementTable, int elementId, const Change& change, const Reports& reports,
                     const std::function<bool(PGconn*)>& alongside = {});

    // The fields a page shows its row in; a page without a height field has no `h`.
    struct RowFields
    {
        QLabel* id;
        QLineEdit* name;
        QComboBox *type, *state, *position;
        QLineEdit *x, *y, *z, *h;
    };
    // Fills the combos (the kind's types from `typesTable`) and lets `apply`
    // run applyChanges. Lists the server refused are said once, and writeRow
    // then refuses (saying it again): nothing is written from them.
    void setupRow(const RowFields& fields, const QString& typesTable, QAbstractButton* apply);
    // Reads type_id, element_name, state_id, position_id, x, y, z, h and
    // row_version of the element's row and shows them, the numbers with
    // three decimals; `select` shows a combo's stored value (by default the
    // item holding it, else none). False (nothing changed) when the id has
    // no row; false too when the read was refused, kept as keepRowRead keeps
    // it (`what` names the row: "Данные марки").
    [[nodiscard]] bool showStoredRow(const QString& what, const QString& elementTable, int elementId,
                                     void (*select)(QComboBox*, const QVariant&) = nullptr);
    // Keeps the read of the element's row, `what` naming it. Refused, the
    // page's fields are left uneditable, the refusal is said over the page
    // naming who holds the table, and Apply refuses saying it again (a write
    // from a page not read would put its blanks over the stored values).
    // True when read.
    bool keepRowRead(const QString& what, const RowsRead<ReadDone>& read);
    // True, said again over the page, when the last read of the row was refused.
    bool rowRefusedSaying();
    // The name (trimmed), type, state and position as the user left them.
    ShownElementFields rowAsLeft() const;
    // A number field of loadRow: the stored value while the text is as shown,
    // else the typed number; false (with the warning) for a text without one.
    [[nodiscard]] bool readShownNumber(const QLineEdit* field, double stored, FieldNumber* value);

    int m_elementId = -1;
    StoredElementFields m_read;  // as loaded or as last written
    FormRowsRead m_lists{QStringLiteral("Списки типов и позиций")};

private:
    RowFields m_fields{};
    FormRowsRead m_row{QString()};
};
