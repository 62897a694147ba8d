/*
 * Checks which cells a text page or a bitmap reports as changed, and that these marks play no part
 * in equality. A new page has every cell marked, so a test calls forget_changes before the change
 * it wants to see on its own. changes_of then gathers all 25 rows for one comparison.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelm {
namespace {

constexpr ColumnSpan kWholeRow{1, kTextCols};
// Columns count from 1, so no mark on the page gives {0, 0}. It replaces every empty span, such as
// the {81, 0} that forget_changes leaves, because == compares the two fields and not emptiness.
constexpr ColumnSpan kNone{0, 0};

// The changed span of every row, kNone for a row without changes, for one
// comparison of the whole page.
template <class Page>
std::vector<ColumnSpan> changes_of(const Page& page) {
  std::vector<ColumnSpan> spans;
  for (int row = 1; row <= kTextRows; ++row) {
    const ColumnSpan span = page.changed_columns(row);
    spans.push_back(span.empty() ? kNone : span);
  }
  return spans;
}

std::vector<ColumnSpan> unchanged_but(int row, ColumnSpan span) {
  std::vector<ColumnSpan> spans(kTextRows, kNone);
  spans[static_cast<std::size_t>(row - 1)] = span;
  return spans;
}

const std::vector<ColumnSpan> kAllChanged(kTextRows, kWholeRow);

TEST(TextGridChanges, WritesMarkTheirCellsUntilThePresenterForgetsThem) {
  TextGrid grid;
  EXPECT_EQ(changes_of(grid), kAllChanged);  // a new page is drawn in full
  grid.forget_changes();
  EXPECT_TRUE(grid.changed_columns(1).empty());

  grid.at(3, 40).ch = 'a';
  grid.at(3, 12).ch = 'b';
  grid.at(3, 20).ch = 'c';
  // Row 3 goes from {40, 40} to {12, 40}, and column 20 already lies inside. The unwritten columns
  // between count as changed too.
  EXPECT_EQ(changes_of(grid), unchanged_but(3, {12, 40}));

  // On the non-const grid, at() would pick the writable overload and mark the cell even for a
  // read.
  const TextGrid& read_only = grid;
  grid.forget_changes();
  EXPECT_EQ(read_only.at(3, 40).ch, 'a');  // reading marks nothing
  EXPECT_EQ(changes_of(grid), std::vector<ColumnSpan>(kTextRows, kNone));
}

TEST(TextGridChanges, WholePageOperationsAndCopiesMarkEverything) {
  struct Case {
    const char* what;
    void (*change)(TextGrid&);
  } cases[] = {
      {"fill", [](TextGrid& g) { g.fill(Cell{'x'}); }},
      {"scroll", [](TextGrid& g) { g.scroll_up(Cell{' '}); }},
      {"assigned a copy",
       [](TextGrid& g) {
         TextGrid other;
         // With its own marks gone, other shows that assignment marks the whole target and does
         // not carry marks over.
         other.forget_changes();
         g = other;
       }},
  };
  for (const Case& c : cases) {
    TextGrid grid;
    grid.forget_changes();
    c.change(grid);
    EXPECT_EQ(changes_of(grid), kAllChanged) << c.what;
  }
  TextGrid shown;
  shown.forget_changes();
  const TextGrid copy(shown);
  EXPECT_EQ(changes_of(copy), kAllChanged);
}

TEST(TextGridChanges, EqualPagesCompareEqualWhateverTheirMarks) {
  TextGrid drawn, fresh;
  drawn.at(5, 5).ch = 'q';
  fresh.at(5, 5).ch = 'q';
  drawn.forget_changes();
  EXPECT_EQ(drawn, fresh);
  fresh.at(5, 6).ch = 'r';
  EXPECT_NE(drawn, fresh);
}

TEST(BitmapChanges, PixelsMarkTheTextCellTheyLieIn) {
  Bitmap bitmap;
  EXPECT_EQ(changes_of(bitmap), kAllChanged);
  bitmap.forget_changes();
  bitmap.set(-1, 0);
  bitmap.set(kGraphicsWidth, 0);
  EXPECT_TRUE(bitmap.changed_columns(1).empty());  // off the page: nothing

  bitmap.set(0, 0);
  EXPECT_EQ(changes_of(bitmap), unchanged_but(1, {1, 1}));
  bitmap.forget_changes();
  bitmap.set(639, 199);
  // x = 79 lies in column 79 / 8 + 1 = 10 and y = 199 in row 25; with column 80 marked before, the
  // span becomes {10, 80}.
  bitmap.set(8 * 9 + 7, 199, false);  // a pixel put out is a change too
  EXPECT_EQ(changes_of(bitmap), unchanged_but(25, {10, 80}));

  Bitmap same;
  same.set(639, 199);
  bitmap.clear();
  EXPECT_EQ(changes_of(bitmap), kAllChanged);
  bitmap.set(639, 199);
  bitmap.forget_changes();
  EXPECT_EQ(bitmap, same);
}

}  // namespace
}  // namespace pelm
