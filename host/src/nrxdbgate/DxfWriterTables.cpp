// The TABLES section.

#include "DxfWriting.h"

namespace dxfwrite {

std::vector<const NcDbForeignObject*> Writer::keptRecords(const wchar_t* type) const
{
    std::vector<const NcDbForeignObject*> found;
    for (const NcDbObjectId& id : m_db.foreignData().tableRecords)
        if (auto* f = object<NcDbForeignObject>(id); f && !f->isErased() && f->record().type == type)
            found.push_back(f);
    return found;
}

bool Writer::leftOutRecord(const NcDbObject* record)
{
    const auto& made = m_db.foreignData().recordsNotDefined;
    const std::int64_t id = record->objectId().handle();
    if (m_newDrawing || std::find(made.begin(), made.end(), id) == made.end())
        return false;
    const NamedSinceReading& named = namedSinceReading();
    if (auto* layer = NcDbLayerTableRecord::cast(record))
        return layerAsMade(layer) && !named.layers.count(id);
    if (auto* lt = NcDbLinetypeTableRecord::cast(record))
        return !named.linetypes.count(QString::fromStdWString(lt->getName()).toLower());
    if (auto* vp = NcDbViewportTableRecord::cast(record)) {   // the view "*Active", while nobody set it
        const NcDbViewportTableRecord made;
        NcGePoint3d o, madeO;
        NcGeVector3d x, y, madeX, madeY;
        vp->getUcs(o, x, y);
        made.getUcs(madeO, madeX, madeY);
        return vp->centerPoint() == made.centerPoint() && vp->height() == made.height() && vp->width() == made.width()
            && vp->viewDirection() == made.viewDirection() && vp->target() == made.target() && vp->ucsName().isNull() && o == madeO
            && x == madeX && y == madeY && vp->xDataItems().empty();
    }
    // The text style "Standard"; the dimension style, as the host draws no dimension.
    auto* f = NcDbForeignObject::cast(record);
    return !(f && f->record().type == L"STYLE" && named.standardStyle);
}

bool Writer::layerAsMade(const NcDbLayerTableRecord* layer) const
{
    const NcCmColor c = layer->color();
    return c.isByACI() && c.colorIndex() == 7 && !layer->isLocked() && !layer->isOff() && !layer->isFrozen() && !layer->isHidden()
        && layer->linetypeObjectId().isNull() && layer->xDataItems().empty();
}

const NamedSinceReading& Writer::namedSinceReading()
{
    if (m_namedSinceReading)
        return *m_namedSinceReading;
    NamedSinceReading& named = m_namedSinceReading.emplace();
    const NcDbForeignDrawingData& data = m_db.foreignData();
    auto linetypeOf = [this](const NcDbLayerTableRecord* layer) {
        auto* lt = object<NcDbLinetypeTableRecord>(layer->linetypeObjectId());
        return (lt ? QString::fromStdWString(lt->getName()) : QStringLiteral("Continuous")).toLower();
    };
    for (std::size_t i = m_db.objectCount(); i-- > 0;) {
        const NcDbObject* o = m_db.objectAt(i);
        if (o->objectId().handle() <= data.lastObjectRead)
            break;
        if (o->isErased())
            continue;
        if (auto* ent = NcDbEntity::cast(o)) {
            named.layers.insert(ent->layerId().handle());
            if (ent->linetype() != L"ByLayer")   // written without a line type
                named.linetypes.insert(QString::fromStdWString(ent->linetype()).toLower());
            auto* text = NcDbText::cast(o);
            auto* multiLine = NcDbMText::cast(o);
            if ((text && sameName(text->textStyleName(), L"Standard")) || (multiLine && sameName(multiLine->textStyleName(), L"Standard"))
                || NcDbTable::cast(o))   // a table's cells are written in "Standard"
                named.standardStyle = true;
        } else if (auto* layer = NcDbLayerTableRecord::cast(o)) {
            named.linetypes.insert(linetypeOf(layer));
        }
    }
    // The layers the reading made that are saved name their line types too.
    for (std::int64_t id : data.recordsNotDefined)
        if (auto* layer = object<NcDbLayerTableRecord>(NcDbObjectId(id));
            layer && !layer->isErased() && (!layerAsMade(layer) || named.layers.count(id)))
            named.linetypes.insert(linetypeOf(layer));
    return named;
}

bool Writer::leavesOutTable(const char* name, int count) const
{
    return !m_newDrawing && count == 0 && !m_db.foreignData().tableHeads.count(name);
}

void Writer::tableStart(const char* name, std::int64_t handle, int count)
{
    if (leavesOutTable(name, count)) {   // nothing written, no handle given
        m_tableLeftOut = true;
        return;
    }
    e.str(0, "TABLE");
    codesOfRecord(dxfkeys::tableHead(name));
    e.str(2, name);
    if (!m_r12)   // an R12 table has no handle
        e.handle(5, handle);
    if (handle > 0)
        keptGroups(NcDbObjectId(handle));
    ownerUnlessLeftOut(handle, 0);
    e.str(100, "AcDbSymbolTable");
    if (const auto* read = headAsRead(name, count)) {
        e.raw(70, read->count);
        keptPairs(read->rest);
    } else {
        e.integer(70, count);
    }
}

const NcDbForeignDrawingData::TableHead* Writer::headAsRead(const char* name, int count) const
{
    const auto& heads = m_db.foreignData().tableHeads;
    const auto it = heads.find(name);
    return it != heads.end() && !it->second.count.empty() && it->second.records == count ? &it->second : nullptr;
}

void Writer::tableEnd()
{
    if (std::exchange(m_tableLeftOut, false))
        return;
    e.str(0, "ENDTAB");
    ++m_tablesWritten;
}

void Writer::recordStart(const char* type, std::int64_t handle, std::int64_t owner, const char* subclass, const std::wstring& name,
                 int flags, int hostBits, std::int64_t extensionDictionary)
{
    e.str(0, type);
    styleOfRecord(handle);
    holdInOrderRead(handle);
    e.handle(5, handle);
    if (extensionDictionary) {
        e.str(102, "{ACAD_XDICTIONARY");
        e.handle(360, extensionDictionary);
        e.str(102, "}");
    }
    if (handle > 0) {
        keptGroups(NcDbObjectId(handle));
        startOthers(NcDbObjectId(handle));
    } else {
        endOthers();
    }
    // The owner as read while it is in the drawing (some programs name another than the table).
    const NcDbForeignPair* readOwner = handle > 0 ? takeOther(330, {L"AcDbSymbolTableRecord"}) : nullptr;
    if (readOwner && readOwner->kind == NcDbForeignPair::Handle && kept(readOwner->handle))
        e.handle(330, readOwner->handle);
    else if (!(readOwner && noOwnerAsRead(*readOwner)))
        ownerUnlessLeftOut(handle, owner);
    e.str(100, "AcDbSymbolTableRecord");
    e.str(100, subclass);
    const std::wstring own = QString::fromLatin1(subclass).toStdWString();
    const NcDbForeignPair* written = handle > 0 ? takeOther(2, {own.c_str()}) : nullptr;
    if (written && nameRead(*written) == name)
        keptPair(*written);
    else
        e.str(2, name);
    // A block's record and its start keep their groups with one object: a block record's are
    // those of its subclasses.
    const bool block = std::strcmp(type, "BLOCK_RECORD") == 0;
    const NcDbForeignPair* read = block ? takeOther(70, {L"AcDbSymbolTableRecord", own.c_str()})
                                        : takeOther(70, {L"AcDbSymbolTableRecord", own.c_str(), L""});
    if (read)
        flags = (flags & hostBits) | (int(QByteArray::fromStdString(read->value).trimmed().toLongLong()) & ~hostBits);
    leftOutOf(NcDbObjectId(std::max<std::int64_t>(handle, 0)));   // a block record may have been read without flags
    integerAsRead(70, flags, 0);
    others({L"AcDbSymbolTableRecord"});
}

void Writer::inOrderRead()
{
    const std::vector<short>* read = m_orderRead;
    m_orderRead = nullptr;
    e.hold = false;
    if (!read)
        return;
    // The groups written, a "{...}" group as one, a point's coordinates as one (a file may give all
    // the x before the y, which other readers refuse), an embedded object and all after it as one.
    struct Unit {
        short code;
        int from, to;
    };
    QByteArray& out = e.out;
    std::vector<Unit> units;
    bool inGroup = false;
    for (int at = m_recordFrom; at < out.size();) {
        const int codeEnd = out.indexOf('\n', at);
        const int valueEnd = codeEnd < 0 ? -1 : out.indexOf('\n', codeEnd + 1);
        if (valueEnd < 0)
            return;   // no pairs: left as written
        const short code = short(out.mid(at, codeEnd - at).trimmed().toInt());
        if (inGroup) {
            units.back().to = valueEnd + 1;
            inGroup = code != 102;
        } else if (code == 101) {
            units.push_back({code, at, out.size()});
            break;
        } else if (!units.empty() && isPointX(units.back().code) && (code == units.back().code + 10 || code == units.back().code + 20)) {
            units.back().to = valueEnd + 1;
        } else {
            units.push_back({code, at, valueEnd + 1});
            inGroup = code == 102 && out.at(codeEnd + 1) == '{';
        }
        at = valueEnd + 1;
    }
    // A run of groups whose codes repeat (a polyline's vertices, a hatch's paths, a text's chunks)
    // is written as the host writes it, as one, where the run read began: matched code by code, a
    // bulge given to another vertex would land at the vertex read with one. Any other group takes
    // the place its code had as read where that place is its own beyond doubt (its code's only
    // group read and written, or a marker or "{...}" group written as often as read); the rest (a
    // group the record was read without) follows the group written before it.
    std::map<short, std::vector<int>> placesRead;
    for (std::size_t i = 0; i < read->size(); ++i)
        placesRead[(*read)[i]].push_back(int(i));
    std::map<short, std::size_t> written;
    for (const Unit& u : units)
        ++written[u.code];
    auto timesRead = [&](short code) {
        const auto it = placesRead.find(code);
        return it == placesRead.end() ? std::size_t(0) : it->second.size();
    };
    auto repeating = [&](short code) { return code != 100 && code != 102 && (timesRead(code) > 1 || written[code] > 1); };
    // One code given more than once (a viewport's second 42), none other, no point's, written as
    // often as read: each of its groups takes its place read, as a marker does.
    short lone = -1;
    for (const auto& [code, places] : placesRead)
        if (repeating(code))
            lone = lone == -1 && !isPointX(code) && places.size() == written[code] ? code : -2;
    for (const auto& [code, times] : written)
        if (repeating(code) && code != lone)
            lone = -2;
    auto repeats = [&](short code) { return code != lone && repeating(code); };
    int runRead = -1, runReadEnd = -1;
    for (std::size_t i = 0; i < read->size(); ++i)
        if (repeats((*read)[i])) {
            runReadEnd = int(i);
            if (runRead < 0)
                runRead = int(i);
        }
    std::ptrdiff_t run = -1, runEnd = -1;
    for (std::size_t j = 0; j < units.size(); ++j)
        if (repeats(units[j].code)) {
            runEnd = std::ptrdiff_t(j);
            if (run < 0)
                run = std::ptrdiff_t(j);
        }
    // A run that spans a subclass marker is no run of one subclass's repeating groups (a record
    // read with its layer given twice, once in each subclass): no place in it is the marker's beyond
    // doubt, and the record is left in the host's order.
    for (int i = std::max(runRead, 0); i <= runReadEnd; ++i)
        if ((*read)[std::size_t(i)] == 100)
            return;
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(run, 0); j <= runEnd; ++j)
        if (units[std::size_t(j)].code == 100)
            return;
    std::map<short, std::size_t> seen;
    std::vector<std::pair<int, std::size_t>> order;
    int place = -1;
    for (std::size_t j = 0; j < units.size(); ++j) {
        const short code = units[j].code;
        const std::size_t k = seen[code]++, times = timesRead(code);
        if (code == 101) {
            place = std::numeric_limits<int>::max();
        } else if (std::ptrdiff_t(j) >= run && std::ptrdiff_t(j) <= runEnd) {
            if (runRead >= 0)
                place = runRead;
        } else if (code == 100 || code == 102 || code == lone) {
            if (times == written[code])
                place = placesRead[code][k];
        } else if (times == 1 && written[code] == 1) {
            const int at = placesRead[code][0];
            if (at < runRead || at > runReadEnd)
                place = at;
        }
        order.emplace_back(place, j);
    }
    if (std::is_sorted(order.begin(), order.end()))
        return;
    std::sort(order.begin(), order.end());
    QByteArray rearranged;
    rearranged.reserve(out.size() - m_recordFrom);
    for (const auto& [where, j] : order)
        rearranged.append(out.constData() + units[j].from, units[j].to - units[j].from);
    out.replace(m_recordFrom, out.size() - m_recordFrom, rearranged);
}

