#include "ProjectFixture.h"

#include "projects/ProjectTreeLoader.h"
#include "support/StatementCounter.h"

#include <QStringList>

namespace {

// The nodes depth first, one line each: the level as indentation, the text and the order kept.
void describe(const QVector<ProjectTreeNode>& nodes, QStringList& lines)
{
    for (const ProjectTreeNode& n : nodes) {
        lines << QString(n.level * 2, QLatin1Char(' ')) + QStringLiteral("%1 #%2 (%3)").arg(n.text).arg(n.id).arg(n.appearence);
        describe(n.children, lines);
    }
}

} // namespace

// Every node under its own parent in stored order, parents without children
// included, and each level read in one round trip however many parents it has.
TEST(ProjectTreeLoader, EachNodeUnderItsParentInOrderAndOneRoundTripALevel)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    f.db.exec("insert into projects (project_id, name) overriding system value values (2, 'Второй'), (3, 'Третий');"
              "insert into objects (object_id, project_id, object, appearence) overriding system value values "
              " (20, 2, 'Пустой', 1), (12, 1, 'Объект В', 0);"
              "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values "
              " (111, 11, 'Подобъект 3', 0), (120, 12, 'Подобъект 4', 1);"
              "insert into positions (position_id, subobject_id, position, appearence) overriding system value values "
              " (1101, 110, 'П-0', 0), (1200, 120, 'П-5', 1)");
    StatementCounter sent(f.ctx.Connection);
    const RowsRead<QVector<ProjectTreeNode>> tree = loadProjectTree(f.ctx.Connection);
    ASSERT_TRUE(tree) << tree.why().toStdString();
    EXPECT_EQ(sent.count(), 4);
    QStringList lines;
    describe(*tree, lines);
    EXPECT_EQ(lines, (QStringList{"Проект #1 (0)",
                                  "  Объект В #12 (0)",
                                  "    Подобъект 4 #120 (1)",
                                  "      П-5 #1200 (1)",
                                  "  Объект А #10 (1)",
                                  "    Подобъект 1 #100 (1)",
                                  "      П-1 #1000 (1)",
                                  "      П-2 #1001 (2)",
                                  "      П-3 #1002 (3)",
                                  "  Объект Б #11 (2)",
                                  "    Подобъект 3 #111 (0)",
                                  "    Подобъект 2 #110 (1)",
                                  "      П-0 #1101 (0)",
                                  "      П-4 #1100 (1)",
                                  "Второй #2 (0)",
                                  "  Пустой #20 (1)",
                                  "Третий #3 (0)"}));
}

// A level refused after the levels above were read: no tree but the reason,
// and no level below it asked for.
TEST(ProjectTreeLoader, ARefusedLevelGivesNoTreeAndEndsTheRead)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    f.db.exec("alter table subobjects rename to subobjects_kept");
    StatementCounter sent(f.ctx.Connection);
    const RowsRead<QVector<ProjectTreeNode>> tree = loadProjectTree(f.ctx.Connection);
    const long statements = sent.count();
    f.db.exec("alter table subobjects_kept rename to subobjects");
    ASSERT_FALSE(tree);
    EXPECT_FALSE(tree.why().isEmpty());
    EXPECT_EQ(statements, 3);
}
