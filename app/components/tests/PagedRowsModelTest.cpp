// The paging of a long list's rows: how many rows a list of each length
// shows at first, what each request for more adds, and that a view is told
// of every row added.

#include "components/PagedRowsModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

namespace korvane::app::paged_rows_test {
namespace {

constexpr int page = PagedRowsModel::pageSize;

struct PagingCase {
    const char* name;
    int total;
    int shown;                           // what the view asks to list at first
    std::vector<int> rowsAfterEachFetch; // the first entry: before any
};

TEST(PagedRowsModel, listsTheFirstPageAtOnceAndOneMorePageEachTimeUntilTheEnd)
{
    const std::vector<PagingCase> cases{
        {"an empty list", 0, 0, {0}},
        {"a negative count lists nothing", -4, 0, {0}},
        {"shorter than a page", 10, 0, {10}},
        {"exactly a page", page, 0, {page}},
        {"a page and one", page + 1, 0, {page, page + 1}},
        {"a record of 15,000 items", 15'000, 0, {page, 2 * page, 3 * page}},
        {"a view that had listed more lists as many again",
         15'000,
         3 * page + 7,
         {3 * page + 7, 4 * page + 7}},
        {"never more than the list holds", 120, 500, {120}},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        PagedRowsModel rows(c.total, c.shown);
        const QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        for (std::size_t step = 0; step < c.rowsAfterEachFetch.size(); ++step) {
            if (step > 0)
                rows.fetchMore({});
            EXPECT_EQ(rows.rowCount(), c.rowsAfterEachFetch[step]) << "after fetch " << step;
        }
        EXPECT_EQ(inserted.count(), static_cast<int>(c.rowsAfterEachFetch.size()) - 1);
        EXPECT_EQ(rows.remaining(), std::max(c.total, 0) - rows.rowCount());
        EXPECT_EQ(rows.canFetchMore({}), rows.remaining() > 0);
        if (rows.rowCount() > 0) {
            EXPECT_EQ(rows.data(rows.index(rows.rowCount() - 1), Qt::DisplayRole).toInt(),
                      rows.rowCount() - 1)
                << "a row stands for the item of its number";
        }
    }
}

TEST(PagedRowsModel, listsTheWholeListAfterEnoughRequestsAndNothingBeyond)
{
    PagedRowsModel rows(15'000);
    int requests = 0;
    while (rows.canFetchMore({})) {
        rows.fetchMore({});
        ++requests;
    }
    EXPECT_EQ(rows.rowCount(), 15'000);
    EXPECT_EQ(requests, (15'000 + page - 1) / page - 1);
    const QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), 15'000);
    EXPECT_EQ(inserted.count(), 0);
}

} // namespace
} // namespace korvane::app::paged_rows_test