void Writer::tables()
{
    // A file without tables: none but those the drawing now needs.
    const int sectionFrom = e.out.size();
    e.held = !m_newDrawing && m_db.foreignData().tableHeads.empty();
    auto sectionDone = [&] {
        sectionEnd("TABLES");
        if (e.held && m_tablesWritten == 0)
            e.out.resize(sectionFrom);
        e.held = false;
    };
    sectionStart("TABLES");

    // Viewports.
    const auto vports = withoutLeftOut(records<NcDbViewportTableRecord>(m_db.viewportTableId()));
    tableStart("VPORT", m_db.viewportTableId().handle(), int(vports.size()));
    for (auto* vp : vports) {
        recordStart("VPORT", vp->objectId().handle(), m_db.viewportTableId().handle(), "AcDbViewportTableRecord",
                    vp->getName());
        // The groups the host does not interpret: as read, else the host's values.
        realUnlessKept(10, 0);
        realUnlessKept(20, 0);
        realUnlessKept(11, 1);
        realUnlessKept(21, 1);
        e.real(12, vp->centerPoint().x);
        e.real(22, vp->centerPoint().y);
        snapAndGrid();
        if (!(leftOut(16) && vp->viewDirection() == NcGeVector3d::kZAxis))
            e.vector(16, vp->viewDirection());
        if (!(leftOut(17) && vp->target() == NcGePoint3d::kOrigin))
            e.point(17, vp->target());
        e.real(40, vp->height());
        // The width as the ratio the reader makes it of (the one read while the view keeps its size).
        const double height = vp->height(), width = vp->width();
        e.real(41, height > 0 ? e.fewestDigits(width / height, [&](double ratio) { return ratio * height == width; }) : 1.0);
        realUnlessKept(42, 50);
        realUnlessKept(43, 0);
        realUnlessKept(44, 0);
        realUnlessKept(50, 0);
        realUnlessKept(51, 0);
        for (const auto& [code, value] : {std::pair{71, 0}, {72, 100}, {73, 1}, {74, 3}, {75, 0}, {76, 0}, {77, 0}, {78, 0}})
            integerUnlessKept(code, value);
        NcGePoint3d o;
        NcGeVector3d x, y;
        vp->getUcs(o, x, y);
        // The world's, left out as the file left it out.
        if (!(leftOut(110) && o == NcGePoint3d::kOrigin && x == NcGeVector3d::kXAxis && y == NcGeVector3d::kYAxis)) {
            e.point(110, o);
            e.vector(111, x);
            e.vector(112, y);
        }
        if (!m_r12) {   // R12 gives a viewport no coordinate system of its own
            if (!leftOut(79))
                integerUnlessKept(79, 0);
            if (!leftOut(146))
                realUnlessKept(146, 0);
        }
        if (!vp->ucsName().isNull() && vp->ucsName().isValid() && !vp->ucsName().isErased())
            e.handle(345, vp->ucsName().handle());
        recordEnd(vp);
    }
    tableEnd();

    // Line types, but those the file did not define while nobody needs them.
    const auto ltypes = withoutLeftOut(records<NcDbLinetypeTableRecord>(m_db.linetypeTableId()));
    tableStart("LTYPE", m_db.linetypeTableId().handle(), int(ltypes.size()));
    for (auto* lt : ltypes) {
        recordStart("LTYPE", lt->objectId().handle(), m_db.linetypeTableId().handle(), "AcDbLinetypeTableRecord",
                    lt->getName());
        if (!lt->comments().empty() || !leftOut(3))
            e.str(3, lt->comments());
        // The pattern as read (none when it had none); a plain line for one the host made.
        for (const auto& [code, value] : {std::pair{72, 65}, {73, 0}})
            if (keeps(code) || !leftOut(code))
                integerUnlessKept(code, value);
        if (keeps(40) || !leftOut(40))
            realUnlessKept(40, 0);
        recordEnd(lt);
    }
    tableEnd();

    // Layers, but those the file did not define while nobody needs them.
    const auto layers = withoutLeftOut(records<NcDbLayerTableRecord>(m_db.layerTableId()));
    tableStart("LAYER", m_db.layerTableId().handle(), int(layers.size()));
    for (auto* layer : layers) {
        int flags = 0;
        if (layer->isFrozen())
            flags |= 1;
        if (layer->isLocked())
            flags |= 4;
        recordStart("LAYER", layer->objectId().handle(), m_db.layerTableId().handle(), "AcDbLayerTableRecord",
                    layer->getName(), flags, 1 | 4);
        const NcCmColor c = layer->color();
        const int trueIndex = trueColorIndex(c, L"AcDbLayerTableRecord");
        const int index = c.isByACI() ? c.colorIndex() : c.isByColor() ? trueIndex : 7;
        const NcDbForeignPair* noEntry = takeOther(62, {L"AcDbLayerTableRecord"});
        if (noEntry && index == 7)   // a colour of no palette entry, as read
            keptPair(*noEntry);
        else
            e.integer(62, layer->isOff() ? -index : index);
        if (c.isByColor())
            e.integer(420, c.rgb());
        auto* lt = object<NcDbLinetypeTableRecord>(layer->linetypeObjectId());
        const std::wstring linetype = lt ? lt->getName() : std::wstring(L"Continuous");
        const NcDbForeignPair* read = takeOther(6, {L"AcDbLayerTableRecord"});
        e.str(6, read && sameName(read->text, linetype) ? read->text : linetype);
        // Its printing, line weight, plot style, material and the rest as read; the default line
        // weight for a layer of a new drawing.
        if (m_newDrawing)
            integerUnlessKept(370, -3);
        recordEnd(layer);
        if (layer->isHidden()) {
            e.str(1001, "CADHOST_DYN");
            e.str(1000, "HIDDEN");
        }
    }
    tableEnd();

    // Text styles: those read, or the standard one; one the file lacked while nobody needs it, none.
    const auto readStyles = keptRecords(L"STYLE");
    const bool standardStyle = std::any_of(readStyles.begin(), readStyles.end(),
                                           [](const NcDbForeignObject* f) { return named(f->record(), L"Standard"); });
    const auto styles = withoutLeftOut(readStyles);
    const int styleCount = int(styles.size()) + (standardStyle ? 0 : 1);
    const std::int64_t styleTable = tableHandleUnlessLeftOut("STYLE", styleCount);
    tableStart("STYLE", styleTable, styleCount);
    for (const NcDbForeignObject* f : styles)
        foreignRecord(f->record(), f->objectId().handle(), styleTable, nullptr);
    if (!standardStyle) {
        recordStart("STYLE", madeAsRead("STYLE Standard"), styleTable, "AcDbTextStyleTableRecord", L"Standard");
        e.real(40, 0);
        e.real(41, 1);
        e.real(50, 0);
        e.integer(71, 0);
        e.real(42, 2.5);
        e.str(3, "txt");
        e.str(4, "");
    }
    tableEnd();

    const auto views = keptRecords(L"VIEW");
    const std::int64_t viewTable = tableHandleUnlessLeftOut("VIEW", int(views.size()));
    tableStart("VIEW", viewTable, int(views.size()));
    for (const NcDbForeignObject* f : views)
        foreignRecord(f->record(), f->objectId().handle(), viewTable, nullptr);
    tableEnd();

    // Named coordinate systems.
    const auto ucss = records<NcDbUCSTableRecord>(m_db.UCSTableId());
    tableStart("UCS", m_db.UCSTableId().handle(), int(ucss.size()));
    for (auto* ucs : ucss) {
        recordStart("UCS", ucs->objectId().handle(), m_db.UCSTableId().handle(), "AcDbUCSTableRecord", ucs->getName());
        e.point(10, ucs->origin());
        e.vector(11, ucs->xAxis());
        e.vector(12, ucs->yAxis());
        if (!m_r12) {
            integerUnlessKept(79, 0);
            realUnlessKept(146, 0);
        }
        recordEnd(ucs);
    }
    tableEnd();

    // Applications: those read, and those the extended data names besides.
    const auto& readApps = m_db.foreignData().applications;
    std::set<std::wstring> apps = m_apps;
    if (m_newDrawing)
        apps.insert(L"ACAD");
    if (writesOwnData())
        apps.insert(NcDbDxfWriter::appName());
    for (auto it = apps.begin(); it != apps.end();)
        it = std::any_of(readApps.begin(), readApps.end(), [&](const NcDbForeignRecord& r) { return named(r, *it); })
                 ? apps.erase(it)
                 : std::next(it);
    const int appCount = int(readApps.size() + apps.size());
    const std::int64_t appTable = tableHandleUnlessLeftOut("APPID", appCount);
    tableStart("APPID", appTable, appCount);
    for (const NcDbForeignRecord& app : readApps)
        foreignRecord(app, ownAsRead(app, "APPID " + QString::fromStdWString(nameOf(app)).toUpper().toStdString()), appTable, nullptr);
    for (const std::wstring& app : apps)
        recordStart("APPID", madeAsRead("APPID " + QString::fromStdWString(app).toStdString()), appTable, "AcDbRegAppTableRecord", app);
    tableEnd();

    // Dimension styles: those read (a table read without "Standard" stays so), or the standard one
    // (see leftOutRecord()).
    const auto readDimStyles = keptRecords(L"DIMSTYLE");
    const bool addStandard = !m_db.foreignData().tableHeads.count("DIMSTYLE")
                             && std::none_of(readDimStyles.begin(), readDimStyles.end(),
                                             [](const NcDbForeignObject* f) { return named(f->record(), L"Standard"); });
    const auto dimStyles = withoutLeftOut(readDimStyles);
    const int dimStyleCount = int(dimStyles.size()) + (addStandard ? 1 : 0);
    m_tableLeftOut = leavesOutTable("DIMSTYLE", dimStyleCount);
    const std::int64_t dimTable = tableHandleUnlessLeftOut("DIMSTYLE", dimStyleCount);
    if (!m_tableLeftOut) {
        e.str(0, "TABLE");
        codesOfRecord(dxfkeys::tableHead("DIMSTYLE"));
        e.str(2, "DIMSTYLE");
        if (!m_r12)
            e.handle(5, dimTable);
        ownerUnlessLeftOut(dimTable, 0);
        e.str(100, "AcDbSymbolTable");
        if (const auto* read = headAsRead("DIMSTYLE", dimStyleCount)) {
            e.raw(70, read->count);
            keptPairs(read->rest);
        } else {
            e.integer(70, dimStyleCount);
            if (!m_r12) {
                e.str(100, "AcDbDimStyleTable");
                e.integer(71, 0);
            }
        }
    }
    for (const NcDbForeignObject* f : dimStyles)
        foreignRecord(f->record(), f->objectId().handle(), dimTable, nullptr, -1, 105);
    if (addStandard) {
        e.str(0, "DIMSTYLE");
        if (!m_r12)   // R12 gives a dimension style no handle
            e.handle(105, madeAsRead("DIMSTYLE Standard"));
        e.handle(330, dimTable);
        e.str(100, "AcDbSymbolTableRecord");
        e.str(100, "AcDbDimStyleTableRecord");
        e.str(2, "Standard");
        e.integer(70, 0);
    }
    tableEnd();
    // R12 has no block records, but for those some libraries give an R12 file: written as read.
    if (m_r12 && !m_db.foreignData().tableHeads.count("BLOCK_RECORD")) {
        sectionDone();
        return;
    }
    const bool r12 = std::exchange(e.r12, false);
    const bool markers = std::exchange(e.markersLeftOut, e.markersLeftOut || (r12 && markersLeftOut()));

    // Block records, with the dynamic-block declarations.
    const auto blocks = records<NcDbBlockTableRecord>(m_db.blockTableId());
    tableStart("BLOCK_RECORD", m_db.blockTableId().handle(), int(blocks.size()));
    for (auto* btr : blocks) {
        // The draw order lives in the block's extension dictionary, written with the objects.
        // (a dictionary kept as read, with more in it, is the block's already: see its kept groups).
        std::int64_t dictionary = 0;
        if (auto* table = object<NcDbSortentsTable>(btr->sortentsTableId()); table && !table->isErased()) {
            dictionary = m_sortentsDictionaries[btr->objectId()] = madeAsRead("SORTENTS", btr->objectId());
            if (m_db.foreignData().recordHandles.count("SORTENTS KEPT " + std::to_string(btr->objectId().handle()))) {
                m_keptSortentsDictionaries.insert(btr->objectId());
                dictionary = 0;
            }
            // Not named where the file did not name it.
            if (m_db.foreignData().recordHandles.count(dxfkeys::sortentsUnreferenced(btr->objectId().handle())))
                dictionary = 0;
        }
        recordStart("BLOCK_RECORD", btr->objectId().handle(), m_db.blockTableId().handle(), "AcDbBlockTableRecord",
                    btr->getName(), 0, 0, dictionary);
        // Its layout, units, preview and the rest as read; a block of none (one the host made)
        // is explodable and scaled alike, as the format's defaults say.
        others({L"AcDbBlockTableRecord"});
        if (r12)   // read without markers, its layout stands among its start's groups
            for (const NcDbForeignPair* layout : takeOthers(340, {L""}))
                keptPair(*layout);
        endOthers();   // the rest are its start's (see blocks())
        inOrderRead();
        if (!r12) {   // R12's are its block's start's
            xdata(btr);
            dynamicDefinitionXData(btr);
        }
    }
    tableEnd();
    e.r12 = r12;
    e.markersLeftOut = markers;
    sectionDone();
}

} // namespace dxfwrite
