#pragma once

#include "elements/ElementBlockIndex.h"
#include "elements/ElementRecord.h"

#include "nrxdbgate/NcDbHostApplicationServices.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/editorreactor.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Keeps the element list's selected rows and the open drawing's pick-first
// set alike: rows selected in the list select their blocks in the drawing
// (the object inspector then shows the element), and element blocks
// selected in the drawing select their rows.
class ElementListDrawingSelection : public NcEditorReactor2
{
public:
    // A selected row's block: its definition and the element's id.
    struct Block
    {
        QString blockDef;
        QString elementId;
    };
    // `selectRows` selects the list's rows of the elements with those ids.
    explicit ElementListDrawingSelection(std::function<void(const QSet<QString>&)> selectRows);
    ~ElementListDrawingSelection() override;

    // The blocks drawn of these become the drawing's pick-first set.
    void pickBlocks(const QVector<Block>& blocks);
    void pickfirstModified() override;

private:
    std::function<void(const QSet<QString>&)> m_selectRows;
    bool m_picking = false;  // the set changed by pickBlocks is not followed back
};

inline ElementListDrawingSelection::ElementListDrawingSelection(std::function<void(const QSet<QString>&)> selectRows)
    : m_selectRows(std::move(selectRows))
{
    NcEditor::instance()->addReactor(this);
}

inline ElementListDrawingSelection::~ElementListDrawingSelection()
{
    NcEditor::instance()->removeReactor(this);
}

inline void ElementListDrawingSelection::pickBlocks(const QVector<Block>& blocks)
{
    if (!ncdbHostApplicationServices()->workingDatabase())
        return;
    QStringList defs;
    for (const Block& block : blocks)
        if (!defs.contains(block.blockDef))
            defs << block.blockDef;
    const ElementBlockIndex index(defs, QStringLiteral("element_id"));
    ads_name set = {0, 0};
    bool any = false;
    for (const Block& block : blocks) {
        const NcDbObjectId id = index.find(block.blockDef, block.elementId);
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
    QSet<QString> ids;
    std::int32_t length = 0;
    ncedSSLength(picked, &length);
    for (std::int32_t i = 0; i < length; ++i) {
        ads_name entity;
        NcDbObjectId id;
        if (ncedSSName(picked, i, entity) == RTNORM && ncdbGetObjectId(id, entity) == Nc::eOk) {
            const QString elementId = ElementRecord::fromBlockReference(id).attributes.value(QStringLiteral("element_id"));
            if (!elementId.isEmpty())
                ids.insert(elementId);
        }
    }
    ncedSSFree(picked);
    if (!ids.isEmpty())
        m_selectRows(ids);
}
