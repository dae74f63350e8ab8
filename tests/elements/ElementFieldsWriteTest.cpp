/*
 * Checks that writing an element's changed fields never overwrites what someone else wrote since
 * the row was read. A test notes the row's version, lets the other connection change the row where
 * needed, writes with the noted version and then compares outcome, message and stored row. A
 * refused write must leave row and version as they were, even when some of its fields were
 * acceptable.
 */
#include "ElementDbFixture.h"

#include "core/NameLimits.h"
#include "core/ProjectContext.h"
#include "elements/ElementFieldsWrite.h"

// This host writes through the module's connection; the fixture's own
// connection stands for another user's host on the same database.
class ElementFieldsWriteTest : public ElementDbFixture
{
protected:
    // Adds two elements at the fixture's first position: the one under test, and "ДМ.2", whose
    // name is there to clash with.
    void SetUp() override
    {
        ElementDbFixture::SetUp();
        // A fatal failure or a skip in the base SetUp leaves just that function, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // x has nine digits so that a rounded rewrite would show in the stored row.
        m_id = db().scalar(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, "
                                          "z, h) VALUES ('dm', 'ДМ.1', 'exist', %1, 1.23456789, 2, 3, 0.5) "
                                          "RETURNING element_id").arg(position()))
                   .toInt();
        db().exec(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, z, h) "
                                 "VALUES ('dm', 'ДМ.2', 'exist', %1, 0, 0, 0, 0)").arg(position()));
    }
    // Read through the other connection, so it sees what is committed and not just what this host
    // believes it wrote.
    qint64 version() { return db().scalar(QStringLiteral("SELECT row_version FROM dm_elements WHERE element_id = %1").arg(m_id)).toLongLong(); }
    QString row() { return db().scalar(QStringLiteral("SELECT element_name || '|' || x || '|' || y FROM dm_elements WHERE element_id = %1").arg(m_id)); }
    // The version passed in is the one the caller has read. The name serves the messages, which is
    // why they speak of "ДМ.1" even after the row is gone.
    ElementFieldsWrite write(qint64 read, const QVector<ElementField>& fields)
    {
        return writeElementFields(projectContext().connection(), ElementKey{QStringLiteral("dm_elements"), m_id}, read,
                                  QStringLiteral("ДМ.1"), fields);
    }
    int m_id = -1;
};

TEST_F(ElementFieldsWriteTest, OnlyTheChangedFieldsAreWrittenOverTheRowAsRead)
{
    const qint64 read = version();
    ElementFieldChanges changes;
    // An equal old and new value adds no field, so of these three calls just the one for y leaves
    // something to write.
    changes.changed(QStringLiteral("element_name"), QStringLiteral("ДМ.1"), QStringLiteral("ДМ.1"));
    changes.changed(QStringLiteral("state_id"), QStringLiteral("exist"), QStringLiteral("exist"));
    changes.changed(QStringLiteral("y"), 2, 7.5);
    ASSERT_EQ(changes.fields().size(), 1);
    const ElementFieldsWrite done = write(read, changes.fields());
    ASSERT_EQ(done.outcome, ElementFieldsWrite::Written) << done.message.toStdString();
    // x keeps every digit it had: the fields the user left are not written back rounded.
    EXPECT_EQ(row(), QStringLiteral("ДМ.1|1.23456789|7.5"));
    // The new version comes back with the write, so the caller can write again without reading the
    // row first, as the next call does.
    EXPECT_EQ(done.version, version());
    EXPECT_GT(done.version, read);
    EXPECT_EQ(done.row.text(0, 1), QStringLiteral("ДМ.1"));

    // Nothing changed: no statement, the version stays the one read.
    const ElementFieldsWrite nothing = write(done.version, {});
    EXPECT_EQ(nothing.outcome, ElementFieldsWrite::Written);
    EXPECT_EQ(nothing.version, done.version);
    EXPECT_EQ(version(), done.version);
}

