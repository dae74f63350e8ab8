// The TABLES section: layers, line types, styles and the other symbol tables.

#include "DxfReading.h"

namespace dxfread {

NcDbObjectId Reader::addRecord(NcDbObjectId tableId, NcDbSymbolTableRecord* record, const std::wstring& name, int line)
{
    if (record->setNameAsRead(name) != Nc::eOk) {
        discard(record);
        fail(line, QStringLiteral("недопустимое имя «%1»").arg(shown(name)));
    }
    auto* t = table<NcDbSymbolTable>(tableId);
    NcDbObject::Internal::setWriteOpen(t, true);
    NcDbObjectId id;
    const Nc::ErrorStatus es = t->add(id, record);
    NcDbObject::Internal::resetOpens(t);
    if (es != Nc::eOk) {
        discard(record);
        fail(line, QStringLiteral("имя «%1» повторяется").arg(shown(name)));
    }
    adopted(record);
    NcDbObject::Internal::resetOpens(record);
    return id;
}

void Reader::tables()
{
    Record r;
    while (true) {
        readRecord(r);
        if (r.type == "ENDSEC")
            return;
        if (r.type != "TABLE")
            fail(r.line, QStringLiteral("ожидалось «0 TABLE» (начало таблицы)"));
        const std::string name = QString::fromStdWString(str(r, 2)).toUpper().toStdString();
        // The writer puts each record in the table of its type: a record in a table of another name,
        // or of none, would be read back from the save in another table than it was read in.
        if (name.empty())
            fail(r.line, QStringLiteral("у таблицы нет имени (код группы 2)"));
        // The tables the drawing has keep their handles; the others' are kept for the writer.
        const std::pair<const char*, NcDbObjectId> own[] = {{"VPORT", m_db.viewportTableId()}, {"LTYPE", m_db.linetypeTableId()},
                                                            {"LAYER", m_db.layerTableId()}, {"UCS", m_db.UCSTableId()},
                                                            {"BLOCK_RECORD", m_db.blockTableId()}};
        const auto* table = std::find_if(std::begin(own), std::end(own), [&](const auto& t) { return name == t.first; });
        m_tableHandle = r.ownHandle();
        keepOwnerLeftOut(r);
        if (table != std::end(own)) {
            rememberHandle(r, ncdbregistry::find(table->second.handle()));
            keepGroups(r, table->second);   // its extension dictionary (the layers' states)
        } else
            keepRecordHandle(r, "TABLE " + name);
        if (const std::int64_t key = dxfkeys::tableHead(name))
            keepCodeStyle(r, key);
        NcDbForeignDrawingData::TableHead head = tableHead(r);
        while (true) {
            readRecord(r);
            if (r.type == "ENDTAB")
                break;
            if (r.type == "ENDSEC" || r.type == "TABLE")
                fail(r.line, QStringLiteral("ожидалось «0 ENDTAB» (конец таблицы)"));
            if (QString::fromUtf8(r.type.data(), int(r.type.size())).toUpper().toStdString() != name)
                fail(r.line, QStringLiteral("в таблице «%1» запись другого типа «%2»").arg(shown(name)).arg(shown(r.type)));
            tableRecord(r);
            ++head.records;
        }
        m_db.foreignData().tableHeads[name] = std::move(head);
    }
}

NcDbForeignDrawingData::TableHead Reader::tableHead(const Record& r) const
{
    NcDbForeignDrawingData::TableHead head;
    std::size_t i = 0;
    for (; i < r.xdataStart && head.count.empty(); ++i)
        if (r.pairs[i].code == 70)
            head.count = std::string(r.pairs[i].value);
    // The table's handle is the writer's to give (R12 has none): one standing after the count
    // would be the handle of the table read back from an R12 save.
    for (; i < r.xdataStart; ++i)
        if (r.pairs[i].code != 5)
            head.rest.push_back(keptPair(r.pairs[i]));
    return head;
}

void Reader::tableRecord(const Record& r)
{
    keepOwnerLeftOut(r, r.type == "DIMSTYLE" ? 105 : 5);
    const std::wstring name = str(r, 2);
    if (r.type == "LAYER") {
        auto* layer = make<NcDbLayerTableRecord>();
        const long long flags = integer(r, 70);
        long long color = integer(r, 62, 7);
        layer->setIsOff(color < 0);
        color = std::llabs(color);
        layer->setColorIndex(color >= 1 && color <= 255 ? int(color) : 7);
        if (const Pair* tc = r.find(420)) {
            const long long rgb = toInt(*tc);
            NcCmColor c;
            c.setRGB(std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF));
            layer->setColor(c);
        }
        layer->setIsFrozen(flags & 1);
        layer->setIsLocked(flags & 4);
        for (const XItem& x : takeOwnXData(r, layer))
            if (x.text == L"HIDDEN")
                layer->setIsHidden(true);
        m_layerLinetypes.emplace_back(layer, str(r, 6, L"Continuous"));
        const NcDbObjectId id = addRecord(m_db.layerTableId(), layer, name, r.line);
        rememberHandle(r, layer);
        if (r.find(420))
            keepColorIndex(r, layer, L"AcDbLayerTableRecord");
        if (const Pair* lt = r.find(6))   // the name of its line type as written
            keepAside(layer, L"AcDbLayerTableRecord", {lt});
        if (const Pair* written = r.find(2); written && escaped(*written))
            keepNameAsWritten(layer, L"AcDbLayerTableRecord", *written);
        if (const Pair* c = r.find(62); c && !r.find(420) && (std::llabs(toInt(*c)) < 1 || std::llabs(toInt(*c)) > 255))
            keepAside(layer, L"AcDbLayerTableRecord", {c});   // a colour of no palette entry
        keepOwner(r, layer);
        // Its printing, line weight, plot style, material and the rest, as read.
        keepGroups(r, id);
        keepOthers(r, layer, dxfgroups::layer());
        keepGroupOrder(r, layer);
    } else if (r.type == "LTYPE") {
        auto* lt = make<NcDbLinetypeTableRecord>();
        lt->setComments(str(r, 3).c_str());
        takeOwnXData(r, lt);
        const NcDbObjectId id = addRecord(m_db.linetypeTableId(), lt, name, r.line);
        rememberHandle(r, lt);
        keepOwner(r, lt);
        // Its pattern (dashes, and the shapes or texts in them), as read; none when it had none.
        keepGroups(r, id);
        keepOthers(r, lt, dxfgroups::linetype());
        keepLeftOut(r, lt, {3, 72, 73, 40});
        keepGroupOrder(r, lt);
    } else if (r.type == "UCS") {
        auto* ucs = make<NcDbUCSTableRecord>();
        ucs->setOrigin(point(r, 10));
        ucs->setXAxis(vector(r, 11, NcGeVector3d::kXAxis));
        ucs->setYAxis(vector(r, 12, NcGeVector3d::kYAxis));
        takeOwnXData(r, ucs);
        keepGroups(r, addRecord(m_db.UCSTableId(), ucs, name, r.line));
        rememberHandle(r, ucs);
        keepOthers(r, ucs, dxfgroups::ucs());
        keepGroupOrder(r, ucs);
    } else if (r.type == "VPORT") {
        auto* t = table<NcDbViewportTable>(m_db.viewportTableId());
        if (t->has(name.c_str()))
            return;   // several "*ACTIVE" entries describe tiled views: the first one is kept
        auto* vp = make<NcDbViewportTableRecord>();
        vp->setCenterPoint(NcGePoint2d(real(r, 12), real(r, 22)));
        vp->setHeight(real(r, 40, 100));
        vp->setWidth(real(r, 41, 1) * vp->height());
        if (const Pair* ratio = r.find(41))
            m_viewRatios.emplace_back(trimmed(ratio->value));
        vp->setViewDirection(vector(r, 16, NcGeVector3d::kZAxis));
        vp->setTarget(point(r, 17));
        vp->setUcs(point(r, 110), vector(r, 111, NcGeVector3d::kXAxis), vector(r, 112, NcGeVector3d::kYAxis));
        takeOwnXData(r, vp);
        const NcDbObjectId id = addRecord(m_db.viewportTableId(), vp, name, r.line);
        if (const Pair* ucs = r.find(345))
            m_viewportUcs.emplace_back(vp, toHandle(*ucs));
        rememberHandle(r, vp);
        keepOwner(r, vp);
        keepGroups(r, id);
        keepOthers(r, vp, dxfgroups::viewportRecord());
        // Programs write a viewport of a few groups; the others stay out while they hold the host's values.
        keepLeftOut(r, vp, {110, 79, 146, 13, 23, 14, 24, 15, 25, 16, 17, 42, 43, 44, 50, 51, 71, 72, 73, 74, 75, 76, 77, 78});
        keepGroupOrder(r, vp);
    } else if (r.type == "BLOCK_RECORD") {
        auto* btr = make<NcDbBlockTableRecord>();
        const XItems own = takeOwnXData(r, btr);
        const NcDbObjectId id = addRecord(m_db.blockTableId(), btr, name, r.line);
        rememberHandle(r, btr);
        dynamicDefinition(own, btr, r.line);
        if (const Pair* written = r.find(2); written && escaped(*written))
            keepNameAsWritten(btr, L"AcDbBlockTableRecord", *written);
        // Its layout, units, preview and the rest, as read; no flags when it had none.
        keepGroups(r, id);
        keepOthers(r, btr, dxfgroups::blockRecord());
        keepLeftOut(r, btr, {70});
        keepGroupOrder(r, btr);
    } else if (r.type == "STYLE" || r.type == "DIMSTYLE" || r.type == "VIEW") {
        // Kept as read: dimension styles, table and leader styles point at text styles by handle.
        const Pair* own = r.find(r.type == "DIMSTYLE" ? 105 : 5);
        m_db.foreignData().tableRecords.push_back(keepObject(foreignRecord(r, true), own ? toHandle(*own) : 0));
    } else if (r.type == "APPID") {
        m_db.foreignData().applications.push_back(foreignRecord(r));
    }
}

