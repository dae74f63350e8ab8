/*
 * Exercises one element's record: a kind fills in the block name, attributes, dynamic properties,
 * layer, colour and state, and the setters then change values under keys already present. Two ways
 * of switching kind are compared: setKind() keeps what the record holds and adds the new kind's
 * keys, while changeKind() can refuse, drops properties the new kind lacks and leaves the layer.
 * The rest covers texts and numbers taken from a record: the dynamic properties as one line, the
 * marker's angle and the element id. No test here opens a drawing or a connection.
 */
#include "elements/ElementRecord.h"

#include <gtest/gtest.h>

namespace {

// The first text of each list is the value the property starts with.
const QStringList kFlip{"0", "1"};
const QStringList kLeader{QStringLiteral("Выноска видна"), QStringLiteral("Выноскаа скрыта")};

// QMap iterates in key order, so equal maps give equal texts however they were filled.
QString join(const QMap<QString, QString>& map)
{
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        parts << it.key() + "=" + it.value();
    return parts.join(";");
}

} // namespace

TEST(ElementRecord, DefaultsPerKind)
{
    const QString dmProps = QStringLiteral("Видимость1=Выноска видна;Длина полки=12.0461;Отраженное состояние1=0;"
                                           "Положение1 X=1.39489;Положение1 Y=0.895453");
    const QString wellProps = QStringLiteral("Выноска=Выноска видна;Длина полки=12.0461;Отраженное состояние1=0;"
                                             "Положение1 X=1.39489;Положение1 Y=0.895453");
    const QString rpProps = QStringLiteral("Видимость1=Выноска видна;Длина полки=12.0461;Отраженное состояние1=0;"
                                           "Положение1 X=2.01741;Положение1 Y=1.29509");
    // Attributes start as a single space, not as empty text: the key exists, but elementId() finds
    // no number in it.
    const QString nameId = QStringLiteral("element_id= ;name= ");
    const QString rpAttrs = QStringLiteral("element_id= ;name= ;rp_z= ");
    const QString tsgAttrs = QStringLiteral("de= ;element_id= ;h= ;name= ;z= ");
    struct Case { int kind; QString block, attrs, props, layer; };
    // Угол1 sets the kinds of one family apart: kind 0 starts it at "0", kind 11 at "0.0", and
    // kinds 12 and 13 lack it. Kinds 6 and 16 keep an empty layer though kindLayer() gives "0" for
    // them. NoElementKind and 22 get no defaults of their own, yet must still pass the colour and
    // state checks below.
    const Case cases[] = {
        {0, "dm_def", nameId, dmProps + QStringLiteral(";Угол1=0"), "KVZ_DM"},
        {1, "", "", "", ""},
        {2, "ts_def", nameId, wellProps, "KVZ_TS"},
        {3, "ggs_def", nameId, wellProps, "KVZ_GGS"},
        {4, "", "", "", ""},
        {5, "tsg_def", tsgAttrs, wellProps, "KVZ_TSG"},
        {6, "sv_def", "", "", ""},
        {7, "", "element_id=0;sv_type=0", "", ""},
        {8, "rp_gl_def", rpAttrs, rpProps, "KVZ_RP"},
        {9, "rp_gr_def", rpAttrs, rpProps, "KVZ_RP"},
        {10, "rp_st_def", rpAttrs, rpProps + QStringLiteral(";Угол1=0.0"), "KVZ_RP"},
        {11, "dm_t_def", nameId, dmProps + QStringLiteral(";Угол1=0.0"), "KVZ_DM"},
        {12, "dm_gl_def", nameId, dmProps, "KVZ_DM"},
        {13, "dm_pv_def", nameId, dmProps, "KVZ_DM"},
        {14, "tt_def", nameId, wellProps, "KVZ_TS"},
        {15, "tss_p_def", nameId, wellProps, "KVZ_TSS"},
        {16, "pk_def", "ELEMENT_ID=0;Z=0", "", ""},
        {17, "skv_def", QStringLiteral("Z=0;element_id= ;name= "), wellProps, "KVZ_GEO"},
        {18, "tsg_g_def", tsgAttrs, wellProps + QStringLiteral(";Положение2 X=0;Положение2 Y=5"), "KVZ_TSG"},
        {19, "tsg_vs_def", tsgAttrs, QStringLiteral("Выноска=Выноска видна;Длина полки=12.0461;Заглубление X=0;"
                                                    "Заглубление Y=5;Отраженное состояние1=0;Положение1 X=1.39489;"
                                                    "Положение1 Y=0.895453"), "KVZ_TSG"},
        {20, "tss_h_def", nameId, wellProps, "KVZ_TSS"},
        {21, "rp_vr_def", rpAttrs, rpProps + QStringLiteral(";Угол1=0.0"), "KVZ_RP"},
        {NoElementKind, "", "", "", ""},
        {22, "", "", "", ""},
    };
    for (const Case& c : cases) {
        const ElementRecord r(c.kind);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.blockName, c.block);
        EXPECT_EQ(join(r.attributes), c.attrs);
        // Sorting puts "Угол1" and the second pair where QMap's code-unit order does.
        QStringList expected = c.props.split(';', Qt::SkipEmptyParts);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(join(r.dynProperties), expected.join(";"));
        EXPECT_EQ(r.layer, c.layer);
        EXPECT_EQ(r.colorIndex, 5);
        EXPECT_EQ(r.stateId, "exist");
        EXPECT_DOUBLE_EQ(r.scale, 1.0);
        EXPECT_EQ(r.catalogId, -1);
        EXPECT_EQ(r.positionId, -1);
        // A list of allowed values may exist only for a property the record holds, and its first
        // entry must be the default.
        for (auto it = r.allowedValues.constBegin(); it != r.allowedValues.constEnd(); ++it) {
            EXPECT_TRUE(r.dynProperties.contains(it.key()));
            EXPECT_EQ(r.dynProperties.value(it.key()), it.value().first());
        }
    }
    const ElementRecord dm(0);
    EXPECT_EQ(dm.allowedValues.keys(), (QStringList{QStringLiteral("Видимость1"), QStringLiteral("Отраженное состояние1")}));
    EXPECT_EQ(dm.allowedValues.value(QStringLiteral("Видимость1")), kLeader);
    EXPECT_EQ(dm.allowedValues.value(QStringLiteral("Отраженное состояние1")), kFlip);
    EXPECT_EQ(ElementRecord(2).allowedValues.value(QStringLiteral("Выноска")), kLeader);
}

