// Safe names for downloads, from whatever a server or a page suggests.
#include "downloads/download_names.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano {
namespace {

TEST(SafeDownloadName, PlainNamesStayAsTheyAre) {
  for (const char* name : {"report.csv", "Quarterly report (final).pdf", "данные.txt", "résumé.docx", "a b",
                           "archive.tar.gz", "-rf", "_"}) {
    EXPECT_EQ(safe_download_name(name), name);
  }
}

TEST(SafeDownloadName, HostileAndBrokenSuggestions) {
  struct Case {
    std::string suggested;
    std::string safe;
  };
  const Case cases[] = {
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Windows\\win.ini", "win.ini"},
      {"dir/", "download"},
      {".hidden", "hidden"},
      {"...", "download"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {" . .profile", "profile"},
      {"report.csv.", "report.csv"},
      {"report.csv  ", "report.csv"},
      {"evil\nname.txt", "evil_name.txt"},
      {"a\r\nb", "a__b"},
      {std::string("nul\0byte.txt", 12), "nul_byte.txt"},
      {"tab\there", "tab_here"},
      {"del\x7f.txt", "del_.txt"},
      {"c1\xc2\x85.txt", "c1_.txt"},                               // U+0085, a C1 control
      {"invoice\xe2\x80\xaeslx.exe", "invoice_slx.exe"},         // U+202E turns the rest around
      {"isolate\xe2\x81\xa6x\xe2\x81\xa9.txt", "isolate_x_.txt"},  // U+2066, U+2069
      {"bad\xff\xfe.txt", "bad__.txt"},                          // not UTF-8
      {"overlong\xc0\xaf.txt", "overlong__.txt"},                // "/" in an overlong form
      {"cut\xe2\x82", "cut__"},                                  // a sequence cut short
      {"\n", "_"},
      {"line\xe2\x80\xa8" "break.txt", "line_break.txt"},   // U+2028
      {"para\xe2\x80\xa9graph.txt", "para_graph.txt"},       // U+2029
      {"in\xe2\x80\x8bvisible.txt", "invisible.txt"},        // U+200B, no width
      {"j\xe2\x80\x8co\xe2\x80\x8din.txt", "join.txt"},     // U+200C, U+200D
      {"\xef\xbb\xbf" "bom.txt", "bom.txt"},                // U+FEFF
      {"word\xe2\x81\xa0joiner\xc2\xad.txt", "wordjoiner.txt"},  // U+2060, U+00AD
      {"\xe2\x80\x8b.bashrc", "bashrc"},                     // no hidden file behind a mark
      {"\xe2\x80\x8b", "download"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.safe) << c.suggested;
}

TEST(SafeDownloadName, LongNamesAreCutKeepingTheExtensionAndWholeCharacters) {
  const std::string long_stem(300, 'a');
  const std::string cut = safe_download_name(long_stem + ".csv");
  EXPECT_EQ(cut.size(), max_download_name_bytes);
  EXPECT_TRUE(cut.ends_with("a.csv")) << cut;

  // Two-byte letters: the cut never splits one.
  std::string letters;
  for (int i = 0; i < 150; ++i) letters += "é";
  const std::string cut_letters = safe_download_name(letters + ".txt");
  EXPECT_LE(cut_letters.size(), max_download_name_bytes);
  EXPECT_EQ(safe_download_name(cut_letters), cut_letters) << "the cut left broken UTF-8";
  EXPECT_TRUE(cut_letters.ends_with("é.txt"));
}

TEST(NumberedName, TheNumberGoesBeforeTheExtension) {
  struct Case {
    const char* name;
    unsigned number;
    const char* numbered;
  };
  const Case cases[] = {
      {"report.csv", 0, "report.csv"},
      {"report.csv", 1, "report (1).csv"},
      {"report.csv", 12, "report (12).csv"},
      {"archive.tar.gz", 1, "archive (1).tar.gz"},
      {"README", 2, "README (2)"},
      {"v1.2 final draft", 1, "v1.2 final draft (1)"},
      {"photo.JPEG", 1, "photo (1).JPEG"},
      {"a.verylongextensionname", 1, "a.verylongextensionname (1)"},
      {"tar.gz", 1, "tar (1).gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.number), c.numbered) << c.name;
}

}  // namespace
}  // namespace veltrano