void Reader::ensureLayer(const std::wstring& name, int line)
{
    auto* layers = table<NcDbLayerTable>(m_db.layerTableId());
    if (layers->has(name.c_str()))
        return;
    auto* layer = make<NcDbLayerTableRecord>();
    const NcDbObjectId id = addRecord(m_db.layerTableId(), layer, name, line);
    m_db.foreignData().recordsNotDefined.push_back(id.handle());   // saved only once needed
}

void Reader::ensureStandardStyles()
{
    auto has = [this](const wchar_t* type) {
        for (const NcDbObjectId& id : m_db.foreignData().tableRecords) {
            const auto* f = NcDbForeignObject::cast(ncdbregistry::find(id.handle()));
            if (f && f->record().type == type)
                // A record's name is its first group 2, as the writer takes it: a later one
                // reading "Standard" does not make the record the style "Standard".
                for (const NcDbForeignPair& p : f->record().pairs)
                    if (p.code == 2) {
                        if (QString::fromStdWString(p.text).compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
                            return true;
                        break;
                    }
        }
        return false;
    };
    auto text = [](short code, const wchar_t* value) {
        NcDbForeignPair p;
        p.code = code;
        p.kind = NcDbForeignPair::Text;
        p.text = value;
        return p;
    };
    auto value = [](short code, const char* v) {
        NcDbForeignPair p;
        p.code = code;
        p.value = v;
        return p;
    };
    // Its reals as the writer writes them in this drawing: a file of the same value in another
    // form read back would take it for written in two.
    auto real = [this](short code, double v) {
        NcDbForeignPair p;
        p.code = code;
        char buf[dxfnumbers::kRealChars];
        p.value = std::string(dxfnumbers::written(buf, v, m_db.foreignData().numbers, &m_db.foreignData().realTexts));
        return p;
    };
    if (!has(L"STYLE")) {
        NcDbForeignRecord style{L"STYLE",
                                {text(100, L"AcDbSymbolTableRecord"), text(100, L"AcDbTextStyleTableRecord"),
                                 text(2, L"Standard"), value(70, "0"), real(40, 0), real(41, 1), real(50, 0),
                                 value(71, "0"), real(42, 2.5), text(3, L"txt"), text(4, L"")}};
        const NcDbObjectId id = keepObject(std::move(style), 0);
        m_db.foreignData().tableRecords.push_back(id);
        m_db.foreignData().recordsNotDefined.push_back(id.handle());
    }
    // A dimension style table read without "Standard" stays without it (the host draws no
    // dimension of its own).
    if (!has(L"DIMSTYLE") && !m_db.foreignData().tableHeads.count("DIMSTYLE")) {
        NcDbForeignRecord dimension{L"DIMSTYLE", {text(100, L"AcDbSymbolTableRecord"), text(100, L"AcDbDimStyleTableRecord"),
                                                  text(2, L"Standard"), value(70, "0")}};
        const NcDbObjectId id = keepObject(std::move(dimension), 0);
        m_db.foreignData().tableRecords.push_back(id);
        m_db.foreignData().recordsNotDefined.push_back(id.handle());
    }
}

} // namespace dxfread
