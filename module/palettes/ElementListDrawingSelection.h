#pragma once

#include "elements/ElementBlockIndex.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKey.h"
#include "elements/ElementRecord.h"

#include "nrxdbgate/NcDbHostApplicationServices.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/editorreactor.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Keeps the element list's selected rows and the open drawing's pick-first
// set alike: rows selected in the list select their blocks in the drawing
// (the object inspector then shows the element), and element blocks
// selected in the drawing select their rows. Both ways an element is its
// key: a block selects the row of its own kind, never another kind's row
// with the same id.
class ElementListDrawingSelection : public NcEditorReactor2
{
public:
    // `selectRows` selects the list's rows of those elements.
    explicit ElementListDrawingSelection(std::function<void(const QSet<ElementKey>&)> selectRows);
    ~ElementListDrawingSelection() override;

    // The blocks drawn of these elements become the drawing's pick-first set.
    void pickBlocks(const QVector<ElementKey>& elements);
    void pickfirstModified() override;

private:
    std::function<void(const QSet<ElementKey>&)> m_selectRows;
    bool m_picking = false;  // the set changed by pickBlocks is not followed back
};

inline ElementListDrawingSelection::ElementListDrawingSelection(std::function<void(const QSet<ElementKey>&)> selectRows)
    : m_selectRows(std::move(selectRows))
{
    NcEditor::instance()->addReactor(this);
}

inline ElementListDrawingSelection::~ElementListDrawingSelection()
{
    NcEditor::instance()->removeReactor(this);
}

inline void ElementListDrawingSelection::pickBlocks(const QVector<ElementKey>& elements)
{
    if (!ncdbHostApplicationServices()->workingDatabase())
        return;
    // One walk of model space over the definitions of every kind chosen.
    QHash<QString, QStringList> defsOfTable;
    QStringList defs;
    for (const ElementKey& element : elements) {
        if (defsOfTable.contains(element.table))
            continue;
        const QStringList ofTable = elementBlockDefNamesOfTable(element.table);
        defsOfTable.insert(element.table, ofTable);
        defs << ofTable;
    }
    const ElementBlockIndex index(defs, QStringLiteral("element_id"));
    ads_name set = {0, 0};
    bool any = false;
    for (const ElementKey& element : elements) {
        const NcDbObjectId id = index.find(defsOfTable.value(element.table), elementIdText(element.id));
        if (id.isNull())
            continue;
        ads_name entity;
        ncdbGetAdsName(entity, id);
        if (ncedSSAdd(entity, any ? set : nullptr, set) == RTNORM)
            any = true;
    }
    m_picking = true;
    ncedSSSetFirst(any ? set : nullptr, nullptr);
    m_picking = false;
    if (any)
        ncedSSFree(set);
}

inline void ElementListDrawingSelection::pickfirstModified()
{
    if (m_picking)
        return;
    ads_name picked;
    if (ncedSSGet(L"_I", nullptr, nullptr, nullptr, picked) != RTNORM)
        return;
    QSet<ElementKey> elements;
    std::int32_t length = 0;
    ncedSSLength(picked, &length);
    for (std::int32_t i = 0; i < length; ++i) {
        ads_name entity;
        NcDbObjectId id;
        if (ncedSSName(picked, i, entity) == RTNORM && ncdbGetObjectId(id, entity) == Nc::eOk) {
            const ElementKey element = ElementRecord::identityFromBlockReference(id).key();
            if (element.isValid())
                elements.insert(element);
        }
    }
    ncedSSFree(picked);
    if (!elements.isEmpty())
        m_selectRows(elements);
}
