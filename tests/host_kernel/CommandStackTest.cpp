/*
 * Checks the command stack, the dynamic linker's call record and the editor's reactors inside the
 * test process. Command handlers append a letter to a shared log, so a test sees which handler ran
 * and in what order. The stack, linker and editor are shared by the tests, so each test has to
 * take away what it registered: the fixture does so for its command groups, the others do it in
 * their own bodies.
 */
#include "nrxhostgate/dynlinker.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/editorreactor.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because handlers are plain functions without arguments and have no other way to report;
// SetUp empties it before each fixture test.
std::vector<std::string> g_ran;

void runA() { g_ran.push_back("A"); }
void runB() { g_ran.push_back("B"); }
void runC() { g_ran.push_back("C"); }
// Removes the group of the very command that is running, so invokeCommand must cope with its entry
// going away before the handler returns.
void removeOwnGroup()
{
    g_ran.push_back("self");
    GetCommandStack()->removeGroup(L"SELF");
}

class CommandStack : public ::testing::Test {
protected:
    void SetUp() override { g_ran.clear(); }
    // Removing a group that is not there only returns eNotFound, so all three can be removed
    // whatever the test registered.
    void TearDown() override
    {
        stack().removeGroup(L"T1");
        stack().removeGroup(L"T2");
        stack().removeGroup(L"SELF");
    }
    static NcEdCommandStack& stack() { return *GetCommandStack(); }
};

TEST_F(CommandStack, EitherNameReachesTheSameHandlerIgnoringCase)
{
    NcEdCommand* returned = nullptr;
    // The last argument receives the registered command, whose address is then compared with what
    // each lookup finds.
    ASSERT_EQ(stack().addCommand(L"T1", L"_T_ABOUT", L"T_ABOUT", NCRX_CMD_TRANSPARENT, runA, nullptr, -1,
                                 nullptr, &returned),
              0);
    ASSERT_NE(returned, nullptr);
    // Case, surrounding spaces and a leading dot before the underscore make no difference to the
    // lookup.
    for (const wchar_t* typed : {L"T_ABOUT", L"_T_ABOUT", L"t_about", L"_t_About", L" T_ABOUT ", L"._T_ABOUT"})
        EXPECT_EQ(stack().lookupCmd(typed), returned) << QString::fromWCharArray(typed).toStdString();
    EXPECT_TRUE(stack().invokeCommand(L"_t_about"));
    EXPECT_TRUE(stack().invokeCommand(L"T_About"));
    EXPECT_EQ(g_ran, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(returned->commandFlags(), 1);
    EXPECT_EQ(returned->functionCode(), -1);
    EXPECT_EQ(returned->UIContext(), nullptr);
    EXPECT_EQ(returned->resourceHandle(), nullptr);
}

TEST_F(CommandStack, UnknownNamesAndRefusedRegistrations)
{
    EXPECT_EQ(stack().lookupCmd(L"NO_SUCH"), nullptr);
    EXPECT_FALSE(stack().invokeCommand(L"NO_SUCH"));
    ASSERT_EQ(stack().addCommand(L"T1", L"_T_A", L"T_A", 1, runA), 0);
    // Refused for the first name alone, since T_A2 is new; the next call is refused for the second
    // name, where "t_a" equals "T_A" with case ignored.
    EXPECT_EQ(stack().addCommand(L"T2", L"_T_A", L"T_A2", 1, runB), NcEdCommandStack::eDuplicateName);
    EXPECT_EQ(stack().addCommand(L"T2", L"_T_B", L"t_a", 1, runB), NcEdCommandStack::eDuplicateName);
    EXPECT_EQ(stack().addCommand(L"T2", L"_T_B", L"T_B", 1, nullptr), NcEdCommandStack::eInvalidInput);
    EXPECT_EQ(stack().addCommand(L"", L"_T_B", L"T_B", 1, runB), NcEdCommandStack::eInvalidInput);
    // The refused registrations must not have replaced the first handler, so "A" runs and not "B".
    EXPECT_TRUE(stack().invokeCommand(L"T_A"));
    EXPECT_EQ(g_ran, std::vector<std::string>{"A"});
}

TEST_F(CommandStack, GroupsListInRegistrationOrderAndGoAway)
{
    stack().addCommand(L"T1", L"_T_C", L"T_C", 1, runC);
    // Registered between commands of T1 to show that listing and removing T1 leave other groups
    // alone.
    stack().addCommand(L"T2", L"_T_X", L"T_X", 6, runA);
    stack().addCommand(L"T1", L"_T_A", L"T_A", 1, runA);
    stack().addCommand(L"T1", L"_T_B", L"T_B", 1, runB);
    std::vector<std::wstring> names;
    // The group is found by "t1" too, and its commands come in the order they were added, not
    // sorted: C, A, B.
    for (const NcEdCommand* c : stack().commandsOfGroup(L"t1"))
        names.push_back(c->localName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"T_C", L"T_A", L"T_B"}));

    EXPECT_EQ(stack().removeGroup(L"T1"), 0);
    EXPECT_TRUE(stack().commandsOfGroup(L"T1").empty());
    EXPECT_EQ(stack().lookupCmd(L"_T_A"), nullptr);
    EXPECT_EQ(stack().lookupCmd(L"T_B"), nullptr);
    ASSERT_NE(stack().lookupCmd(L"T_X"), nullptr);
    EXPECT_EQ(stack().lookupCmd(L"T_X")->commandFlags(), 6);
    EXPECT_EQ(stack().removeGroup(L"T1"), NcEdCommandStack::eNotFound);
    // A removed name can be registered again.
    EXPECT_EQ(stack().addCommand(L"T1", L"_T_A", L"T_A", 1, runB), 0);
    EXPECT_TRUE(stack().invokeCommand(L"T_A"));
    EXPECT_EQ(g_ran, std::vector<std::string>{"B"});
}

