// The installed program as a user or a package check starts it: --version and --help
// without a display, and the smoke test that opens a table in the real window and closes
// it, which must fail, not hang, when the table does not open.
#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "support/ManPage.h"
#include "support/TestBuilder.h"
#include "support/TlkBytes.h"

namespace {

struct EditorRun {
    int exit = -1;  // -1: still running after the wait, killed
    QString out, err;
};

// The editor with settings and journals of its own in `home`, offscreen unless
// `platform` names another platform (an empty one: none at all).
EditorRun RunEditor(const QStringList &arguments, const std::string &home,
                    const QString &platform = QStringLiteral("offscreen")) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString folder = QString::fromStdString(home);
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (platform.isEmpty())
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TLKEDIT), arguments);
    EditorRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Lines as the program means them: Windows writes each with CR LF.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput()).replace("\r\n", "\n");
    run.err = QString::fromLocal8Bit(process.readAllStandardError()).replace("\r\n", "\n");
    return run;
}

TEST(ProgramTest, VersionAndHelpNeedNoDisplay) {
    testing_tlk::ScratchDir home;
    const EditorRun version = RunEditor({QStringLiteral("--version")}, home.Path(), QString());
    EXPECT_EQ(version.exit, 0) << version.err.toStdString();
    EXPECT_EQ(version.out.toStdString(), std::string("tlkedit ") + TLK_VERSION_TEXT + "\n");

    for (const char *option : {"--help", "-h"}) {
        const EditorRun help = RunEditor({QLatin1String(option)}, home.Path(), QString());
        EXPECT_EQ(help.exit, 0) << option;
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tlkedit [FILE]\n"))) << option;
        // The smoke test is for package checks, not for users.
        EXPECT_FALSE(help.out.contains(QStringLiteral("smoke"))) << option;
    }
}

// The manual page says what --help says: the usage, each option with its explanation, and
// the exit status.
TEST(ProgramTest, ManualPageSaysWhatTheHelpSays) {
    testing_tlk::ScratchDir home;
    const EditorRun run = RunEditor({QStringLiteral("--help")}, home.Path(), QString());
    const testing_tlk::HelpParts help = testing_tlk::ParseHelp(run.out.toStdString());
    const std::string page = testing_tlk::ManPageWords(ReadBytes(TLKEDIT_MANPAGE));
    ASSERT_EQ(help.usages.size(), 1u) << run.out.toStdString();
    EXPECT_NE(page.find("SYNOPSIS " + help.usages[0]), std::string::npos) << help.usages[0];
    ASSERT_FALSE(help.optionForms.empty());
    for (std::size_t o = 0; o < help.optionForms.size(); ++o)
        EXPECT_NE(page.find(help.optionForms[o] + ' ' + help.optionTexts[o]), std::string::npos)
            << help.optionForms[o] << ' ' << help.optionTexts[o];
    ASSERT_EQ(help.exits.size(), 1u);
    const std::string exits = help.exits[0].substr(std::string("Exit status: ").size());
    EXPECT_NE(page.find("EXIT STATUS " + exits), std::string::npos) << exits;
}

TEST(ProgramTest, SmokeTestOpensTheTableAndClosesOrFailsWithTheReason) {
    testing_tlk::ScratchDir home;
    const std::string table =
        home.Write("good.tlk", testing_tlk::TableBuilder().Entry("Hello").Entry("Bye").Bytes());
    const EditorRun good =
        RunEditor({QStringLiteral("--smoke-test"), QString::fromStdString(table)}, home.Path());
    EXPECT_EQ(good.exit, 0) << good.err.toStdString();

    // A missing file and one that is no table each show an error box: the smoke test
    // answers it with a failure instead of waiting for a user who is not there.
    const std::string notTable = home.Write("text.tlk", "just some text, not a table");
    const std::string missing = home.Path() + "/missing.tlk";
    for (const std::string &path : {notTable, missing}) {
        const EditorRun bad =
            RunEditor({QStringLiteral("--smoke-test"), QString::fromStdString(path)}, home.Path());
        EXPECT_EQ(bad.exit, 1) << path << ": " << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QStringLiteral("a message box showed at start")))
            << path << ": " << bad.err.toStdString();
    }

    // Without a file there is no table to show: a failure too.
    const EditorRun none = RunEditor({QStringLiteral("--smoke-test")}, home.Path());
    EXPECT_EQ(none.exit, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no table open"))) << none.err.toStdString();
}

}  // namespace
