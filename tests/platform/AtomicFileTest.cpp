/*
 * Runs CAtomicFile against real files, links, pipes and killed processes, and then looks at the
 * target's text and at the full list of names in its folder. That list is what shows a temporary
 * left behind or a foreign file removed. Most tests write through WriteWhole, which takes a file
 * through Open, Stream and Commit; the others hold a CAtomicFile open themselves to look at its
 * temporary or to kill its writer. Put plants files without going through CAtomicFile.
 */
#include "FifoReader.h"
#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Returns false at the first step that fails, with the reason in error. After a failed Open or a
// short write Commit is not reached, and the CAtomicFile goes out of scope uncommitted.
bool WriteWhole(const std::string &path, const std::string &text, std::string &error)
{
    CAtomicFile file;
    if (!file.Open(path, error))
        return false;
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        error = "short write";
        return false;
    }
    return file.Commit(error);
}

void Put(const std::string &path, const std::string &text)
{
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

std::string HostName()
{
    // The array starts as zeros and its last byte is never offered to gethostname, so even a name
    // that is cut ends in a zero.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// A process id that has just ended, so that no process has it.
pid_t EndedProcessId()
{
    // The child leaves by _exit, which runs no exit handlers and does not flush stdio buffers
    // copied from the test. Until waitpid has collected it, the child would still hold its process
    // id.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(AtomicFile, ATargetThatIsNoRegularFileIsWrittenInPlace)
{
    TemporaryFolder folder;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::string fromPipe;
    // Reads beside the writes until read returns 0, which happens once no write end of the pipe is
    // open.
    std::thread pipeReader([&] {
        char buffer[256];
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            fromPipe.append(buffer, static_cast<size_t>(got));
    });

    // A FIFO, and the link to a pipe that /proc/self/fd gives for an open descriptor (as the link to
    // standard output is).
    FifoReader fifo(folder.File("device"));
    std::string error;
    ASSERT_TRUE(WriteWhole(folder.File("device"), "into the FIFO", error)) << error;
    ASSERT_TRUE(WriteWhole("/proc/self/fd/" + std::to_string(pipeEnds[1]), "into the pipe", error)) << error;
    // The write end must be closed before the join, or the reader would wait for more input
    // forever. The read end is closed only after the thread that uses it has ended.
    close(pipeEnds[1]);
    pipeReader.join();
    close(pipeEnds[0]);

    EXPECT_EQ(fifo.Text(), "into the FIFO");
    EXPECT_EQ(fromPipe, "into the pipe");
    struct stat status = {};
    // lstat describes the entry itself and does not follow a link put in its place.
    ASSERT_EQ(lstat(folder.File("device").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"device"});
}

TEST(AtomicFile, ASymlinksFileIsReplacedInItsOwnFolderAndTheLinkStays)
{
    const struct
    {
        const char *Name;
        bool TargetExists;
    } cases[] = {{"link to a file", true}, {"link to no file yet", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TemporaryFolder folder;
        std::filesystem::create_directory(folder.File("links"));
        std::filesystem::create_directory(folder.File("files"));
        if (c.TargetExists)
            Put(folder.File("files/real.csv"), "the earlier file");
        // A chain: a relative link to an absolute one.
        std::filesystem::create_symlink(folder.File("files/real.csv"), folder.File("links/absolute"));
        // A relative link is resolved from the folder it lies in, so links/out.csv leads to
        // links/absolute and from there to files/real.csv.
        std::filesystem::create_symlink("absolute", folder.File("links/out.csv"));

        std::string error;
        ASSERT_TRUE(WriteWhole(folder.File("links/out.csv"), "the new file", error)) << error;
        // read_symlink gives the text stored in the link, so this also fails if the relative link
        // was rewritten as a full path.
        EXPECT_EQ(std::filesystem::read_symlink(folder.File("links/out.csv")), "absolute");
        EXPECT_EQ(std::filesystem::read_symlink(folder.File("links/absolute")), folder.File("files/real.csv"));
        // symlink_status does not follow links, so a link at this name would not pass as a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.File("files/real.csv"))));
        EXPECT_EQ(FileText(folder.File("files/real.csv")), "the new file");
        // Neither folder may keep a temporary, whichever of the two it was made in.
        EXPECT_EQ(FolderEntries(folder.File("links")), (std::vector<std::string>{"absolute", "out.csv"}));
        EXPECT_EQ(FolderEntries(folder.File("files")), std::vector<std::string>{"real.csv"});
    }
}

TEST(AtomicFile, TemporariesHaveUniqueNamesThatNoPlantedLinkCanTake)
{
    TemporaryFolder folder;
    // Writing through one of the planted links would change this text.
    Put(folder.File("victim"), "not to be touched");
    // Links planted at every name a temporary might have had before: the fixed one and the one without
    // a process id.
    for (const char *planted : {"out.csv.part", ".out.csv.part", ".out.csv.XXXXXX"})
        std::filesystem::create_symlink(folder.File("victim"), folder.File(planted));
    // Both are open on one target at the same time. The first one's temporary must survive the
    // second's Open, since the process named in it still runs.
    CAtomicFile first, second;
    std::string error;
    ASSERT_TRUE(first.Open(folder.File("out.csv"), error)) << error;
    ASSERT_TRUE(second.Open(folder.File("out.csv"), error)) << error;
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    for (const CAtomicFile *file : {&first, &second}) {
        const std::string name = std::filesystem::path(file->TemporaryPath()).filename();
        EXPECT_TRUE(name.starts_with(".out.csv.clockadmin-")) << name;
        // The dashes on both sides keep a process id of 12 from being found inside 123.
        EXPECT_NE(name.find("-" + std::to_string(getpid()) + "-"), std::string::npos) << name;
    }
    std::fputs("one", first.Stream());
    std::fputs("two", second.Stream());
    ASSERT_TRUE(first.Commit(error)) << error;
    // The later Commit replaces the earlier result, so the target ends with "two" whatever the
    // order of opening.
    ASSERT_TRUE(second.Commit(error)) << error;
    EXPECT_EQ(FileText(folder.File("out.csv")), "two");
    EXPECT_EQ(FileText(folder.File("victim")), "not to be touched");
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{".out.csv.XXXXXX", ".out.csv.part", "out.csv", "out.csv.part", "victim"}));
}

TEST(AtomicFile, TheNextWriteInAFolderRemovesWhatKilledWritersLeftAndNothingElse)
{
    TemporaryFolder folder;
    // The names are expected to carry at most the first 32 characters of the host name.
    const std::string host = HostName().substr(0, 32);
    const std::string ended = std::to_string(EndedProcessId());
    const std::string own = std::to_string(getpid());

    // A writer killed in the middle of its write, in the folder of the next write.
    int ready[2];
    // The child writes one byte to this pipe when its temporary is on disk, so the parent does not
    // kill it too early.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        CAtomicFile file;
        std::string error;
        if (file.Open(folder.File("20261214020000.xls"), error)) {
            std::fputs("part of a record", file.Stream());
            // Without the flush the text would still sit in the child's memory when it is killed,
            // and the temporary would be empty.
            std::fflush(file.Stream());
        }
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    // SIGKILL cannot be caught, so no destructor runs and the temporary stays. waitpid then frees
    // the process id, which makes the writer an ended one for the next write.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    const std::vector<std::string> killed = FolderEntries(folder.Path());
    ASSERT_EQ(killed.size(), 1u);
    ASSERT_TRUE(killed[0].starts_with(".20261214020000.xls.clockadmin-" + host + "-")) << killed[0];

    // Names of this program's pattern that must stay: a writer that still runs, another machine's
    // writer (its process ids mean nothing here), a link; and other programs' files.
    const std::vector<std::string> kept = {
        ".a.xls.clockadmin-" + host + "-" + own + "-AbC123",
        ".b.xls.clockadmin-elsewhere-" + ended + "-AbC123",
        ".d.xls.clockadmin-" + host + "-" + ended + "-AbC12",
        ".e.xls.XYZabc",
        "f.csv.part",
        "g.xls.clockadmin-" + host + "-" + ended + "-AbC123",
    };
    for (const std::string &name : kept)
        Put(folder.File(name), "someone's");
    const std::string link = ".c.xls.clockadmin-" + host + "-" + ended + "-AbC123";
    std::filesystem::create_symlink(folder.File("f.csv.part"), folder.File(link));
    // This name fits the pattern in full: leading dot, this host, an ended process and six
    // characters at the end. In the list of kept names, .d has only five characters there and g
    // has no leading dot.
    const std::string left = ".h.xls.clockadmin-" + host + "-" + ended + "-xYz789";
    Put(folder.File(left), "left by a killed run");
    // A killed run's scratch folders go with the files in them (a link in one goes, not its file); one
    // of another user stays, and so does one that holds a folder.
    const std::string emptyScratch = ".i.xlsx.clockadmin-" + host + "-" + ended + "-Scr4tc";
    const std::string filledScratch = ".j.xlsx.clockadmin-" + host + "-" + ended + "-Scr4tc";
    const std::string othersScratch = ".k.xlsx.clockadmin-" + host + "-" + ended + "-Scr4tc";
    const std::string nestedScratch = ".l.xlsx.clockadmin-" + host + "-" + ended + "-Scr4tc";
    for (const std::string &scratch : {emptyScratch, filledScratch, othersScratch, nestedScratch})
        std::filesystem::create_directory(folder.File(scratch));
    Put(folder.File(filledScratch + "/tmp.1234567890"), "a scratch file");
    std::filesystem::create_symlink(folder.File("f.csv.part"), folder.File(filledScratch + "/link"));
    std::filesystem::create_directory(folder.File(nestedScratch + "/inner"));
    // Without root the folder cannot change hands. It is then an ordinary leftover of this user,
    // is removed like the others and is not expected below.
    const bool asRoot = geteuid() == 0;
    if (asRoot) { // only root can give a folder to another user
        ASSERT_EQ(chown(folder.File(othersScratch).c_str(), 65534, 65534), 0);
    }

    std::string error;
    // This one write has to remove the killed child's temporary, the planted leftover, and the
    // empty and the filled scratch folder. None of them is in the expected list.
    ASSERT_TRUE(WriteWhole(folder.File("new.xls"), "a record", error)) << error;
    std::vector<std::string> expected = kept;
    expected.push_back(link);
    expected.push_back(nestedScratch);
    if (asRoot)
        expected.push_back(othersScratch);
    expected.push_back("new.xls");
    // The two lists are compared position by position, and the names were collected in another
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(folder.Path()), expected);
    // Two links led to this file, one of them in a removed scratch folder; its text shows that
    // neither was followed.
    EXPECT_EQ(FileText(folder.File("f.csv.part")), "someone's");
}

TEST(AtomicFile, AFolderIsRefusedAndLeftAsItWas)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.File("out.xls"));
    std::filesystem::create_symlink(folder.File("out.xls"), folder.File("link.xls"));
    // The folder is refused by its own name and through a link to it, with the system's text for
    // EISDIR as the reason.
    for (const char *target : {"out.xls", "link.xls"}) {
        SCOPED_TRACE(target);
        std::string error;
        EXPECT_FALSE(WriteWhole(folder.File(target), "never", error));
        EXPECT_NE(error.find(SystemErrorText(EISDIR)), std::string::npos) << error;
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.xls", "out.xls"}));
        EXPECT_TRUE(std::filesystem::is_empty(folder.File("out.xls")));
    }
}