TEST_F(CommandStack, RemovingACommandOrItsOwnGroupWhileRunning)
{
    stack().addCommand(L"T1", L"_T_A", L"T_A", 1, runA);
    stack().addCommand(L"T1", L"_T_B", L"T_B", 1, runB);
    // Removal by one name makes the command unreachable by the other as well, while the rest of
    // the group stays.
    EXPECT_EQ(stack().removeCmd(L"T1", L"_T_A"), 0);
    EXPECT_EQ(stack().lookupCmd(L"T_A"), nullptr);
    EXPECT_NE(stack().lookupCmd(L"T_B"), nullptr);

    stack().addCommand(L"SELF", L"_T_SELF", L"T_SELF", 1, removeOwnGroup);
    // The call still reports success although its command is gone on return, and no command is
    // left marked as active.
    EXPECT_TRUE(stack().invokeCommand(L"T_SELF"));
    EXPECT_EQ(stack().lookupCmd(L"T_SELF"), nullptr);
    EXPECT_EQ(stack().activeCommand(), L"");
}

TEST(DynamicLinker, RecordsTheCallsInOrder)
{
    NcRxDynamicLinker* linker = GetDynamicLinker();
    // The record is shared, so earlier calls are dropped before counting and these two are dropped
    // at the end.
    linker->clearCalls();
    int token = 0;
    linker->unlockApplication(&token);
    linker->registerAppMDIAware(&token);
    ASSERT_EQ(linker->calls().size(), 2u);
    EXPECT_EQ(linker->calls()[0].operation, NcRxDynamicLinker::Operation::UnlockApplication);
    EXPECT_EQ(linker->calls()[1].operation, NcRxDynamicLinker::Operation::RegisterAppMDIAware);
    EXPECT_EQ(linker->calls()[1].appHandle, &token);
    linker->clearCalls();
}

// Logs its name on each notification and can remove another reactor in the middle of it. It owns
// neither the log nor that reactor, so both must outlive its use.
class CountingReactor : public NcEditorReactor2 {
public:
    explicit CountingReactor(std::vector<std::string>* log, std::string name, NcEditorReactor* toRemove = nullptr)
        : m_log(log), m_name(std::move(name)), m_toRemove(toRemove)
    {
    }
    void pickfirstModified() override
    {
        m_log->push_back(m_name);
        if (m_toRemove)
            NcEditor::instance()->removeReactor(m_toRemove);
        NcEditorReactor2::pickfirstModified();
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    NcEditorReactor* m_toRemove;
};

TEST(EditorReactors, AddFireRemove)
{
    std::vector<std::string> log;
    CountingReactor second(&log, "second");
    CountingReactor first(&log, "first", &second); // removes the second while firing
    NcEditor* editor = NcEditor::instance();
    EXPECT_TRUE(first.isKindOf(NcEditorReactor::desc()));
    EXPECT_TRUE(first.isKindOf(NcRxEventReactor::desc()));
    EXPECT_TRUE(first.isKindOf(NcRxObject::desc()));

    // Neither reactor has been added yet, so firing reaches no one.
    editor->firePickfirstModified();
    EXPECT_TRUE(log.empty());

    // Adding the same reactor twice registers it once: three calls leave two reactors.
    editor->addReactor(&first);
    editor->addReactor(&first);
    editor->addReactor(&second);
    EXPECT_EQ(editor->reactors().size(), 2u);
    // "first" is notified first and removes "second" before its turn, so "second" must be skipped
    // in the round already under way.
    editor->firePickfirstModified();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_FALSE(editor->hasReactor(&second));

    // A second removal of the same reactor does nothing, and the log stays as it was because no
    // reactor is left to hear the event.
    editor->removeReactor(&first);
    editor->removeReactor(&first);
    editor->firePickfirstModified();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_TRUE(editor->reactors().empty());
}

} // namespace
