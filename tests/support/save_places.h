// The places a chosen file name can lead a save to (links, modes, folders
// that take no new file), as one table for every saver the user starts: each
// saver's test runs the rows with its own save and its own popups.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/disk_full.h"

namespace testsupport {

namespace fs = std::filesystem;

// What a save told the user: nothing, that the file could not be opened, that
// it could not be written (promising nothing of the older file), that it
// could not be written and the older file is as it was, that it could not be
// written and the file may be incomplete, anything else.
enum class Told {
  Saved = 0,
  NotOpened = 1,
  NotWritten = 2,
  NotWrittenOldKept = 3,
  MayBeIncomplete = 4,
  Other = 5
};

// The user a save runs as when file permissions must hold it back: root is
// not held back by them, so a root test gives its files to this one. It is a
// member of its own group only.
inline constexpr uid_t kUser = 65534;
// A group kUser is no member of.
inline constexpr gid_t kOtherGroup = 50;

inline void GiveToUser(const fs::path& p) {
  if (::geteuid() == 0) {
    EXPECT_EQ(::lchown(p.c_str(), kUser, kUser), 0) << p;
  }
}
inline void Put(const fs::path& p, const std::string& bytes, unsigned mode) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(p.c_str(), mode);
}
inline std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline unsigned Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}
// Everything below dir, links not followed.
inline std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out.insert(e.path().lexically_relative(dir).string());
  }
  return out;
}

inline const std::string kOld = "old\r\n";

struct SavePlace {
  const char* name;
  std::function<void(const fs::path& dir)> make;  // the files, links and modes before the save
  const char* chosen;                             // the name the file dialog gives
  bool asUser = false;   // run as kUser, whom the folder's and file's modes hold back
  bool asRoot = false;   // needs root's right to write any file or give one away
  rlim_t diskLimit = 0;  // a full disk past this size (0: none)
  Told told = Told::Saved;
  const char* file = nullptr;  // the regular file that gets the new content or keeps the old
  unsigned sharedMode = 0;     // its mode afterwards, for an export
  unsigned ownerOnlyMode = 0;  // and for a file that holds secrets
  std::vector<std::pair<const char*, const char*>> links = {};  // still links, to these
  bool group = false;  // the file's group (kUser's, given as root) is kept
  // Else the group it ends in, where that matters.
  std::optional<gid_t> endsInGroup = std::nullopt;
};

inline void PrintTo(const SavePlace& c, std::ostream* os) { *os << c.name; }

inline void Link(const fs::path& dir, const char* name, const char* to) {
  fs::create_symlink(to, dir / name);
}

inline const std::string kLongestNameText(NAME_MAX, 'n');
inline const char* const kLongestName = kLongestNameText.c_str();

