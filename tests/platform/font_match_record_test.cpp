// The record of font matches kept for later processes: a process that finds
// its request in a record that still holds does not start fontconfig, and
// takes the file fontconfig would have given; any change to what
// fontconfig's answer depends on, and any damage to the record, sends the
// process back to fontconfig. Each process of a scenario is a forked child
// of a test process that never asks for a font itself.
#include "machine_fixture.h"

#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::RunInChild;
using brnt::testing::TempMachine;
using brnt::testing::WriteHostFile;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

struct Request {
  std::u16string family;
  int weight = 400;
  bool italic = false;
};

// What one process answered, and whether it started fontconfig for it.
struct Answers {
  bool started = false;
  std::vector<std::string> files;
};

// Asks in a new process, as a later print job would. Each thread of
// `threads` asks every request.
Answers AskInChild(const fs::path& scratch, const std::vector<Request>& requests, int threads = 1) {
  fs::path out = scratch / "answers.txt";
  fs::remove(out);
  int rc = RunInChild([&] {
    std::vector<std::vector<std::string>> got(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (const Request& r : requests)
          got[static_cast<size_t>(t)].push_back(winplat::test::MatchedFontFile(r.family, r.weight, r.italic));
      });
    }
    for (std::thread& w : workers) w.join();
    for (const auto& answers : got) {
      if (answers != got.front()) return 3;  // threads disagreed
    }
    std::string text = winplat::test::FontconfigStarted() ? "1\n" : "0\n";
    for (const std::string& file : got.front()) text += file + "\n";
    WriteHostFile(out, text);
    return 0;
  });
  EXPECT_EQ(rc, 0) << "the asking process failed";
  Answers answers;
  std::istringstream in(ReadHostFile(out));
  std::string line;
  if (std::getline(in, line)) answers.started = line == "1";
  while (std::getline(in, line)) answers.files.push_back(line);
  return answers;
}