TEST(ElementRecord, WithoutKind)
{
    // Differs from ElementRecord(NoElementKind), which still gets colour 5 and state "exist".
    const ElementRecord r;
    EXPECT_EQ(r.kind, NoElementKind);
    EXPECT_EQ(r.blockName, "");
    EXPECT_TRUE(r.attributes.isEmpty());
    EXPECT_TRUE(r.dynProperties.isEmpty());
    EXPECT_EQ(r.colorIndex, 0);
    EXPECT_EQ(r.stateId, "");
    EXPECT_EQ(r.layer, "");
    EXPECT_DOUBLE_EQ(r.scale, 1.0);
    EXPECT_EQ(r.catalogId, -1);
    EXPECT_EQ(r.positionId, -1);
}

TEST(ElementRecord, SettersChangeOnlyExistingKeys)
{
    ElementRecord r(0);
    // Keys are case-sensitive, and an unknown key is refused without being added.
    EXPECT_FALSE(r.setAttribute("NAME", "x"));
    EXPECT_TRUE(r.setAttribute("name", QStringLiteral("ДМ.1")));
    EXPECT_EQ(r.attributes.value("name"), QStringLiteral("ДМ.1"));
    EXPECT_FALSE(r.attributes.contains("NAME"));
    EXPECT_FALSE(r.setDynProperty(QStringLiteral("Выноска"), "x"));
    EXPECT_TRUE(r.setDynProperty(QStringLiteral("Угол1"), "0.5"));
    EXPECT_TRUE(r.hasDynProperty(QStringLiteral("Угол1")));
    EXPECT_FALSE(r.hasAttribute("rp_z"));
    // No connection: no state colours, so every state shows colour 5.
    r.colorIndex = 1;
    EXPECT_TRUE(r.setState("destroyed"));
    EXPECT_EQ(r.stateId, "destroyed");
    EXPECT_EQ(r.colorIndex, 5);
    // The colour is looked up inside setState(), so a new entry in stateColors shows only after
    // the state is set again, even to the same value.
    r.stateColors.insert("destroyed", 1);
    r.setState("destroyed");
    EXPECT_EQ(r.colorIndex, 1);
}

