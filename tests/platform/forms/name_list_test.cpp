#include "platform/forms/name_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/text.h"
#include "platform/qtcore/decode.h"

namespace corvane::forms {
namespace {

using Names = std::vector<std::string>;

std::vector<std::string_view> Views(const Names& names) {
  return {names.begin(), names.end()};
}

// The order the program's sorted lists keep: by the text the user reads, without regard to case.
Names SortedAsShown(Names names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return core::LessNoCase(qtcore::ReadableName(a).toStdString(),
                            qtcore::ReadableName(b).toStdString());
  });
  return names;
}

// A folder of many files, each shown otherwise than the others, whose bytes sort otherwise
// than their readable text: capitals, Latin-1 bytes (read as such), UTF-8 letters, a control
// character (shown as U+FFFD, after every letter), a name left empty.
Names ManyNames() {
  Names names;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    names.push_back("file" + n + ".dat");
    names.push_back("File" + n + ".DAT");
    names.push_back("\xe9t\xe9" + n);          // Latin-1 "été"
    names.push_back("\xc3\xa9T\xc3\xa9" + n);  // UTF-8 "éTé"
    names.push_back("Zeta" + n);
  }
  names.push_back("bell\x07.txt");
  names.push_back("bell!.txt");
  names.push_back("bellz.txt");
  names.push_back("");
  return names;
}

TEST(NameList, ASortedListOrdersAManyNamesAsTheyAreShown) {
  const Names names = ManyNames();
  const Names expected = SortedAsShown(names);
  // The server's order, byte order and a shuffled one all end in one order.
  Names bytewise = names;
  std::sort(bytewise.begin(), bytewise.end());
  Names shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (const Names* given :
       std::initializer_list<const Names*>{&names, &bytewise, &shuffled, &expected}) {
    TNameList list(nullptr, true, true);
    list.AddNames(Views(*given));
    ASSERT_EQ(list.Names(), expected);
  }
  // Added one by one, in two batches, or on top of entries there already: the same order.
  TNameList list(nullptr, true, true);
  const std::size_t half = shuffled.size() / 2;
  list.AddNames(Views(Names(shuffled.begin(), shuffled.begin() + half)));
  list.AddNames(Views(Names(shuffled.begin() + half, shuffled.end() - 3)));
  for (auto it = shuffled.end() - 3; it != shuffled.end(); ++it) list.AddName(*it);
  EXPECT_EQ(list.Names(), expected);
  // Each entry shows its name readably and keeps its bytes.
  for (int row : {0, 1, list.Count() / 2, list.Count() - 1}) {
    EXPECT_EQ(list.Text(row), qtcore::ReadableName(expected[row]).toStdString());
    EXPECT_EQ(list.Name(row), expected[row]);
  }
}

// Names whose bytes alone may or may not decide their order: mixed case, digits,
// punctuation on either side of the letters, prefixes, a control character, DEL, Latin-1 and
// UTF-8 letters (one of which folds to an ASCII letter) early and late in the name.
TEST(NameList, EveryPairOfNamesSortsAsItsShownTexts) {
  const Names table = {"a",
                       "A",
                       "ab",
                       "aB",
                       "Ab",
                       "a1",
                       "a10",
                       "a2",
                       "a_",
                       "a-b",
                       "a.b",
                       "a b",
                       "a~",
                       "[a",
                       "Z",
                       "_",
                       "0",
                       "9x",
                       "file01.dat",
                       "File01.dat",
                       "file1.dat",
                       "file01.DAT",
                       "a",
                       "a",
                       "a"
                       "b",
                       "",
                       "k",
                       "K1",
                       "âª"
                       "0",  // KELVIN SIGN "K0"
                       "Ã©",
                       "é",
                       "aÃ©",
                       "aé",
                       "AÃz",
                       "abé",
                       "aBÃ©",
                       "s",
                       "Å¿"
                       "t",  // LONG S "t"
                       ""};
  for (const std::string& a : table) {
    for (const std::string& b : table) {
      if (a == b) continue;
      // Names shown alike ("a" and a bell, "a" and DEL: both "a\uFFFD") keep the order given.
      for (const Names& given : {Names{a, b}, Names{b, a}}) {
        TNameList list(nullptr, false, true);
        list.AddNames(Views(given));
        ASSERT_EQ(list.Names(), SortedAsShown(given)) << "\"" << a << "\" and \"" << b << "\"";
      }
    }
  }
}

TEST(NameList, AnUnsortedListKeepsTheOrderAdded) {
  TNameList list;
  list.AddName("..");
  list.AddNames(Views({"zeta", "Alpha", ".", "..", "beta"}));
  list.AddName("a");
  EXPECT_EQ(list.Names(), (Names{"..", "zeta", "Alpha", ".", "..", "beta", "a"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(0), "");
  EXPECT_EQ(list.Name(0), "");
}

TEST(NameList, SelectedNamesComeInListOrderWithTheirBytes) {
  TNameList list(nullptr, true, true);
  const Names names = ManyNames();
  list.AddNames(Views(names));
  const Names sorted = SortedAsShown(names);
  const int last = list.Count() - 1;
  for (int row : {last, 5, 2, last / 2}) list.SetSelected(row, true);
  list.SetSelected(last / 2, false);
  EXPECT_FALSE(list.IsSelected(last / 2));
  EXPECT_TRUE(list.IsSelected(last));
  EXPECT_EQ(list.SelectedNames(), (Names{sorted[2], sorted[5], sorted[last]}));
  EXPECT_EQ(list.FirstSelectedName(), sorted[2]);
  // A name added later moves the selected entries with it.
  list.AddName("");
  EXPECT_EQ(list.SelectedNames(), (Names{sorted[2], sorted[5], sorted[last]}));
  list.ClearSelection();
  EXPECT_TRUE(list.SelectedNames().empty());
  EXPECT_FALSE(list.FirstSelectedName());
  list.SetSelected(0, true);
  list.Clear();
  list.AddNames(Views({"a", "b"}));
  EXPECT_TRUE(list.SelectedNames().empty()) << "a new listing starts without a selection";
}

TEST(NameList, FindsTheEntryShowingAText) {
  TNameList list(nullptr, false, true);
  list.AddNames(Views({"b.txt", "\xe9t\xe9.txt", "A.txt"}));
  EXPECT_EQ(list.FindText("A.txt"), 0);
  EXPECT_EQ(list.FindText("\xc3\xa9t\xc3\xa9.txt"), 2);  // the Latin-1 name as it is shown
  EXPECT_EQ(list.Name(2), "\xe9t\xe9.txt");
  EXPECT_EQ(list.FindText("a.txt"), -1);
}

}  // namespace
}  // namespace corvane::forms
