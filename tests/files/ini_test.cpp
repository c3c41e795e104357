/*
 * Checks how ini text is parsed, changed and written back, partly through the script builtins and
 * the Ini_ functions, partly on IniFile objects the tests make themselves. The builtins share one
 * current file for the whole process: opening sets it, closing takes it away, and the fixture
 * discards it around each test. Parsing and adding both put new entries at the front of their
 * lists, and lookups take the first match, which explains the reversed output and the duplicate
 * rules. A changed file with a name is stored in the save area when it is closed or when another
 * one is opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtin_call.h"
#include "core/error.h"
#include "files/ini_file.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "support/test_support.h"

namespace {

using filestest::Call;
using filestest::Val;

// A null result becomes "", so the callers can't tell it from an empty text. The string is copied
// out before r is destroyed.
std::string CloseText() {
  Val r(Call("ini_close", {}));
  return r.str() ? r.str() : "";
}

// Every test starts without an open ini file and with a private save area.
class Ini : public ::testing::Test {
protected:
  // The builtins must be registered before a test calls one. Only the game folder is made here; a
  // test that plants a file in the save folder makes that folder first.
  void SetUp() override {
    filestest::RegisterOnce();
    Ini_Discard();
    Error_ResetState();
    root = os::RealPath(dir.path());
    os::MakeDirs(root + "/game");
    LoadSave_Reset();
    LoadSave_SetSaveDirectory(root + "/save");
    LoadSave_SetGameDataPath(root + "/game/data.win");
    oldCwd = os::CurrentDir();
    os::SetCurrentDir(root + "/game");
  }
  // The members are destroyed after this runs, so the process has already left the temporary
  // folder when dir goes.
  void TearDown() override {
    Ini_Discard();
    os::SetCurrentDir(oldCwd);
    LoadSave_Reset();
  }
  testsupport::TempDir dir;
  std::string root, oldCwd;
};

// The text written is the lists as they stand, newest first: a file read and written back
// comes out with its sections, and the keys of each, in reverse order.
TEST_F(Ini, WritingReversesTheSectionsAndKeysAndQuotesValues) {
  Val text("[a]\nx=1\nz=3\n[b]\ny=2\n");
  Val r(Call("ini_open_from_string", {&text}));
  EXPECT_EQ(CloseText(), "[b]\r\ny=\"2\"\r\n[a]\r\nz=\"3\"\r\nx=\"1\"\r\n");
  EXPECT_EQ(Ini_Current(), nullptr);
  EXPECT_EQ(CloseText(), "");  // nothing open any more
}

TEST_F(Ini, SectionsAndKeysAddedSinceReadingComeFirst) {
  Val text("[s]\nk1=a\nk2=b\n");
  Val r(Call("ini_open_from_string", {&text}));
  // After reading, [s] holds k2, k1. Adding k3 gives k3, k2, k1, the new [t] goes ahead of [s],
  // and k1 changes its value where it stands.
  Val s("s"), k3("k3"), v("c"), t("t"), k("k"), k1("k1"), w("w");
  Val w1(Call("ini_write_string", {&s, &k3, &v}));
  Val w2(Call("ini_write_string", {&t, &k, &v}));
  Val w3(Call("ini_write_string", {&s, &k1, &w}));  // a key rewritten keeps its place
  EXPECT_EQ(CloseText(), "[t]\r\nk=\"c\"\r\n[s]\r\nk3=\"c\"\r\nk2=\"b\"\r\nk1=\"w\"\r\n");
}

// Every write-back of a file reverses it again: written twice it is back in the order it
// was edited in. Of two entries of one name the later in the file is the one read, so each
// write-back also changes which of them that is.
TEST_F(Ini, EachWriteBackReversesTheFileAgain) {
  os::MakeDirs(root + "/save");
  const std::string edited = "[video]\nwidth=1280\nheight=720\nwidth=1920\n[audio]\nmusic=0.5\n[video]\nscale=2\n";
  testsupport::WriteFile(root + "/save/edited.ini", edited);
  const std::string reversed =
      "[video]\r\nscale=\"2\"\r\n[audio]\r\nmusic=\"0.5\"\r\n"
      "[video]\r\nwidth=\"1920\"\r\nheight=\"720\"\r\nwidth=\"1280\"\r\n";
  const std::string again =
      "[video]\r\nwidth=\"1280\"\r\nheight=\"720\"\r\nwidth=\"1920\"\r\n[audio]\r\nmusic=\"0.5\"\r\n"
      "[video]\r\nscale=\"2\"\r\n";
  // In the first round the later [video] holds only scale, so width is not found. The write-back
  // puts the longer [video] last, with 1280 as its last width, and the second round reads that.
  // The second write-back restores the edited order, so the third round repeats the first.
  Val name("edited.ini"), sec("audio"), key("music"), value("0.5");
  Val video("video"), width("width"), scale("scale"), none("none");
  const struct {
    const char* width;  // the width read before this write-back
    const std::string* after;
  } rounds[] = {{"none", &reversed}, {"1280", &again}, {"none", &reversed}};
  for (const auto& round : rounds) {
    Val open(Call("ini_open", {&name}));
    // The same value again: the file is marked changed and written back whole.
    Val write(Call("ini_write_string", {&sec, &key, &value}));
    // Read before the close, so it sees the file as this round parsed it, not as the close
    // rewrites it.
    Val got(Call("ini_read_string", {&video, &width, &none}));
    EXPECT_STREQ(got.str(), round.width);  // the later [video] section hides the earlier
    EXPECT_EQ(CloseText(), *round.after);
    EXPECT_EQ(testsupport::ReadFile(root + "/save/edited.ini"), *round.after);
  }
}

TEST_F(Ini, WriteRealUsesSixDecimals) {
  Val text("");
  Val r(Call("ini_open_from_string", {&text}));
  Val s("s"), k("k"), one(1.0), big(1e300);
  Val w(Call("ini_write_real", {&s, &k, &one}));
  IniFile* ini = Ini_Current();
  ASSERT_NE(ini, nullptr);
  EXPECT_STREQ(ini->ReadString("s", "k", nullptr), "1.000000");
  // The default is 1e300, so getting 1.0 proves that the stored value was read.
  Val back(Call("ini_read_real", {&s, &k, &big}));
  EXPECT_EQ(RValue_ToReal(back.get()), 1.0);
  Val w2(Call("ini_write_real", {&s, &k, &big}));  // 300 digits are kept whole
  // 301 digits before the point, the point and six decimals make 308.
  EXPECT_EQ(std::string(ini->ReadString("s", "k", "")).size(), 308u);
}

TEST_F(Ini, ReadStringDefaultsAsText) {
  Val text("[s]\nk=v\n");
  Val r(Call("ini_open_from_string", {&text}));
  Val s("s"), k("k"), missing("m"), five(5.0), half(2.5);
  Val got(Call("ini_read_string", {&s, &k, &five}));
  EXPECT_STREQ(got.str(), "v");
  // A numeric default is turned into text: a whole number without decimals, 2.5 with two.
  Val d1(Call("ini_read_string", {&s, &missing, &five}));
  EXPECT_STREQ(d1.str(), "5");
  Val d2(Call("ini_read_string", {&s, &missing, &half}));
  EXPECT_STREQ(d2.str(), "2.50");
  Val e1(Call("ini_key_exists", {&s, &k}));
  Val e2(Call("ini_key_exists", {&s, &missing}));
  Val e3(Call("ini_section_exists", {&s}));
  EXPECT_EQ(RValue_ToReal(e1.get()), 1.0);
  EXPECT_EQ(RValue_ToReal(e2.get()), 0.0);
  EXPECT_EQ(RValue_ToReal(e3.get()), 1.0);
}

TEST_F(Ini, BuiltinsWithoutAnOpenFileReport) {
  Val s("s"), k("k"), def(7.0);
  Val r1(Call("ini_read_real", {&s, &k, &def}));
  // The read still answers with the caller's default besides reporting the error.
  EXPECT_EQ(RValue_ToReal(r1.get()), 7.0);
  EXPECT_NE(std::string(Error_LastText()).find("Trying to read from undefined INI file"), std::string::npos);
  // The next builtin reports the same text, so without this reset its check would pass on the
  // message left by the first.
  Error_ResetState();
  Val r2(Call("ini_read_string", {&s, &k, &def}));
  EXPECT_NE(std::string(Error_LastText()).find("Trying to read from undefined INI file"), std::string::npos);
  Error_ResetState();
  Val r3(Call("ini_write_real", {&s, &k, &def}));
  EXPECT_NE(std::string(Error_LastText()).find("Trying to write to undefined INI file"), std::string::npos);
  Error_ResetState();
  Val r4(Call("ini_section_delete", {&s}));
  EXPECT_NE(std::string(Error_LastText()).find("Trying to change undefined INI file"), std::string::npos);
  // None of the failed calls, the write included, may open a file as a side effect.
  EXPECT_EQ(Ini_Current(), nullptr);
}

struct ParseCase {
  const char* text;
  const char* section;
  const char* key;
  const char* value;  // null: the key is absent
};

TEST_F(Ini, ParsesLikeTheEngine) {
  // An unquoted value stops at a semicolon and loses its trailing blanks; a quoted one keeps the
  // semicolon and ends at the next quote, or at the line end if none comes. An empty value before
  // a line break or a comment stores no key, yet "k=" at the very end of the text stores "", as a
  // quoted empty value does. A key name runs up to the equals sign, even over a line break, which
  // is how "loose line" joins k. Keys ahead of the first header are dropped.
  const ParseCase cases[] = {
      {"\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "1"},
      {"[s]\nk = \"a;b\" ; comment\n", "s", "k", "a;b"},
      {"[s]\nk = a;b\n", "s", "k", "a"},
      {"[s]\nk = a b \t \n", "s", "k", "a b"},
      {"[s]\nk=\n", "s", "k", nullptr},
      {"[s]\nk=\"\"\n", "s", "k", ""},
      {"[s]\nk= ; only a comment\nn=2\n", "s", "k", nullptr},
      {"[s]\nk= ; only a comment\nn=2\n", "s", "n", "2"},
      {"; comment\n[s]\nk=v\n", "s", "k", "v"},
      {"# comment\r\n[s]\r\nk=v\r\n", "s", "k", "v"},
      {"[s]\nk=v1\nk=v2\n", "s", "k", "v2"},
      {"[s]\nk='single'\n", "s", "k", "single"},
      {"[s]\nk=\"open\n", "s", "k", "open"},
      {"[s]\nk=\"a\"b\"\n", "s", "k", "a"},
      {"[s] k=same line\n", "s", "k", "same line"},
      {"[s]\nname with ; inside=1\n", "s", "name with ; inside", "1"},
      {"[s]\nk b ;=1\n", "s", "k b", "1"},
      {"[s]\nloose line\nk=1\n", "s", "loose line\nk", "1"},
      {"top=1\n[s]\nk=v\n", "s", "top", nullptr},
      {"[a]\nx=1\n[b", "a", "x", "1"},
      {"[S]\nk=v\n", "s", "k", nullptr},
      {"[s]\nk=v", "s", "k", "v"},
      {"[s]\nk=", "s", "k", ""},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.OpenFromString(c.text);
    // With null as the default, an absent key can be told from one whose value is empty.
    const char* got = ini.ReadString(c.section, c.key, nullptr);
    if (c.value) {
      ASSERT_NE(got, nullptr) << c.text;
      EXPECT_STREQ(got, c.value) << c.text;
    } else {
      EXPECT_EQ(got, nullptr) << c.text;
    }
  }
}

TEST_F(Ini, MalformedHeadersEndTheParse) {
  IniFile unterminated;
  // The header never closes on its line, so no section is made and k=v has nowhere to go.
  unterminated.OpenFromString("[s\nk=v\n");
  EXPECT_EQ(unterminated.Sections(), nullptr);
  IniFile later;
  later.OpenFromString("[a]\nx=1\n[b\ny=2\n");
  EXPECT_NE(later.FindSection("a"), nullptr);
  // The line after the broken header must not fall into [a], the last section read. What came
  // before the break is kept.
  EXPECT_EQ(later.FindKey("a", "y"), nullptr);
  EXPECT_EQ(later.Write(), "[a]\r\nx=\"1\"\r\n");
}

TEST_F(Ini, DuplicateSectionsAreKeptAndCaseMatters) {
  IniFile ini;
  ini.OpenFromString("[a]\nx=1\n[a]\ny=2\n");
  EXPECT_EQ(ini.FindKey("a", "x"), nullptr);  // the later section hides the earlier one
  EXPECT_STREQ(ini.ReadString("a", "y", ""), "2");
  // "A" does not match "a", so this makes a third section, at the front of the list.
  EXPECT_TRUE(ini.WriteString("A", "z", "3"));
  EXPECT_EQ(ini.Write(), "[A]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\n[a]\r\nx=\"1\"\r\n");
}

// Deleting the entry a name finds uncovers the older entry of that name, for keys and for
// sections alike; deleting that too leaves the name unknown.
TEST_F(Ini, DeletingTheNewestOfTwoNamesFindsTheOlderOne) {
  IniFile ini;
  // The list becomes [b], the [a] with "later", then the [a] with j, new, old. Deleting [a]
  // removes the first of the two, and deleting k in the other uncovers "old".
  ini.OpenFromString("[a]\nk=old\nk=new\nj=1\n[a]\nk=later\n[b]\nx=1\n");
  EXPECT_STREQ(ini.ReadString("a", "k", ""), "later");
  EXPECT_TRUE(ini.DeleteSection("a"));
  EXPECT_STREQ(ini.ReadString("a", "k", ""), "new");
  EXPECT_TRUE(ini.DeleteKey("a", "k"));
  EXPECT_STREQ(ini.ReadString("a", "k", ""), "old");
  EXPECT_TRUE(ini.WriteString("a", "k", "written"));  // overwrites the one found, adds none
  EXPECT_TRUE(ini.DeleteKey("a", "k"));
  EXPECT_STREQ(ini.ReadString("a", "k", "gone"), "gone");
  // Both entries named k are gone by now, so there is nothing left to delete. The section itself
  // still stands, with j in it.
  EXPECT_FALSE(ini.DeleteKey("a", "k"));
  EXPECT_TRUE(ini.DeleteSection("a"));
  EXPECT_EQ(ini.FindSection("a"), nullptr);
  EXPECT_EQ(ini.Write(), "[b]\r\nx=\"1\"\r\n");
  // A name made again after every entry of it went is found again.
  EXPECT_TRUE(ini.WriteString("a", "k", "again"));
  EXPECT_STREQ(ini.ReadString("a", "k", ""), "again");
}

// A section of thousands of keys reads each one back (the key map's rows hold up to 32,000).
TEST_F(Ini, EveryKeyOfALongSectionIsFound) {
  std::string text = "[row]\n";
  // 40,000 keys go past the 32,000 of one row. Each value is seven times its key, up to 279,993,
  // so a lookup that lands on another key gives a wrong number.
  for (int i = 0; i < 40000; ++i) text += std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
  IniFile ini;
  ini.OpenFromString(text.c_str());
  for (int i = 0; i < 40000; ++i)
    ASSERT_EQ(ini.ReadInt("row", std::to_string(i).c_str(), -1), i * 7) << i;
}

TEST_F(Ini, ValuesThatWouldInjectKeysAreRefused) {
  IniFile ini;
  ini.OpenFromString("[s]\nk=v\n");
  // Values are written between quotes on one line. A quote would end the value early, and after a
  // line break "next=1" would be read back as a key of its own.
  for (const char* bad : {"a\"b", "x\r\n[evil]", "line\nnext=1"}) {
    EXPECT_FALSE(ini.WriteString("s", "k", bad)) << bad;
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "v");
  }
  EXPECT_FALSE(ini.Dirty());
  // Semicolons, single quotes and hash signs are accepted because the double quotes around the
  // written value protect them when it is parsed again.
  EXPECT_TRUE(ini.WriteString("s", "k", "it's; fine # here"));
  IniFile back;
  back.OpenFromString(ini.Write().c_str());
  EXPECT_STREQ(back.ReadString("s", "k", ""), "it's; fine # here");
}

TEST_F(Ini, NamesThatWouldInjectSectionsOrKeysAreRefused) {
  // A closing bracket would end the header early, an equals sign would split the key, so "x=1"
  // would come back as x, and a line break would start a new line.
  struct { const char* section; const char* key; } bad[] = {
      {"s]\r\n[evil", "k"}, {"s\nevil=1", "k"}, {"s\r", "k"}, {"a]b", "k"},
      {"s", "k\r\n[evil]"}, {"s", "k\nx"}, {"s", "k\r"}, {"s", "x=1"},
  };
  for (const auto& c : bad) {
    IniFile ini;
    ini.OpenFromString("[s]\nk=v\n");
    EXPECT_FALSE(ini.WriteString(c.section, c.key, "w")) << c.section << " / " << c.key;
    EXPECT_FALSE(ini.Dirty());
    EXPECT_EQ(ini.Write(), "[s]\r\nk=\"v\"\r\n");
  }
  // Names with other punctuation still round-trip.
  IniFile ini;
  // An opening bracket inside a section name is accepted, since only the closing one ends a
  // header.
  EXPECT_TRUE(ini.WriteString("a[b c", "key.name-2", "w"));
  IniFile back;
  back.OpenFromString(ini.Write().c_str());
  EXPECT_STREQ(back.ReadString("a[b c", "key.name-2", ""), "w");
}

TEST_F(Ini, DeletesMarkTheFileDirtyOnlyWhenSomethingGoes) {
  IniFile ini;
  ini.OpenFromString("[s]\nk=v\nj=w\n[t]\nz=1\n");
  EXPECT_FALSE(ini.DeleteKey("s", "nope"));
  EXPECT_FALSE(ini.DeleteSection("nope"));
  // A delete that finds nothing must not mark the file: closing it would then store it again, with
  // its order reversed.
  EXPECT_FALSE(ini.Dirty());
  EXPECT_TRUE(ini.DeleteKey("s", "k"));
  EXPECT_TRUE(ini.Dirty());
  EXPECT_TRUE(ini.DeleteSection("t"));
  EXPECT_EQ(ini.Write(), "[s]\r\nj=\"w\"\r\n");
}

TEST_F(Ini, SavesThroughTheSaveAreaWhenDirty) {
  Val name("save.ini"), s("progress"), k("level"), v(3.0);
  Val r1(Call("ini_open", {&name}));
  Val r2(Call("ini_write_real", {&s, &k, &v}));
  std::string text = CloseText();
  EXPECT_EQ(text, "[progress]\r\nlevel=\"3.000000\"\r\n");
  EXPECT_EQ(testsupport::ReadFile(root + "/save/save.ini"), text);
  // Reopened from disk; a file only read is not written back.
  Val r3(Call("ini_open", {&name}));
  Val zero(0.0);
  Val got(Call("ini_read_real", {&s, &k, &zero}));
  EXPECT_EQ(RValue_ToReal(got.get()), 3.0);
  // The file is removed while it is open, so a write-back at the close would show by bringing it
  // back.
  os::RemoveFile(root + "/save/save.ini");
  CloseText();
  EXPECT_FALSE(os::FileExists(root + "/save/save.ini"));
}

TEST_F(Ini, OpeningAnotherFileWritesTheDirtyOne) {
  Ini_Open("first.ini");
  Ini_WriteReal("s", "k", 1);
  Ini_Open("");  // an empty name keeps the open file
  ASSERT_NE(Ini_Current(), nullptr);
  EXPECT_STREQ(Ini_Current()->Name(), "first.ini");
  // A written value stays in memory until the file is closed, replaced or flushed.
  EXPECT_FALSE(os::FileExists(root + "/save/first.ini"));
  Ini_Open("second.ini");
  EXPECT_EQ(testsupport::ReadFile(root + "/save/first.ini"), "[s]\r\nk=\"1.000000\"\r\n");
  EXPECT_STREQ(Ini_Current()->Name(), "second.ini");
}

// Reading falls back to the game folder, while writing goes to the save area, so the file shipped
// with the game keeps its text and the changed copy holds all of its sections.
TEST_F(Ini, BundleFileIsReadWhenNoSaveExists) {
  testsupport::WriteFile(root + "/game/settings.ini", "[video]\nscale=2\n");
  Ini_Open("settings.ini");
  EXPECT_EQ(Ini_ReadReal("video", "scale", 0), 2.0);
  Ini_WriteReal("video", "scale", 3);
  Ini_Close();
  EXPECT_EQ(testsupport::ReadFile(root + "/game/settings.ini"), "[video]\nscale=2\n");
  EXPECT_EQ(testsupport::ReadFile(root + "/save/settings.ini"), "[video]\r\nscale=\"3.000000\"\r\n");
}

TEST_F(Ini, FlushCommandWritesNowAndStoresNothing) {
  Ini_Open("flush.ini");
  IniFile* ini = Ini_Current();
  ini->WriteString("s", "k", "v");
  // This exact section, key and value is taken as a command: it stores the file at once and
  // answers true, and no section of that name is added to the lists.
  EXPECT_TRUE(ini->WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
  EXPECT_EQ(testsupport::ReadFile(root + "/save/flush.ini"), "[s]\r\nk=\"v\"\r\n");
  EXPECT_EQ(ini->FindSection("SYSTEM_COMMAND"), nullptr);
}

TEST_F(Ini, FailedStoreKeepsTheFileDirty) {
  // The name climbs out of the save folder, to the path checked at the end of the test, so the
  // store is refused. The text is still returned; only the failure flag and the dirty mark tell
  // that nothing was stored.
  IniFile ini("../escape.ini", true);
  ini.WriteString("s", "k", "v");
  std::string text = ini.Write();
  EXPECT_EQ(text, "[s]\r\nk=\"v\"\r\n");
  EXPECT_TRUE(ini.LastWriteFailed());
  EXPECT_TRUE(ini.Dirty());
  EXPECT_FALSE(os::FileExists(root + "/escape.ini"));
}

TEST_F(Ini, UnnamedFilesAreNeverWritten) {
  Val text("[s]\nk=v\n");
  Val r(Call("ini_open_from_string", {&text}));
  // The write marks the file dirty, so the missing name is what keeps it from being stored.
  Ini_Current()->WriteString("s", "k", "w");
  CloseText();
  EXPECT_TRUE(os::ListDir(root + "/save").empty());
}

TEST(OptionsIni, WindowsSection) {
  struct Case {
    const char* text;
    bool multiVB, noVB;
    bool wantSingle, wantNone, wantManual;
    int wantMargin;
  };
  // Method 1 turns both buffer options off and 2 asks for none, unless cmdMultiVB is set, which
  // gives the single buffer again; 7 gives the single buffer, as leaving the key out does. A
  // negative margin becomes 0, and without the key in [Windows] it is 10, even if another section
  // has one.
  const Case cases[] = {
      {"[Windows]\nVertexBufferMethod=1\n", false, false, false, false, false, 10},
      {"[Windows]\nVertexBufferMethod=2\n", false, false, false, true, false, 10},
      {"[Windows]\nVertexBufferMethod=2\n", true, false, true, false, false, 10},
      {"[Windows]\nVertexBufferMethod=7\nAlternateSyncMethod=1\n", false, false, true, false, true, 10},
      {"[Windows]\nSleepMargin=-4\n", false, false, true, false, false, 0},
      {"[Windows]\nSleepMargin=3\n", false, false, true, false, false, 3},
      {"[Other]\nSleepMargin=3\n", false, false, true, false, false, 10},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.OpenFromString(c.text);
    // A new settings object for each case, so no value carries over from the one before.
    OptionsWindowsSettings s;
    s.cmdMultiVB = c.multiVB;
    s.cmdNoVB = c.noVB;
    Options_ReadWindowsSection(&ini, s);
    EXPECT_EQ(s.singleVertexBuffer, c.wantSingle) << c.text;
    EXPECT_EQ(s.noVertexBuffer, c.wantNone) << c.text;
    EXPECT_EQ(s.manualVsync, c.wantManual) << c.text;
    EXPECT_EQ(s.sleepMargin, c.wantMargin) << c.text;
  }
}

}  // namespace