TEST(ElementRecord, SetKindKeepsHeldValues)
{
    ElementRecord r(8);
    r.setAttribute("name", "RP.1");
    r.setDynProperty(QStringLiteral("Положение1 X"), "7");
    r.x = 10;
    r.h = 2;
    r.blockRotation = 1;
    r.scale = 3;
    r.colorIndex = 1;
    r.stateId = "old";
    // Kind 10 has everything kind 8 has plus Угол1, so only that key is new. The values of x and h
    // stay; rotation, scale, colour and state go back to their defaults. A caller that wants to
    // keep those four must set them again after setKind().
    r.setKind(10);
    EXPECT_EQ(r.kind, 10);
    EXPECT_EQ(r.blockName, "rp_st_def");
    EXPECT_EQ(r.attributes.value("name"), "RP.1");
    EXPECT_EQ(r.dynProperties.value(QStringLiteral("Положение1 X")), "7");
    EXPECT_EQ(r.dynProperties.value(QStringLiteral("Угол1")), "0.0");
    EXPECT_DOUBLE_EQ(r.x, 10);
    EXPECT_DOUBLE_EQ(r.h, 2);
    EXPECT_DOUBLE_EQ(r.blockRotation, 0);
    EXPECT_DOUBLE_EQ(r.scale, 1);
    EXPECT_EQ(r.colorIndex, 5);
    EXPECT_EQ(r.stateId, "exist");
    // Keys of both kinds stay.
    r.setKind(0);
    EXPECT_TRUE(r.hasAttribute("rp_z"));
    EXPECT_EQ(r.layer, "KVZ_DM");
    r.setKind(16);  // no layer row: the layer stays
    EXPECT_EQ(r.layer, "KVZ_DM");
    EXPECT_TRUE(r.hasAttribute("ELEMENT_ID"));
}

TEST(ElementRecord, ChangeKind)
{
    ElementRecord rp(8);
    rp.setAttribute("name", "RP.5");
    rp.setAttribute("rp_z", "12.50");
    rp.setAttribute("element_id", "44");
    rp.setDynProperty(QStringLiteral("Положение1 X"), "3.5");
    rp.layer = "custom";
    // A layer set by hand survives here, where setKind() would put the kind's own layer.
    ASSERT_TRUE(rp.changeKind(10));
    EXPECT_EQ(rp.kind, 10);
    EXPECT_EQ(rp.blockName, "rp_st_def");
    EXPECT_EQ(join(rp.attributes), "element_id=44;name=RP.5;rp_z=12.50");
    EXPECT_EQ(rp.dynProperties.value(QStringLiteral("Положение1 X")), "3.5");
    EXPECT_EQ(rp.dynProperties.value(QStringLiteral("Угол1")), "0.0");
    EXPECT_EQ(rp.layer, "custom");

    rp.setDynProperty(QStringLiteral("Угол1"), "0.3");
    // Kind 8 has no Угол1, so the 0.3 set just above is lost.
    ASSERT_TRUE(rp.changeKind(8));
    EXPECT_FALSE(rp.hasDynProperty(QStringLiteral("Угол1")));

    // A refused change must leave the record whole, so the maps are compared with a copy taken
    // before it.
    const ElementRecord before = rp;
    EXPECT_FALSE(rp.changeKind(0));
    EXPECT_EQ(rp.kind, 8);
    EXPECT_EQ(rp.attributes, before.attributes);
    EXPECT_EQ(rp.dynProperties, before.dynProperties);

    ElementRecord dm(0);
    dm.setAttribute("name", QStringLiteral("ДМ.1"));
    // The way from kind 0 to kind 8 is open, though 8 to 0 was refused above. The new rp_z starts
    // blank, while the layer stays KVZ_DM.
    ASSERT_TRUE(dm.changeKind(8));
    EXPECT_EQ(dm.attributes.value("rp_z"), " ");
    EXPECT_EQ(dm.attributes.value("name"), QStringLiteral("ДМ.1"));
    EXPECT_EQ(dm.layer, "KVZ_DM");
    EXPECT_EQ(dm.blockName, "rp_gl_def");
    // Within the DM family the angle comes and goes.
    ElementRecord gl(12);
    ASSERT_TRUE(gl.changeKind(11));
    EXPECT_EQ(gl.dynProperties.value(QStringLiteral("Угол1")), "0.0");
}