inline const std::vector<SavePlace>& SavePlaces() {
  static const std::vector<SavePlace> rows = {
      {.name = "LinkToAFile",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "real");
         Put(d / "real/data", kOld, 0644);
         Link(d, "chosen", (d / "real/data").c_str());
       },
       .chosen = "chosen", .file = "real/data", .sharedMode = 0644, .ownerOnlyMode = 0600,
       .links = {{"chosen", nullptr}}},
      // A relative link is read from its own folder, not the working directory.
      {.name = "ChainOfRelativeLinks",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "sub");
         fs::create_directory(d / "other");
         Put(d / "other/data", kOld, 0644);
         Link(d, "chosen", "sub/hop");
         Link(d, "sub/hop", "../other/data");
       },
       .chosen = "chosen", .file = "other/data", .sharedMode = 0644, .ownerOnlyMode = 0600,
       .links = {{"chosen", "sub/hop"}, {"sub/hop", "../other/data"}}},
      {.name = "DanglingLinkCreatesTheFileItNames",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "sub");
         Link(d, "chosen", "sub/new");
       },
       .chosen = "chosen", .file = "sub/new", .sharedMode = 0644, .ownerOnlyMode = 0600,
       .links = {{"chosen", "sub/new"}}},
      {.name = "DanglingLinkIntoNoFolder",
       .make = [](const fs::path& d) { Link(d, "chosen", "missing/new"); },
       .chosen = "chosen", .told = Told::NotOpened, .links = {{"chosen", "missing/new"}}},
      {.name = "LinkLoop",
       .make = [](const fs::path& d) {
         Link(d, "chosen", "other");
         Link(d, "other", "chosen");
       },
       .chosen = "chosen", .told = Told::NotOpened,
       .links = {{"chosen", "other"}, {"other", "chosen"}}},
      // A FIFO has no file to replace, and must not hang the save either.
      {.name = "LinkToAFifo",
       .make = [](const fs::path& d) {
         ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
         Link(d, "chosen", "fifo");
       },
       .chosen = "chosen", .told = Told::NotOpened, .links = {{"chosen", "fifo"}}},
      {.name = "PrivateFileStaysPrivate",
       .make = [](const fs::path& d) { Put(d / "data", kOld, 0600); },
       .chosen = "data", .file = "data", .sharedMode = 0600, .ownerOnlyMode = 0600},
      {.name = "ModeAndGroupAreKept",
       .make = [](const fs::path& d) {
         Put(d / "data", kOld, 0640);
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown((d / "data").c_str(), 0, kUser), 0);
         }
       },
       .chosen = "data", .file = "data", .sharedMode = 0640, .ownerOnlyMode = 0600,
       .group = true},
      // Its owner may not give a group he is no member of: the new file, in
      // his own group, must not let that group read what the old one kept
      // from it.
      {.name = "GroupTheSaverIsNoMemberOf",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "own");
         Put(d / "own/data", kOld, 0640);
         GiveToUser(d / "own");
         EXPECT_EQ(::chown((d / "own/data").c_str(), kUser, kOtherGroup), 0);
       },
       .chosen = "own/data", .asUser = true, .asRoot = true, .file = "own/data",
       .sharedMode = 0600, .ownerOnlyMode = 0600, .endsInGroup = kUser},
      // Nor may it let that group's members read it as "others" when the old
      // file kept them out; "others" keep what both they and the group had.
      {.name = "GroupKeptOutTheSaverIsNoMemberOf",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "own");
         Put(d / "own/data", kOld, 0604);
         GiveToUser(d / "own");
         EXPECT_EQ(::chown((d / "own/data").c_str(), kUser, kOtherGroup), 0);
       },
       .chosen = "own/data", .asUser = true, .asRoot = true, .file = "own/data",
       .sharedMode = 0600, .ownerOnlyMode = 0600, .endsInGroup = kUser},
      {.name = "ReadableByAllTheSaverIsNoMemberOf",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "own");
         Put(d / "own/data", kOld, 0644);
         GiveToUser(d / "own");
         EXPECT_EQ(::chown((d / "own/data").c_str(), kUser, kOtherGroup), 0);
       },
       .chosen = "own/data", .asUser = true, .asRoot = true, .file = "own/data",
       .sharedMode = 0604, .ownerOnlyMode = 0600, .endsInGroup = kUser},
      {.name = "ReadableByAll",
       .make = [](const fs::path& d) { Put(d / "data", kOld, 0664); },
       .chosen = "data", .file = "data", .sharedMode = 0664, .ownerOnlyMode = 0600},
      // A file its owner has made read-only is protected from a save...
      {.name = "ReadOnlyFileIsProtected",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "own");
         Put(d / "own/data", kOld, 0400);
         GiveToUser(d / "own");
         GiveToUser(d / "own/data");
       },
       .chosen = "own/data", .asUser = true, .told = Told::NotOpened, .file = "own/data",
       .sharedMode = 0400, .ownerOnlyMode = 0400},
      // ... but not from root, and then it stays as strict as it was.
      {.name = "ReadOnlyFileSavedByRoot",
       .make = [](const fs::path& d) { Put(d / "data", kOld, 0400); },
       .chosen = "data", .asRoot = true, .file = "data", .sharedMode = 0400,
       .ownerOnlyMode = 0400},
      // A folder that takes no new file: the file is written in place.
      {.name = "ReadOnlyFolderWritableFile",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "ro");
         Put(d / "ro/data", kOld, 0640);
         GiveToUser(d / "ro/data");
         ::chmod((d / "ro").c_str(), 0555);
       },
       .chosen = "ro/data", .asUser = true, .file = "ro/data", .sharedMode = 0640,
       .ownerOnlyMode = 0600},
      {.name = "ReadOnlyFolderWritableFileDiskFull",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "ro");
         Put(d / "ro/data", kOld, 0640);
         GiveToUser(d / "ro/data");
         ::chmod((d / "ro").c_str(), 0555);
       },
       .chosen = "ro/data", .asUser = true, .diskLimit = 3, .told = Told::MayBeIncomplete},
      // The longest name a file may have leaves no room to add to it.
      {.name = "LongestName",
       .make = [](const fs::path& d) { Put(d / kLongestName, kOld, 0644); },
       .chosen = kLongestName, .file = kLongestName, .sharedMode = 0644,
       .ownerOnlyMode = 0600},
      {.name = "ReadOnlyFolderProtectedFile",
       .make = [](const fs::path& d) {
         fs::create_directory(d / "ro");
         Put(d / "ro/data", kOld, 0444);
         GiveToUser(d / "ro/data");
         ::chmod((d / "ro").c_str(), 0555);
       },
       .chosen = "ro/data", .asUser = true, .told = Told::NotOpened, .file = "ro/data",
       .sharedMode = 0444, .ownerOnlyMode = 0444},
  };
  return rows;
}

