#pragma once

#include "elements/ElementFieldsWrite.h"
#include "elements/ElementRecord.h"
#include "measures/ElementViewHelpers.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

struct FieldNumber;
typedef struct pg_conn PGconn;

// An object inspector's page that writes its element's row and block as one
// unit: the row is committed only when the drawing took the change. The
// palette builds the page, loads the element, then sets `record` and `blockId`.
class InspectedRowPage : public QWidget
{
public:
    ElementRecord record;
    NcDbObjectId blockId;

protected:
    // How the page tells why nothing was written.
    struct Reports
    {
        // The new name could not be checked: the server's message.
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
    // transaction. Written: `record`, `blockId`, `m_read` and `m_version`
    // hold what was written. ChangedMeanwhile: another user's change was
    // shown, for the page to load the element again. Refused: nothing
    // written, the reason reported.
    Outcome writeRow(const QString& elementTable, int elementId, const Change& change, const Reports& reports,
                     const std::function<bool(PGconn*)>& alongside = {});

    ShownElementFields m_read;  // as loaded or as last written
    qint64 m_version = -1;      // of the row as loaded or as last written
};