TEST_F(ElementFieldsWriteTest, AnotherUsersChangeSinceTheReadIsKeptAndNamed)
{
    // The first case changes a field this host doesn't touch. It is refused as well: the version
    // guards the whole row, not single fields.
    struct Case
    {
        const char* what;
        QString otherHost;  // what the other host does after this host read the row
        QVector<ElementField> mine;
        QString stored;     // the row afterwards
        QString shown;      // in the message
    };
    const Case cases[] = {
        {"another field", QStringLiteral("UPDATE dm_elements SET x = 999 WHERE element_name = 'ДМ.1'"),
         {{QStringLiteral("element_name"), QStringLiteral("ДМ.Z")}}, QStringLiteral("ДМ.1|999|2"),
         QStringLiteral("имя ДМ.1, X 999, Y 2")},
        {"the same field", QStringLiteral("UPDATE dm_elements SET element_name = 'ДМ.X1' WHERE element_name = 'ДМ.1'"),
         {{QStringLiteral("element_name"), QStringLiteral("ДМ.Z")}}, QStringLiteral("ДМ.X1|1.23456789|2"),
         QStringLiteral("имя ДМ.X1, X 1.23456789")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case. The reset changes the version too, so the version must be read
        // after it and before the other host's statement.
        db().exec(QStringLiteral("UPDATE dm_elements SET element_name = 'ДМ.1', x = 1.23456789, y = 2 WHERE element_id = %1").arg(m_id));
        const qint64 read = version();
        db().exec(c.otherHost);
        const ElementFieldsWrite refused = write(read, c.mine);
        EXPECT_EQ(refused.outcome, ElementFieldsWrite::ChangedMeanwhile);
        EXPECT_EQ(row(), c.stored);
        // The message names the database user of the other connection.
        EXPECT_TRUE(refused.message.contains(QStringLiteral("изменен другим пользователем (изменил %1 ")
                                                 .arg(db().srv().user)))
            << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(QStringLiteral("Изменения не записаны"))) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(c.shown)) << refused.message.toStdString();
    }

    // A deleted row gives the same outcome as a changed one, but its own message, as there are no
    // current values to show.
    const qint64 read = version();
    db().exec(QStringLiteral("DELETE FROM dm_elements WHERE element_id = %1").arg(m_id));
    const ElementFieldsWrite gone = write(read, {{QStringLiteral("x"), 5}});
    EXPECT_EQ(gone.outcome, ElementFieldsWrite::ChangedMeanwhile);
    EXPECT_EQ(gone.message, QStringLiteral("Элемент ДМ.1 удален другим пользователем. Изменения не записаны."));
}

TEST_F(ElementFieldsWriteTest, ANameAnotherElementHoldsAndARefusalWriteNothing)
{
    const qint64 read = version();
    // x = 4 would be fine by itself. It must not be stored when the name in the same write is
    // taken.
    const ElementFieldsWrite taken =
        write(read, {{QStringLiteral("x"), 4}, {QStringLiteral("element_name"), QStringLiteral("ДМ.2")}});
    EXPECT_EQ(taken.outcome, ElementFieldsWrite::NameTaken);
    EXPECT_EQ(taken.message, QStringLiteral("Такое имя уже есть в базе данных"));

    // The database refuses this text for a numeric column; the outcome is Failed, and the message
    // puts the element's name before the reason.
    const ElementFieldsWrite refused = write(read, {{QStringLiteral("x"), QStringLiteral("не число")}});
    EXPECT_EQ(refused.outcome, ElementFieldsWrite::Failed);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Не удалось сохранить элемент ДМ.1:\n")))
        << refused.message.toStdString();
    EXPECT_EQ(row(), QStringLiteral("ДМ.1|1.23456789|2"));
    EXPECT_EQ(version(), read);
}

// A name of the limit's length is written; one a character longer is refused
// with the limit named, with every other field of the write.
TEST_F(ElementFieldsWriteTest, ANameLongerThanTheLimitIsRefusedWithTheLimitNamed)
{
    // Cyrillic letters take two bytes each in UTF-8, so 100 of them make 200 bytes: the limit has
    // to count characters to let this name pass.
    const QString longest(kNameLimit, QChar(0x0416));
    ElementFieldsWrite written = write(version(), {{QStringLiteral("element_name"), longest}});
    EXPECT_EQ(written.outcome, ElementFieldsWrite::Written);
    EXPECT_EQ(row(), longest + QStringLiteral("|1.23456789|2"));
    // Read again, because the successful write above moved the version on. With the older one the
    // refusal would be for another reason.
    const qint64 read = version();
    const ElementFieldsWrite refused =
        write(read, {{QStringLiteral("x"), 4}, {QStringLiteral("element_name"), longest + QLatin1Char('x')}});
    // Failed and not NameTaken, with both the limit and the actual length, 100 + 1 = 101, in the
    // message.
    EXPECT_EQ(refused.outcome, ElementFieldsWrite::Failed);
    EXPECT_EQ(refused.message, QStringLiteral("Имя не изменено: имя элемента длиннее 100 символов (в нем 101)"));
    EXPECT_EQ(row(), longest + QStringLiteral("|1.23456789|2"));
    EXPECT_EQ(version(), read);
}
