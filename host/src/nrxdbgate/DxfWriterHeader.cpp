// The HEADER and CLASSES sections.

#include "DxfWriting.h"

namespace dxfwrite {

void Writer::header()
{
    sectionStart("HEADER");
    const int bodyFrom = e.out.size();
    // The variables in the file's order, the host's own where they stood; a new drawing's, and
    // those the file lacked where the drawing now needs them, after $ACADVER.
    const auto& variables = m_db.foreignData().headerVariables;
    const bool asRead = !m_newDrawing;
    std::set<std::wstring> written;
    if (!m_versionless && std::none_of(variables.begin(), variables.end(), [](const NcDbForeignRecord& v) { return v.type == L"$ACADVER"; }))
        own(L"$ACADVER", written);
    const bool layerAsRead = currentLayerAsRead();
    for (std::size_t place = 0; place < variables.size(); ++place) {
        const NcDbForeignRecord& v = variables[place];
        // Each one's group codes as read, as a record's.
        e.variableStarts();
        codesOfRecord(dxfkeys::headerVariable(place));
        if (v.type == L"$CLAYER" && !v.pairs.empty()) {
            // Each time the file gave it (a reader may take the first or the last): as read while
            // the current layer is the one read, else the drawing's.
            written.insert(v.type);
            e.str(9, "$CLAYER");
            if (layerAsRead)
                keptPairs(v.pairs);
            else
                e.str(8, m_db.clayerName());
        } else if (v.pairs.empty() || ((v.type == L"$EXTMIN" || v.type == L"$EXTMAX") && !unchangedSinceReading())) {
            own(v.type, written);
        } else {
            e.str(9, v.type);
            keptPairs(v.pairs);
        }
    }
    e.variableStarts();   // the host's own after them in the file's style
    NcGePoint3d o;
    NcGeVector3d x, y;
    m_db.getUcs(o, x, y);
    // The extents only where the file gave them: no reader needs them, each works out its own.
    const bool needed[] = {
        !asRead, !asRead, !asRead, !asRead, !asRead || m_db.clayerName() != L"0", !asRead || m_db.tilemode() != 1,
        !asRead || m_db.cvport() != 2,
        !asRead || !o.isEqualTo(NcGePoint3d::kOrigin) || !x.isEqualTo(NcGeVector3d::kXAxis) || !y.isEqualTo(NcGeVector3d::kYAxis),
        true, true};
    const wchar_t* const names[] = {L"$DWGCODEPAGE", L"$INSBASE", L"$EXTMIN", L"$EXTMAX", L"$CLAYER", L"$TILEMODE",
                                    L"$CVPORT", L"$UCSORG", L"$CADHOST_CURRENTVIEWPORT", L"$CUSTOMPROPERTYTAG"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (needed[i])
            own(names[i], written);
    // Entities written with handles, as R12 writes them when this is on.
    if (m_r12 && !m_handlesLeftOut && !headerRead(L"$HANDLING"))
        own(L"$HANDLING", written);
    for (const wchar_t* name : {L"$CADHOST_TITLE", L"$CADHOST_SUBJECT", L"$CADHOST_AUTHOR", L"$CADHOST_KEYWORDS", L"$CADHOST_COMMENTS"})
        own(name, written);
    if (!written.count(L"$HANDSEED"))
        m_handseedPos = e.out.size();
    m_headerHeldNothing = e.out.size() == bodyFrom;
    sectionEnd("HEADER");
}

// A file that names no code page is read in the one its bytes suggest, which the save repeats as
// read. Where the text written suggests another (bytes the save leaves out steered the guess, or
// texts given since), the header names the code page it is written in: read again, its texts and
// the names of its blocks stay as they were.
void Writer::codePageWhereGuessedOtherwise()
{
    if (!e.codec || codePageNamed())
        return;
    dxfcodepage::LikelyCodec likely = m_spilled;
    likely.add(std::string_view(m_head.constData(), std::size_t(m_head.size())));
    if (!e.sink)
        likely.add(std::string_view(e.out.constData(), std::size_t(e.out.size())));
    const QByteArray guessed = likely.codec();
    if (guessed != "UTF-8" && QTextCodec::codecForName(guessed) == e.codec)
        return;
    const QByteArray name = e.codec->name();   // the guesses are "windows-1251" and "windows-1252"
    Emitter page;
    page.numbers = e.numbers;
    page.str(9, "$DWGCODEPAGE");
    page.str(3, ("ANSI_" + name.mid(name.lastIndexOf('-') + 1)).constData());
    m_head.insert(m_handseedPos, page.out);
}

bool Writer::headerRead(const wchar_t* name) const
{
    const auto& variables = m_db.foreignData().headerVariables;
    return std::any_of(variables.begin(), variables.end(), [name](const NcDbForeignRecord& v) { return v.type == name; });
}

// Whether the header written names the code page: the last $DWGCODEPAGE read is the one taken.
bool Writer::codePageNamed() const
{
    if (m_newDrawing)
        return true;
    bool named = false;
    for (const NcDbForeignRecord& v : m_db.foreignData().headerVariables)
        if (v.type == L"$DWGCODEPAGE")
            for (const NcDbForeignPair& p : v.pairs)
                if (p.code == 3) {
                    named = !QString::fromStdWString(p.text).trimmed().isEmpty() || !QByteArray::fromStdString(p.value).trimmed().isEmpty();
                    break;
                }
    return named;
}

bool Writer::currentLayerAsRead() const
{
    // The reader took the last name given; the current layer stayed "0" for a name the file did
    // not define.
    std::wstring read;
    for (const NcDbForeignRecord& v : m_db.foreignData().headerVariables)
        if (v.type == L"$CLAYER")
            for (const NcDbForeignPair& p : v.pairs)
                if (p.code == 8) {
                    read = nameRead(p);
                    break;
                }
    const auto layers = records<NcDbLayerTableRecord>(m_db.layerTableId());
    const bool defined = std::any_of(layers.begin(), layers.end(), [&](const NcDbLayerTableRecord* l) {
        return sameName(l->getName(), read);
    });
    return sameName(defined ? read : L"0", m_db.clayerName());
}

void Writer::own(const std::wstring& name, std::set<std::wstring>& written)
{
    if (!written.insert(name).second)
        return;
    auto& info = const_cast<NcDbDatabase&>(m_db).summaryInfo();
    NcGePoint3d o;
    NcGeVector3d x, y;
    m_db.getUcs(o, x, y);
    if (name == L"$ACADVER") {
        e.str(9, "$ACADVER");
        e.str(1, version().c_str());
    } else if (name == L"$DWGCODEPAGE") {
        e.str(9, "$DWGCODEPAGE");
        e.str(3, "ANSI_1252");
    } else if (name == L"$INSBASE") {
        e.str(9, "$INSBASE");
        e.point(10, NcGePoint3d::kOrigin);
    } else if (name == L"$EXTMIN" || name == L"$EXTMAX") {
        if (!m_extents)
            m_extents = extents();
        const NcDbExtents& ext = *m_extents;
        e.str(9, name == L"$EXTMIN" ? "$EXTMIN" : "$EXTMAX");
        e.point(10, name == L"$EXTMIN" ? ext.minPoint() : ext.maxPoint());
    } else if (name == L"$CLAYER") {
        e.str(9, "$CLAYER");
        e.str(8, m_db.clayerName());
    } else if (name == L"$TILEMODE") {
        e.str(9, "$TILEMODE");
        e.integer(70, m_db.tilemode());
    } else if (name == L"$CVPORT") {
        e.str(9, "$CVPORT");
        e.integer(70, m_db.cvport());
    } else if (name == L"$UCSORG" || name == L"$UCSXDIR" || name == L"$UCSYDIR") {
        // The three go together.
        for (const wchar_t* part : {L"$UCSORG", L"$UCSXDIR", L"$UCSYDIR"})
            written.insert(part);
        e.str(9, "$UCSORG");
        e.point(10, o);
        e.str(9, "$UCSXDIR");
        e.vector(10, x);
        e.str(9, "$UCSYDIR");
        e.vector(10, y);
    } else if (name == L"$CADHOST_CURRENTVIEWPORT") {
        if (!m_handlesLeftOut && !m_db.currentViewportId().isNull() && m_db.currentViewportId().isValid()) {
            e.str(9, "$CADHOST_CURRENTVIEWPORT");
            e.handle(5, m_db.currentViewportId().handle());
        }
    } else if (name == L"$CUSTOMPROPERTYTAG" || name == L"$CUSTOMPROPERTY") {
        written.insert(L"$CUSTOMPROPERTYTAG");
        written.insert(L"$CUSTOMPROPERTY");
        for (const auto& [key, value] : info.customInfo()) {
            e.str(9, "$CUSTOMPROPERTYTAG");
            e.str(1, key);
            e.str(9, "$CUSTOMPROPERTY");
            e.str(1, value);
        }
    } else if (name == L"$HANDLING") {
        e.str(9, "$HANDLING");
        e.integer(70, 1);
    } else if (name == L"$HANDSEED") {
        m_handseedPos = e.out.size();   // known only at the end (see objects())
    } else {
        const std::pair<const wchar_t*, std::wstring> fields[] = {{L"$CADHOST_TITLE", info.title()},
                                                                  {L"$CADHOST_SUBJECT", info.subject()},
                                                                  {L"$CADHOST_AUTHOR", info.author()},
                                                                  {L"$CADHOST_KEYWORDS", info.keywords()},
                                                                  {L"$CADHOST_COMMENTS", info.comments()}};
        for (const auto& [field, value] : fields)
            if (name == field && !value.empty()) {
                e.str(9, field);
                e.str(1, value);
            }
    }
}

NcDbExtents Writer::extents() const
{
    NcDbExtents ext;
    if (auto* ms = object<NcDbBlockTableRecord>(m_db.modelSpaceId()))
        for (const NcDbObjectId& id : ms->entityIds()) {
            NcDbExtents part;
            auto* ent = object<NcDbEntity>(id);
            if (ent && !ent->isErased() && ent->getGeomExtents(part) == Nc::eOk)
                ext.addExt(part);
        }
    if (!ext.isValid())
        ext = NcDbExtents(NcGePoint3d::kOrigin, NcGePoint3d(100, 100, 0));
    return ext;
}

std::string Writer::version() const
{
    const std::string& read = m_db.foreignData().version;
    // An earlier version's R12 form (R10's "AC1006", AutoCAD 2's "AC2.10") stays named as read.
    if (m_r12)
        return (read.size() == 6 && read.compare(0, 4, "AC10") == 0 && read < "AC1009") || dxfkeys::ofAutoCad2(read) ? read : "AC1009";
    for (const char* v : {"AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
        if (read == v)
            return read;
    return "AC1021";
}

void Writer::classes()
{
    const int tables = m_tableCount, orders = m_orderCount;
    auto declare = [this](const char* dxfName, const char* cppName, int flags, int count, bool entity) {
        e.str(0, "CLASS");
        e.str(1, dxfName);
        e.str(2, cppName);
        e.str(3, "ObjectDBX Classes");
        e.integer(90, flags);
        e.integer(91, count);
        e.integer(280, 0);
        e.integer(281, entity ? 1 : 0);
    };
    // The declarations read, in their order and as read (with the records kept as read); the
    // host's own kinds after them where the file lacked theirs.
    bool tableDeclared = false, orderDeclared = false;
    const auto& declared = m_db.foreignData().classes;
    for (std::size_t place = 0; place < declared.size(); ++place) {
        const NcDbForeignRecord& c = declared[place];
        for (const NcDbForeignPair& p : c.pairs)
            if (p.code == 1) {
                tableDeclared = tableDeclared || p.text == L"ACAD_TABLE";
                orderDeclared = orderDeclared || p.text == L"SORTENTSTABLE";
            }
        foreignRecord(c, 0, 0, nullptr, -1, 5, dxfkeys::classDeclaration(place));
    }
    // A file that gave its declarations without one of these (as some writers give none) lacks it
    // while no object of the kind was made since.
    const bool read = m_db.foreignData().classesSection;
    if (tables && !tableDeclared && (!read || m_newTableCount > 0))
        declare("ACAD_TABLE", "AcDbTable", 1025, tables, true);
    if (orders && !orderDeclared && (!read || m_newOrderCount > 0))
        declare("SORTENTSTABLE", "AcDbSortentsTable", 0, orders, false);
}

} // namespace dxfwrite
