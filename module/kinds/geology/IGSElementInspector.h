#pragma once

#include "kinds/geology/IGSGeology.h"
#include "measures/InspectedRowPage.h"

#include <memory>

class QLineEdit;
struct FieldNumber;
namespace Ui { class IGSElementInspectorClass; }

// The object inspector's page of a geology well: its row of igs_elements and
// its geology row. "Применить" writes both and the well's block as one unit.
// The palette builds the page without a parent, calls loadElement with the
// block's "element_id", then sets `record` and `blockId`.
class IGSElementInspector : public InspectedRowPage
{
    Q_OBJECT
public:
    IGSElementInspector();
    ~IGSElementInspector() override;

    // The well's row and its geology; geology the server refused is said over
    // the page, and Apply then writes nothing until the well is read again.
    bool loadElement(int elementId);
    RowsRead<ReadDone> readGeology();
    // Writes the page; false (after a message) when nothing was written.
    bool applyChanges() override;
    void openPassport();

    int elementId() const { return m_elementId; }
    const IGSGeology& geology() const { return m_geology; }

private:
    std::unique_ptr<Ui::IGSElementInspectorClass> ui;
    IGSGeology m_geology;
    FormRowsRead m_geologyRead{QStringLiteral("Данные скважины")};
    QString m_error;
};