inline std::string SavePlaceName(const ::testing::TestParamInfo<SavePlace>& info) {
  return info.param.name;
}

// Makes the row's place in dir, runs save (which answers the file dialog with
// the given name and says what the user was told) as the row asks, and checks
// where the bytes went: expected is what a plain save writes, ownerOnly the
// saver's kind of file.
inline void CheckSavePlace(const SavePlace& c, const fs::path& dir, const std::string& expected,
                           bool ownerOnly, const std::function<Told(const std::string&)>& save) {
  if (c.asRoot && ::geteuid() != 0) GTEST_SKIP() << "only root may write a file of mode 0400";
  mode_t umask = ::umask(022);
  ::chmod(dir.c_str(), 0755);  // the user must reach the folders inside
  c.make(dir);
  std::set<std::string> before = Entries(dir);
  if (c.asUser) {
    EXPECT_EXIT(
        {
          // The user's own groups, not root's.
          if (::geteuid() == 0) {
            const gid_t own = kUser;
            if (::setgroups(1, &own) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) {
              std::_Exit(9);
            }
          }
          std::optional<DiskFullAfter> full;
          if (c.diskLimit > 0) full.emplace(c.diskLimit);
          std::_Exit(static_cast<int>(save(c.chosen)));
        },
        ::testing::ExitedWithCode(static_cast<int>(c.told)), "");
  } else {
    std::optional<DiskFullAfter> full;
    if (c.diskLimit > 0) full.emplace(c.diskLimit);
    EXPECT_EQ(save(c.chosen), c.told);
  }
  ::umask(umask);
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (fs::is_directory(e.symlink_status())) ::chmod(e.path().c_str(), 0755);
  }

  // Nothing appears but a file the save created, nothing goes.
  std::set<std::string> after = Entries(dir);
  if (c.file) before.insert(c.file);
  EXPECT_EQ(after, before);
  for (const auto& [name, to] : c.links) {
    EXPECT_TRUE(fs::is_symlink(dir / name)) << name << " is a link no more";
    if (to) {
      EXPECT_EQ(fs::read_symlink(dir / name).string(), to);
    }
  }
  if (c.file) {
    EXPECT_EQ(Bytes(dir / c.file), c.told == Told::Saved ? expected : kOld);
    EXPECT_EQ(Mode(dir / c.file), ownerOnly ? c.ownerOnlyMode : c.sharedMode);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.file)));
    struct stat st {};
    if (c.group && ::geteuid() == 0 && ::stat((dir / c.file).c_str(), &st) == 0) {
      EXPECT_EQ(st.st_gid, kUser);
    }
    if (c.endsInGroup && ::stat((dir / c.file).c_str(), &st) == 0) {
      EXPECT_EQ(st.st_gid, *c.endsInGroup);
    }
  }
}

}  // namespace testsupport