void SetModified(const fs::path& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A fontconfig configuration of its own in a scratch folder, with its own
// font folder, cache folder and folder of included configuration files,
// named to fontconfig by FONTCONFIG_FILE.
class PrivateFonts {
 public:
  explicit PrivateFonts(const fs::path& scratch)
      : config_(scratch / "fc" / "fonts.conf"), fonts_(scratch / "fonts"), cache_(scratch / "fccache") {
    fs::create_directories(fonts_);
    fs::create_directories(cache_);
    WriteConfig("");
    WriteIncluded("50-test.conf", "");
    setenv("FONTCONFIG_FILE", config_.c_str(), 1);
  }
  ~PrivateFonts() { unsetenv("FONTCONFIG_FILE"); }

  const fs::path& fonts() const { return fonts_; }
  const fs::path& config() const { return config_; }
  const fs::path& cache() const { return cache_; }
  fs::path included() const { return config_.parent_path() / "conf.d"; }

  // The font folder's contents change as of a distinct moment, as after a
  // package installs or removes a font a while later.
  void AddFont(const char* dejaVuName, const char* as = nullptr) {
    fs::copy_file(kDejaVu / dejaVuName, fonts_ / (as ? as : dejaVuName), fs::copy_options::overwrite_existing);
    SetModified(fonts_, ++stamp_);
  }
  void RemoveFont(const char* name) {
    fs::remove(fonts_ / name);
    SetModified(fonts_, ++stamp_);
  }
  void WriteConfig(const std::string& rules, const fs::path& at = {}) {
    Write(at.empty() ? config_ : at, "  <dir>" + fonts_.string() + "</dir>\n  <cachedir>" + cache_.string() +
                                         "</cachedir>\n  <include ignore_missing=\"yes\">" + included().string() +
                                         "</include>\n" + rules);
  }
  // A file rewritten in place leaves its folder as it was; a new one
  // changes the folder.
  void WriteIncluded(const char* name, const std::string& rules) {
    bool added = !fs::exists(included() / name);
    Write(included() / name, rules);
    if (added) SetModified(included(), ++stamp_);
  }

 private:
  void Write(const fs::path& file, const std::string& body) {
    WriteHostFile(file,
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                  "<fontconfig>\n" +
                      body + "</fontconfig>\n");
    SetModified(file, ++stamp_);
  }

  fs::path config_;
  fs::path fonts_;
  fs::path cache_;
  time_t stamp_ = 1000000000;
};

// Sends a request for one family to another.
std::string Rename(const char* from, const char* to) {
  return std::string("  <match target=\"pattern\"><test name=\"family\"><string>") + from +
         "</string></test><edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>" + to +
         "</string></edit></match>\n";
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

fs::path RecordPath(const TempMachine& machine) {
  return machine.drive() / "Windows/ServiceProfiles/LocalService/AppData/Local/FontCache/FontMatches.dat";
}

TEST(FontMatchRecordTest, LaterProcessesTakeFontconfigsAnswerWithoutStartingIt) {
  TempMachine machine;
  const std::vector<Request> requests = {
      {u"DejaVu Sans"},
      {u"DejaVu Sans", 700},
      {u"DejaVu Serif", 400, true},
      {u"DejaVu Sans Mono", 700, true},
      {u"sans-serif"},
      {u"Arial"},
      {u"Serif", 700},
      {u"No Such Family Anywhere"},
  };
  Answers first = AskInChild(machine.root(), requests);
  EXPECT_TRUE(first.started);
  ASSERT_EQ(first.files.size(), requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(first.files[i].empty());
  }
  EXPECT_EQ(FileName(first.files[1]), "DejaVuSans-Bold.ttf");
  ASSERT_TRUE(fs::exists(RecordPath(machine)));

  Answers second = AskInChild(machine.root(), requests);
  EXPECT_FALSE(second.started);
  EXPECT_EQ(second.files, first.files);

  // A request not asked before starts fontconfig; the record then holds it
  // beside the earlier ones.
  Answers third = AskInChild(machine.root(), {{u"DejaVu Serif", 700}});
  EXPECT_TRUE(third.started);
  std::vector<Request> all = requests;
  all.push_back({u"DejaVu Serif", 700});
  Answers fourth = AskInChild(machine.root(), all);
  EXPECT_FALSE(fourth.started);
  std::vector<std::string> expected = first.files;
  expected.push_back(third.files.at(0));
  EXPECT_EQ(fourth.files, expected);
}

TEST(FontMatchRecordTest, AnswerFollowsFontconfigAfterWhatItDependsOnChanges) {
  // Each change alone, so that each check of the record is seen to work.
  struct Row {
    const char* name;
    Request request;
    const char* also;  // a font in the folder from the start besides DejaVu Sans
    const char* before;
    std::function<void(PrivateFonts&)> change;
    const char* after;
  };
  const Row rows[] = {
      {"a font added",
       {u"DejaVu Serif"},
       nullptr,
       "DejaVuSans.ttf",
       [](PrivateFonts& f) { f.AddFont("DejaVuSerif.ttf"); },
       "DejaVuSerif.ttf"},
      {"a font removed",
       {u"DejaVu Sans", 700},
       nullptr,
       "DejaVuSans-Bold.ttf",
       [](PrivateFonts& f) { f.RemoveFont("DejaVuSans-Bold.ttf"); },
       "DejaVuSans.ttf"},
      {"the configuration changed",
       {u"DejaVu Sans"},
       "DejaVuSerif.ttf",
       "DejaVuSans.ttf",
       [](PrivateFonts& f) { f.WriteConfig(Rename("DejaVu Sans", "DejaVu Serif")); },
       "DejaVuSerif.ttf"},
      {"an included configuration changed",
       {u"DejaVu Sans"},
       "DejaVuSerif.ttf",
       "DejaVuSans.ttf",
       [](PrivateFonts& f) { f.WriteIncluded("50-test.conf", Rename("DejaVu Sans", "DejaVu Serif")); },
       "DejaVuSerif.ttf"},
      {"a configuration added beside an included one",
       {u"DejaVu Sans"},
       "DejaVuSerif.ttf",
       "DejaVuSans.ttf",
       [](PrivateFonts& f) { f.WriteIncluded("60-rename.conf", Rename("DejaVu Sans", "DejaVu Serif")); },
       "DejaVuSerif.ttf"},
      {"another configuration named",
       {u"DejaVu Sans"},
       "DejaVuSansMono.ttf",
       "DejaVuSans.ttf",
       [](PrivateFonts& f) {
         fs::path other = f.config().parent_path().parent_path() / "other" / "other.conf";
         f.WriteConfig(Rename("DejaVu Sans", "DejaVu Sans Mono"), other);
         setenv("FONTCONFIG_FILE", other.c_str(), 1);
       },
       "DejaVuSansMono.ttf"},
      {"the caches removed",
       {u"DejaVu Sans"},
       nullptr,
       "DejaVuSans.ttf",
       [](PrivateFonts& f) {
         fs::remove_all(f.cache());
         fs::create_directories(f.cache());
         SetModified(f.cache(), 5);
       },
       "DejaVuSans.ttf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempMachine machine;
    PrivateFonts fonts(machine.root());
    fonts.AddFont("DejaVuSans.ttf");
    fonts.AddFont("DejaVuSans-Bold.ttf");
    if (row.also) fonts.AddFont(row.also);
    Answers first = AskInChild(machine.root(), {row.request});
    ASSERT_EQ(first.files.size(), 1u);
    EXPECT_EQ(FileName(first.files[0]), row.before);
    EXPECT_FALSE(AskInChild(machine.root(), {row.request}).started) << "the record was not used at all";

    row.change(fonts);
    Answers changed = AskInChild(machine.root(), {row.request});
    EXPECT_TRUE(changed.started);
    ASSERT_EQ(changed.files.size(), 1u);
    EXPECT_EQ(FileName(changed.files[0]), row.after);

    Answers again = AskInChild(machine.root(), {row.request});
    EXPECT_FALSE(again.started) << "the record was not made again";
    EXPECT_EQ(again.files, changed.files);
  }
}

TEST(FontMatchRecordTest, KeptFileThatNoLongerOpensSendsTheRequestToFontconfig) {
  TempMachine machine;
  PrivateFonts fonts(machine.root());
  fonts.AddFont("DejaVuSans.ttf");
  fonts.AddFont("DejaVuSans-Bold.ttf");
  const Request request{u"DejaVu Sans"};
  ASSERT_EQ(FileName(AskInChild(machine.root(), {request}).files.at(0)), "DejaVuSans.ttf");

  // Emptied in place, the folder unchanged: fontconfig's caches still name
  // the file, only opening it tells.
  struct stat before {};
  ASSERT_EQ(stat(fonts.fonts().c_str(), &before), 0);
  fs::resize_file(fonts.fonts() / "DejaVuSans.ttf", 0);
  struct stat after {};
  ASSERT_EQ(stat(fonts.fonts().c_str(), &after), 0);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  Answers fallen = AskInChild(machine.root(), {request});
  EXPECT_TRUE(fallen.started);
  EXPECT_EQ(FileName(fallen.files.at(0)), "DejaVuSans-Bold.ttf");
  Answers again = AskInChild(machine.root(), {request});
  EXPECT_FALSE(again.started);
  EXPECT_EQ(again.files, fallen.files);
}

// A record whose fields were changed and whose check sum was made to fit,
// as a hostile writer would leave it.
std::string Resealed(std::string bytes, size_t offset, uint32_t value) {
  bytes.resize(bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  auto crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
  return bytes;
}

std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

TEST(FontMatchRecordTest, DamagedRecordIsPassedOverAndMadeAgain) {
  struct Row {
    const char* name;
    std::function<std::string(const std::string&)> damage;
  };
  const Row rows[] = {
      {"empty", [](const std::string&) { return std::string(); }},
      {"only its first bytes", [](const std::string& r) { return r.substr(0, 8); }},
      {"cut in half", [](const std::string& r) { return r.substr(0, r.size() / 2); }},
      {"its last byte missing", [](const std::string& r) { return r.substr(0, r.size() - 1); }},
      {"a byte more", [](const std::string& r) { return r + '\0'; }},
      {"a byte changed in the middle",
       [](const std::string& r) {
         std::string d = r;
         d[d.size() / 2] ^= 0x20;
         return d;
       }},
      // Both names are fonts of the machine: only the check sum tells.
      {"the kept file renamed", [](const std::string& r) { return Replaced(r, "fontA.ttf", "fontB.ttf"); }},
      {"not a record", [](const std::string&) { return std::string(3000, 'x'); }},
      {"oversized", [](const std::string& r) { return r + std::string(5u << 20, '\0'); }},
      {"a count beyond its bytes", [](const std::string& r) { return Resealed(r, 8, 0xFFFFFFF0u); }},
      {"a name longer than the record", [](const std::string& r) { return Resealed(r, 12, 0x7FFFFFFFu); }},
      {"a name length just past the end",
       [](const std::string& r) { return Resealed(r, 12, static_cast<uint32_t>(r.size())); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempMachine machine;
    PrivateFonts fonts(machine.root());
    fonts.AddFont("DejaVuSans.ttf", "fontA.ttf");
    fonts.AddFont("DejaVuSerif.ttf", "fontB.ttf");
    const Request request{u"DejaVu Sans"};
    ASSERT_EQ(FileName(AskInChild(machine.root(), {request}).files.at(0)), "fontA.ttf");

    WriteHostFile(RecordPath(machine), row.damage(ReadHostFile(RecordPath(machine))));
    Answers damaged = AskInChild(machine.root(), {request});
    EXPECT_TRUE(damaged.started);
    EXPECT_EQ(FileName(damaged.files.at(0)), "fontA.ttf");

    Answers again = AskInChild(machine.root(), {request});
    EXPECT_FALSE(again.started) << "the record was not made again";
    EXPECT_EQ(FileName(again.files.at(0)), "fontA.ttf");
  }
}

TEST(FontMatchRecordTest, ThreadsAskingAtOnceAgreeWithOneAsking) {
  TempMachine machine;
  const std::vector<Request> requests = {{u"DejaVu Sans"}, {u"DejaVu Serif", 700}, {u"Arial", 400, true}};
  // Without a record, then with it.
  Answers alone = AskInChild(machine.root(), requests);
  fs::remove(RecordPath(machine));
  Answers together = AskInChild(machine.root(), requests, 4);
  EXPECT_TRUE(together.started);
  EXPECT_EQ(together.files, alone.files);
  Answers recorded = AskInChild(machine.root(), requests, 4);
  EXPECT_FALSE(recorded.started);
  EXPECT_EQ(recorded.files, alone.files);
}

TEST(FontMatchRecordTest, PipePlantedAtTheRecordsNameIsPassedOverWithoutWaiting) {
  TempMachine machine;
  fs::create_directories(RecordPath(machine).parent_path());
  ASSERT_EQ(mkfifo(RecordPath(machine).c_str(), 0600), 0);
  // Opening the pipe to read it would wait for a writer that never comes.
  Answers answers = AskInChild(machine.root(), {{u"DejaVu Sans", 700}});
  EXPECT_TRUE(answers.started);
  EXPECT_EQ(FileName(answers.files.at(0)), "DejaVuSans-Bold.ttf");
}

TEST(FontMatchRecordTest, MachineThatCannotKeepARecordStillAnswers) {
  TempMachine machine;
  // A file where the record's folder would be.
  WriteHostFile(RecordPath(machine).parent_path(), "in the way");
  Answers first = AskInChild(machine.root(), {{u"DejaVu Sans", 700}});
  EXPECT_EQ(FileName(first.files.at(0)), "DejaVuSans-Bold.ttf");
  Answers second = AskInChild(machine.root(), {{u"DejaVu Sans", 700}});
  EXPECT_TRUE(second.started);
  EXPECT_EQ(second.files, first.files);
}

}  // namespace
