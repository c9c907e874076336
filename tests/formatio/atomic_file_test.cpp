/*
 * Checks that a save through AtomicFile or SaveFileAtomically replaces its target whole or not at
 * all. Bytes go to a separate file that readers of the target never see, and only Commit puts it
 * in place. Cancel, leaving the scope without Commit, or a failure each leave the old target and
 * no extra file in the folder. The tests also cover file modes, named failures with their errno,
 * concurrent saves, a folder moved during a save, and writing in place where no file can be
 * created beside the target. The last group checks the same rules through OpenFile handles, whose
 * whole-or-nothing flag commits at CloseFile.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/formatio.h"
#include "tests/support/disk_full.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::FileAccess;

// Reads the whole file as raw bytes; a file that cannot be opened reads as empty.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Everything in the folder but the given names: leftovers of a save.
std::vector<std::string> Leftovers(const fs::path& dir, std::vector<std::string> expected) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // A name counts as a leftover unless it matches one of the expected names exactly.
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
  }
  return out;
}

// Keeps only the nine permission bits of st_mode; a failed stat is reported, and the zeroed struct
// then yields 0.
unsigned Permissions(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 0777;
}

using testsupport::DiskFullAfter;

// Each test works in its own WorkDir. Target names a file in it, state.pcf by default.
class AtomicFileTest : public ::testing::Test {
 protected:
  testsupport::WorkDir work;
  fs::path Target(const char* name = "state.pcf") const { return work.path() / name; }
};

TEST_F(AtomicFileTest, TargetChangesOnlyAtCommitAndNothingIsLeftBehind) {
  work.Write("state.pcf", "old\n");
  {
    AtomicFile f(Target().string(), FileAccess::Shared);
    ASSERT_EQ(f.Error(), platform::SAVE_OK);
    ASSERT_TRUE(f.Write("new line 1\n"));
    // Larger than the buffer, so part of it is on disk before the commit.
    ASSERT_TRUE(f.Write(std::string(200000, 'x')));
    EXPECT_EQ(Slurp(Target()), "old\n") << "a reader sees the old file until the commit";
    EXPECT_EQ(f.Commit(), platform::SAVE_OK);
    // A commit closes the save, so a second commit finds nothing open.
    EXPECT_EQ(f.Commit(), platform::SAVE_NOT_OPEN);
  }
  EXPECT_EQ(Slurp(Target()), "new line 1\n" + std::string(200000, 'x'));
  EXPECT_TRUE(Leftovers(work.path(), {"state.pcf"}).empty());
}

// Leaving the scope without Commit drops the save just as Cancel does. After Cancel, writes fail
// and Commit reports that nothing is open.
TEST_F(AtomicFileTest, UncommittedOrCancelledSavesLeaveTheOldFile) {
  work.Write("state.pcf", "old\n");
  {
    AtomicFile f(Target().string(), FileAccess::Shared);
    f.Write("half of it");
  }
  {
    AtomicFile f(Target().string(), FileAccess::Shared);
    f.Write("half of it");
    f.Cancel();
    EXPECT_FALSE(f.Write("more"));
    EXPECT_EQ(f.Commit(), platform::SAVE_NOT_OPEN);
  }
  EXPECT_EQ(Slurp(Target()), "old\n");
  EXPECT_TRUE(Leftovers(work.path(), {"state.pcf"}).empty());
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreReadableByTheOwnerAloneSharedOnesFollowTheUmask) {
  // With umask 022 a shared file gets 0666 & ~022 = 0644. OwnerOnly gives 0600, even where the
  // older file was 0644.
  mode_t old = ::umask(022);
  work.Write("secret.log", "older file, readable by all\n");
  ::chmod(Target("secret.log").c_str(), 0644);
  EXPECT_EQ(platform::SaveFileAtomically(Target("secret.log").string(), "PIN=1234\n",
                                         FileAccess::OwnerOnly),
            platform::SAVE_OK);
  EXPECT_EQ(platform::SaveFileAtomically(Target("export.txt").string(), "data\n",
                                         FileAccess::Shared),
            platform::SAVE_OK);
  ::umask(old);
  EXPECT_EQ(Permissions(Target("secret.log")), 0600u);
  EXPECT_EQ(Permissions(Target("export.txt")), 0644u);
}

TEST_F(AtomicFileTest, FailuresAreNamedAndKeepTheOldFile) {
  work.Write("state.pcf", "old\n");
  {
    // The limit lasts for this scope only. The 500 + 600 = 1100 bytes pass it, and the failure is
    // reported as EFBIG at the commit.
    DiskFullAfter full(1000);
    AtomicFile f(Target().string(), FileAccess::Shared);
    f.Write(std::string(500, 'a'));  // still in the buffer: the failure shows at the commit
    f.Write(std::string(600, 'b'));
    EXPECT_EQ(f.Commit(), platform::SAVE_WRITE_FAILED);
    EXPECT_EQ(f.SystemError(), EFBIG);
  }
  EXPECT_EQ(Slurp(Target()), "old\n");
  EXPECT_TRUE(Leftovers(work.path(), {"state.pcf"}).empty()) << "no 0-byte temporary file";

  // A missing folder fails at creating the file, before any rename.
  EXPECT_EQ(platform::SaveFileAtomically((work.path() / "missing" / "x.txt").string(), "x",
                                         FileAccess::Shared),
            platform::SAVE_CREATE_FAILED);

  fs::create_directory(work.path() / "adir");
  fs::create_directory(work.path() / "adir" / "inside");
  // A non-empty folder as the target fails at the rename, and the folder keeps its content.
  EXPECT_EQ(platform::SaveFileAtomically((work.path() / "adir").string(), "x", FileAccess::Shared),
            platform::SAVE_RENAME_FAILED);
  EXPECT_TRUE(fs::is_directory(work.path() / "adir" / "inside"));
  EXPECT_TRUE(Leftovers(work.path(), {"state.pcf", "adir"}).empty());
}

// Two programs saving one file while a third reads it: every save succeeds and
// the reader only ever sees one whole version.
TEST_F(AtomicFileTest, ConcurrentSavesNeverShowAReaderAPartialFile) {
  // The two versions differ in length, so a cut or mixed read differs from both. A read of a
  // missing target comes out empty and counts as torn too.
  const std::string a(5000, 'a'), b(7000, 'b');
  platform::SaveFileAtomically(Target().string(), a, FileAccess::Shared);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, torn{0};
  std::thread reader([&] {
    while (!stop) {
      std::string seen = Slurp(Target());
      if (seen != a && seen != b) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (const std::string* text : {&a, &b}) {
    writers.emplace_back([&, text] {
      // Each writer saves its own version 40 times while the other does the same.
      for (int i = 0; i < 40; ++i) {
        if (platform::SaveFileAtomically(Target().string(), *text, FileAccess::Shared) !=
            platform::SAVE_OK) {
          ++failures;
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  stop = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_TRUE(Leftovers(work.path(), {"state.pcf"}).empty());
}

// The folder is looked at once: a folder renamed or put in its place while
// the file is written does not move the save.
TEST_F(AtomicFileTest, TheSaveLandsInTheFolderItWasOpenedIn) {
  // After the file is opened, folder a is renamed and a symlink to another folder takes its name.
  // The commit still lands in the renamed folder, and nothing reaches elsewhere.
  fs::create_directory(work.path() / "a");
  work.Write("a/data", "old\n");
  AtomicFile f((work.path() / "a" / "data").string(), FileAccess::Shared);
  ASSERT_EQ(f.Error(), platform::SAVE_OK);
  f.Write("new\n");
  fs::rename(work.path() / "a", work.path() / "moved");
  fs::create_directory(work.path() / "elsewhere");
  fs::create_directory_symlink(work.path() / "elsewhere", work.path() / "a");
  EXPECT_EQ(f.Commit(), platform::SAVE_OK);
  EXPECT_EQ(Slurp(work.path() / "moved" / "data"), "new\n");
  EXPECT_TRUE(fs::is_empty(work.path() / "elsewhere"));
  EXPECT_TRUE(Leftovers(work.path() / "moved", {"data"}).empty());
}

// A file written in place loses its old content only when the first bytes go
// out: a save dropped before that leaves it as it was. Root is not kept out
// of read-only folders, so that runs as a user who is.
TEST_F(AtomicFileTest, InPlaceTheOldContentGoesOnlyWithTheFirstBytesOut) {
  // The folder becomes 0555, so no file can be created beside data, and the save writes in place,
  // as InPlace reports.
  fs::create_directory(work.path() / "ro");
  work.Write("ro/data", "old\n");
  const std::string path = (work.path() / "ro" / "data").string();
  ::chmod(work.path().c_str(), 0755);
  if (::geteuid() == 0) {
    // As root, data is given to uid and gid 65534, and the child takes that uid, since root is not
    // held back by the folder's modes.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ::chmod((work.path() / "ro").c_str(), 0555);
  // EXPECT_EXIT runs the steps in a child process, so the setuid stays there. Each exit code from
  // 2 to 6 names the step that failed.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
        {
          AtomicFile f(path, FileAccess::Shared);
          if (!f.InPlace() || !f.Write("new\n")) std::_Exit(3);
          f.Cancel();
        }
        if (Slurp(path) != "old\n") std::_Exit(4);
        {
          AtomicFile f(path, FileAccess::Shared);
          f.Write(std::string(100000, 'x'));  // beyond the buffer: out at once
        }
        if (Slurp(path) != std::string(100000, 'x')) std::_Exit(5);
        bool emptied = platform::SaveFileAtomically(path, "", FileAccess::Shared) ==
                           platform::SAVE_OK &&
                       Slurp(path).empty();
        std::_Exit(emptied ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod((work.path() / "ro").c_str(), 0755);
  // The folder is writable again here, and no extra file may remain in it.
  EXPECT_TRUE(Leftovers(work.path() / "ro", {"data"}).empty());
}

// ---- the same through the file services' handles ---------------------------------

TEST_F(AtomicFileTest, WholeOrNothingHandlesCommitAtCloseFile) {
  work.Write("cfg.log", "old\r\n");
  std::string path = Target("cfg.log").string();
  // Whole-or-nothing and owner-only together: the target keeps its old bytes until CloseFile
  // commits the new ones with mode 0600.
  int h = OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING | VAL_OWNER_ONLY,
                   VAL_ASCII);
  ASSERT_GT(h, 0);
  // WriteLine returns the bytes written including the CRLF: 13 + 2 = 15 and 12 + 2 = 14.
  EXPECT_EQ(WriteLine(h, "Logger_Type=1", -1), 15);
  EXPECT_EQ(WriteLine(h, "GSM_PIN=1234", -1), 14);
  std::string line;
  EXPECT_EQ(ReadLine(h, &line, 100), -1) << "a write handle reads nothing";
  EXPECT_EQ(Slurp(path), "old\r\n");
  EXPECT_EQ(CloseFile(h), 0);
  EXPECT_EQ(Slurp(path), "Logger_Type=1\r\nGSM_PIN=1234\r\n");
  EXPECT_EQ(Permissions(path), 0600u);
  EXPECT_TRUE(Leftovers(work.path(), {"cfg.log"}).empty());

  {
    // A scope left early (an error path of a writer) leaves the old file.
    FileHandle f(OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING, VAL_ASCII));
    ASSERT_TRUE(f.ok());
    WriteLine(f.get(), "half", -1);
  }
  EXPECT_EQ(Slurp(path), "Logger_Type=1\r\nGSM_PIN=1234\r\n");
  EXPECT_TRUE(Leftovers(work.path(), {"cfg.log"}).empty());
}

// The limit of 4096 bytes holds for the whole test. Each line is 28 bytes plus CRLF, 30 in all.
// Lines are written until one WriteLine fails, which happens once the buffer goes out past the
// limit. CloseFile then reports SAVE_WRITE_FAILED, and the old file stays.
TEST_F(AtomicFileTest, AFullDiskShowsAtTheLatestInCloseFile) {
  work.Write("export.txt", "old\r\n");
  std::string path = Target("export.txt").string();
  DiskFullAfter full(4096);
  int h = OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING, VAL_ASCII);
  ASSERT_GT(h, 0);
  bool lineFailed = false;
  for (int i = 0; i < 20000 && !lineFailed; ++i) {
    lineFailed = WriteLine(h, "12.04.2026 10:00:00;1.25;3.5", -1) < 0;
  }
  int closed = CloseFile(h);
  EXPECT_TRUE(lineFailed) << "a failure is seen as soon as the buffer is written out";
  EXPECT_EQ(closed, platform::SAVE_WRITE_FAILED);
  EXPECT_EQ(Slurp(path), "old\r\n");
  EXPECT_TRUE(Leftovers(work.path(), {"export.txt"}).empty());

  // A small file stays in the buffer: only CloseFile can tell.
  h = OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING, VAL_ASCII);
  ASSERT_GT(h, 0);
  // 5000 + 2 = 5002 bytes pass the 4096 limit, yet the line fits in the buffer, so WriteLine
  // succeeds.
  EXPECT_GT(WriteLine(h, std::string(5000, 'x'), -1), 0);
  EXPECT_EQ(CloseFile(h), platform::SAVE_WRITE_FAILED);
  EXPECT_EQ(Slurp(path), "old\r\n");
}

// Owner-only also works alone on a truncating write: an older 0644 file ends up 0600.
TEST_F(AtomicFileTest, OwnerOnlyNarrowsAnOlderFileAndFlagsOnlyFitWritingOpens) {
  std::string path = Target("old.log").string();
  work.Write("old.log", "x");
  ::chmod(path.c_str(), 0644);
  int h = OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE | VAL_OWNER_ONLY, VAL_ASCII);
  ASSERT_GT(h, 0);
  CloseFile(h);
  EXPECT_EQ(Permissions(path), 0600u);

  // Either flag is refused with -1 on an open that does not write, on append, on read-write, and
  // where the folder is missing.
  EXPECT_EQ(OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS | VAL_OWNER_ONLY, VAL_ASCII), -1);
  EXPECT_EQ(OpenFile(path, VAL_WRITE_ONLY, VAL_APPEND | VAL_WHOLE_OR_NOTHING, VAL_ASCII), -1);
  EXPECT_EQ(OpenFile(path, VAL_READ_WRITE, VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING, VAL_ASCII), -1);
  EXPECT_EQ(OpenFile((work.path() / "missing" / "x").string(), VAL_WRITE_ONLY,
                     VAL_TRUNCATE | VAL_WHOLE_OR_NOTHING, VAL_ASCII),
            -1);
}

}  // namespace