TEST(ElementRecord, PropsText)
{
    // Pairs are written as "key:value", joined by "|", in key order.
    ElementRecord dm(0);
    EXPECT_EQ(dm.dynPropsText(), QStringLiteral("Видимость1:Выноска видна|Длина полки:12.0461|Отраженное состояние1:0|"
                                                "Положение1 X:1.39489|Положение1 Y:0.895453|Угол1:0"));
    EXPECT_EQ(ElementRecord(NoElementKind).dynPropsText(), "");

    ElementRecord r(0);
    EXPECT_TRUE(r.parseDynProps(QStringLiteral("Угол1:0.5|Длина полки:3")));
    EXPECT_EQ(r.dynProperties.value(QStringLiteral("Угол1")), "0.5");
    EXPECT_EQ(r.dynProperties.value(QStringLiteral("Длина полки")), "3");

    // A value with ":" keeps only its first piece.
    r.setDynProperty(QStringLiteral("Видимость1"), "a:b");
    ElementRecord back(0);
    back.parseDynProps(r.dynPropsText());
    EXPECT_EQ(back.dynProperties.value(QStringLiteral("Видимость1")), "a");

    // The first part applies, the unknown second stops the reading.
    ElementRecord partial(0);
    // Nothing is rolled back: a false result can leave the record half updated. Угол1 is already 1
    // when Выноска, which kind 0 lacks, ends the reading, so Длина полки keeps 12.0461.
    EXPECT_FALSE(partial.parseDynProps(QStringLiteral("Угол1:1|Выноска:x|Длина полки:9")));
    EXPECT_EQ(partial.dynProperties.value(QStringLiteral("Угол1")), "1");
    EXPECT_EQ(partial.dynProperties.value(QStringLiteral("Длина полки")), "12.0461");

    // Parts without ":" (the empty text among them) are passed over.
    ElementRecord empty(0);
    EXPECT_TRUE(empty.parseDynProps(""));
    EXPECT_TRUE(empty.parseDynProps(QStringLiteral("Угол1|Длина полки:2")));
    EXPECT_EQ(empty.dynProperties.value(QStringLiteral("Угол1")), "0");
    EXPECT_EQ(empty.dynProperties.value(QStringLiteral("Длина полки")), "2");
}

TEST(ElementRecord, MarkerRotation)
{
    struct Case { int kind; QString angle; double rotation, expected; };
    // The result is Угол1 plus blockRotation, less one full turn when the sum is above 2π: 1.0 +
    // 6.0 = 7.0 gives 7.0 - 6.283185307 = 0.716814693. A negative sum stays negative: -0.5 + 0.25
    // = -0.25. An angle that is not a number, or a missing property, counts as 0.
    const Case cases[] = {
        {0, "1.0", 6.0, 0.716814693},
        {0, "1.0", 5.0, 6.0},
        {0, "0", 0.25, 0.25},
        {0, "junk", 0.5, 0.5},
        {0, "-0.5", 0.25, -0.25},
        {0, "0.283185307179586", 6.0, 6.283185307179586},  // equal to 2π: not reduced
        {12, "", 1.75, 1.75},                                // no "Угол1"
    };
    for (const Case& c : cases) {
        ElementRecord r(c.kind);
        // Kind 12 would refuse the key, so its empty angle means that nothing is set.
        if (!c.angle.isEmpty())
            r.setDynProperty(QStringLiteral("Угол1"), c.angle);
        r.blockRotation = c.rotation;
        EXPECT_NEAR(r.markerRotation(), c.expected, 1e-9) << c.angle.toStdString() << " " << c.rotation;
    }
}

TEST(ElementRecord, ElementIdTexts)
{
    struct Case { QString text; bool ok; int id; };
    // The whole text must be one decimal number in the range of int: leading spaces, a sign and
    // leading zeros pass, while letters, a fraction or a digit outside 0 to 9 fail. 2147483647 is
    // the last accepted value, and 2147483648 fails instead of wrapping round.
    const Case cases[] = {
        {"42", true, 42},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-3", true, -3},
        {"0", true, 0},
        {"007", true, 7},
        {"999999999", true, 999999999},
        {"1234567890", true, 1234567890},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {" ", false, 0},
        {"", false, 0},
        {"0 OR true", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"٣", false, 0},
    };
    for (const Case& c : cases) {
        int id = 0;
        EXPECT_EQ(parseElementIdText(c.text, &id), c.ok) << c.text.toStdString();
        // The id is compared only on success; its content after a failure is left open.
        if (c.ok) {
            EXPECT_EQ(id, c.id);
        }
    }
    EXPECT_EQ(elementIdText(-12), "-12");
    EXPECT_EQ(elementIdText(1001), "1001");
    ElementRecord r(0);
    int id = 0;
    // A new record still has the single space under element_id.
    EXPECT_FALSE(r.elementId(&id));
    r.setAttribute("element_id", "17");
    EXPECT_TRUE(r.elementId(&id));
    EXPECT_EQ(id, 17);
}
