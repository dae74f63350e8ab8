// The BLOCKS section.

#include "DxfReading.h"

namespace dxfread {

NcDbEvalVariant Reader::dynValue(const XItems& items, std::size_t& i, int line) const
{
    if (i >= items.size())
        fail(line, QStringLiteral("данные динамического блока оборваны"));
    const XItem& x = items[i++];
    switch (x.code) {
    case 1000: return NcDbEvalVariant(x.text.c_str());
    case 1040: return NcDbEvalVariant(x.values[0]);
    case 1070: return NcDbEvalVariant(short(x.integer));
    case 1071: return NcDbEvalVariant(std::int32_t(x.integer));
    default: fail(line, QStringLiteral("неверное значение свойства динамического блока"));
    }
}

void Reader::dynamicDefinition(const XItems& items, NcDbBlockTableRecord* btr, int line)
{
    std::size_t i = 0;
    while (i < items.size()) {
        const std::wstring key = item(items, i, 1000, line).text;
        if (key == L"INSTANCE") {
            m_instances.emplace_back(btr, item(items, i, 1000, line).text);
        } else if (key == L"DEFINITION") {
            while (i < items.size() && items[i].code == 1002 && items[i].text == L"{") {
                ++i;
                NcDbDynBlockPropertyDefinition def;
                def.name = item(items, i, 1000, line).text;
                def.type = short(item(items, i, 1070, line).integer);
                def.readOnly = item(items, i, 1070, line).integer != 0;
                def.description = item(items, i, 1000, line).text;
                def.defaultValue = dynValue(items, i, line);
                const long long count = item(items, i, 1071, line).integer;
                if (count < 0 || count > (long long)(items.size() - i))
                    fail(line, QStringLiteral("неверные данные динамического блока"));
                for (long long k = 0; k < count; ++k)
                    def.allowedValues.push_back(dynValue(items, i, line));
                const XItem& close = item(items, i, 1002, line);
                if (close.text != L"}")
                    fail(line, QStringLiteral("неверные данные динамического блока"));
                if (btr->addDynamicProperty(def) != Nc::eOk)
                    fail(line, QStringLiteral("недопустимое свойство динамического блока «%1»").arg(shown(def.name)));
            }
        } else {
            fail(line, QStringLiteral("неверные данные динамического блока"));
        }
    }
}

void Reader::blocks()
{
    m_blocksRead = true;
    Record r;
    readRecord(r);
    while (true) {
        if (r.type == "ENDSEC")
            return;
        if (r.type != "BLOCK")
            fail(r.line, QStringLiteral("ожидалось «0 BLOCK» (начало блока)"));
        std::wstring name = str(r, 2);
        // R12 names the spaces' blocks "$MODEL_SPACE" and "$PAPER_SPACE"; in a later version these
        // are blocks of their own, beside the spaces' "*Model_Space" and "*Paper_Space". A name
        // written in another case ("$Model_Space") is kept as written, and so is the later name of a
        // space as a later version writes it (some libraries write R12 so); in another case
        // ("*paper_space") it is the space's, which an R12 save names "$PAPER_SPACE".
        // The versions before R13's ("AC1010", "AC1011") are R12's as the writer takes them, which
        // saves such a drawing as R12 again.
        const Pair* r12Name = nullptr;
        const bool r12Version = m_version.empty() || m_version <= "AC1009"
                                || (m_version.size() == 6 && m_version.compare(0, 4, "AC10") == 0 && m_version < "AC1012");
        if (r12Version) {
            for (const auto& [r12, space] : {std::pair{L"$MODEL_SPACE", NCDB_MODEL_SPACE}, {L"$PAPER_SPACE", NCDB_PAPER_SPACE}}) {
                if (QString::fromStdWString(name).compare(QString::fromWCharArray(r12), Qt::CaseInsensitive) == 0) {
                    if (name != r12)
                        r12Name = r.find(2);
                    name = space;
                } else if (QString::fromStdWString(name).compare(QString::fromWCharArray(space), Qt::CaseInsensitive) == 0) {
                    if (name == space)   // kept as written, as some libraries write R12
                        r12Name = r.find(2);
                    name = space;
                }
            }
        }
        NcDbBlockTableRecord* btr = blockNamed(name);
        if (!btr) {
            btr = make<NcDbBlockTableRecord>();
            addRecord(m_db.blockTableId(), btr, name, r.line);
        }
        if (m_blocksSeen.count(btr))
            fail(r.line, QStringLiteral("блок «%1» определен дважды").arg(shown(name)));
        m_blocksSeen[btr] = true;
        const std::string key = std::to_string(btr->objectId().handle());
        keepRecordHandle(r, "BLOCK " + key);
        keepOwnerLeftOut(r);
        laterFormWithoutVersion(r, btr, NcDbForeignDrawingData::kLaterForm);
        keepCodeStyle(r, dxfkeys::blockStart(btr->objectId().handle()));
        btr->setOrigin(point(r, 10));
        btr->setComments(str(r, 4).c_str());
        // An external reference's flags and path, as read; its names as written with escapes.
        keepOthers(r, btr, dxfgroups::block());
        for (const int code : {2, 3})
            if (const Pair* written = r.find(code); written && escaped(*written) && !r12Name)
                keepNameAsWritten(btr, L"AcDbBlockBegin", *written);
        // A space's flags, which the host does not work out (some programs call a space unnamed).
        if (const Pair* flags = r.find(70); flags && btr->isLayout() && trimmed(flags->value) != "0"
                                            && dxfgroups::block().isHostValue(70, flags->value))
            keepAside(btr, r.find(100) ? L"AcDbBlockBegin" : L"", {flags});
        keepLeftOut(r, btr, {8});   // a start read without a layer, as some libraries write it
        // A start read without its handle, flags, base point or names (the format's reader needs
        // none of them) is written without them while they are the host's own.
        short lacked[kMostLeftOut];
        if (const std::size_t count = groupsLeftOut(r, {5, 70, 10, 3, 1}, lacked))
            m_db.foreignData().groupsLeftOut.add(dxfkeys::blockStart(btr->objectId().handle()), lacked, count);
        keepBlockEnd(r, btr, L"BLOCK");
        if (r12Name)
            keepAside(btr, L"BLOCK", {r12Name});
        // R12 has no block records: a block's extended data is its start's. In a later version the
        // start's own is kept as read.
        if ((m_version.empty() || m_version <= "AC1009") && btr->xDataItems().empty()) {
            takeOwnXData(r, btr);
        } else if (r.xdataStart < r.pairs.size()) {
            keepAside(btr, dxfkeys::kBlockStartData, {});
            auto& kept = m_db.foreignData().otherPairs[btr->objectId().handle()];
            for (std::size_t i = r.xdataStart; i < r.pairs.size(); ++i)
                kept.push_back(keptPair(r.pairs[i]));
        }
        readRecord(r);
        m_spaceDefined = btr == blockNamed(NCDB_MODEL_SPACE) || btr == blockNamed(NCDB_PAPER_SPACE) ? btr : nullptr;
        while (r.type != "ENDBLK") {
            if (r.type == "ENDSEC" || r.type == "BLOCK")
                fail(r.line, QStringLiteral("ожидалось «0 ENDBLK» (конец блока)"));
            entity(r, btr);
        }
        m_spaceDefined = nullptr;
        keepRecordHandle(r, "ENDBLK " + key);
        keepOwnerLeftOut(r);
        laterFormWithoutVersion(r, btr, NcDbForeignDrawingData::kBlockEndLaterForm);
        keepCodeStyle(r, dxfkeys::blockEnd(btr->objectId().handle()));
        for (const short code : {short(8), short(5)})
            if (!r.find(code))
                m_db.foreignData().groupsLeftOut.add(dxfkeys::blockEnd(btr->objectId().handle()), code);
        keepBlockEnd(r, btr, L"ENDBLK");
        readRecord(r);
    }
}

} // namespace dxfread
