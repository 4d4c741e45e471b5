// Saving where only a POSIX system can show it: permission bits, symbolic links and
// the file size limit that stops a write part-way, as a full disk would.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <string>

#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;

namespace {

TEST(Save, KeepsPermissionsAndFollowsLinks) {
    ScratchDir dir;
    const std::string real = dir.Write("real.tlk", TableBuilder().Entry("a").Bytes());
    ::chmod(real.c_str(), 0640);
    ASSERT_EQ(::symlink("real.tlk", dir.File("link.tlk").c_str()), 0);
    TTLK table(dir.File("link.tlk").c_str());
    table.SetText(0, "through the link");
    table.SaveTable();
    struct stat st;
    ASSERT_EQ(::lstat(dir.File("link.tlk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    TTLK back(real.c_str());
    EXPECT_STREQ(back.GetText(0), "through the link");

    // A new file gets the usual bits for new files.
    const mode_t mask = ::umask(022);
    table.SaveTable(dir.File("new.tlk").c_str());
    ::umask(mask);
    ASSERT_EQ(::stat(dir.File("new.tlk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Saves in a child process whose file size limit stops the write part-way, as a
// full disk would. Returns the error text the child saw.
std::string SaveWithSizeLimit(const std::string &source, const std::string &target, rlim_t limit) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of a killed process
        TTLK table(source.c_str());
        table.LoadData();
        table.SetText(0, "edited");
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        std::string text = ErrorText([&] { table.SaveTable(target.c_str()); });
        if (table.IsModified()) text += "|modified";
        (void)!::write(pipeEnds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

TEST(Save, AFullDiskLeavesTheOldFileUntouched) {
    ScratchDir dir;
    TableBuilder b;
    for (int i = 0; i < 50; ++i) b.Entry(std::string(100, static_cast<char>('a' + i % 26)), "m");
    const std::string bytes = b.Bytes();  // 20 + 2000 + 5000 bytes
    const std::string path = dir.Write("t.tlk", bytes);
    const std::string write = "EWin32Error raised by WriteFile in ";
    struct Case {
        rlim_t limit;
        std::string error;
    };
    const Case cases[] = {
        {10, write + "{72014FCF-9625-4b92-A126-D118EB7A8038}\nReason: File too large|modified"},
        {1000, write + "{46D80328-4058-44ae-88DF-CBDE889311CD}\nReason: File too large|modified"},
        {5000, write + "{09B4C4CA-4275-405c-8590-0F74910A0069}\nReason: File too large|modified"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SaveWithSizeLimit(path, path, c.limit), c.error) << c.limit;
        EXPECT_EQ(ReadBytes(path), bytes) << c.limit;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.tlk"}) << "temporary file left behind";
    }
    // Without the limit the same save goes through.
    EXPECT_EQ(SaveWithSizeLimit(path, path, RLIM_INFINITY), "");
    TTLK back(path.c_str());
    EXPECT_STREQ(back.GetText(0), "edited");
}

}  // namespace
