#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "job/tree_measurer.h"

namespace varnix {
namespace {

// A window takes the results in batches: one call for all that gather until
// they are taken, not one a result.
TEST(TreeMeasurer, ReadyOnceForTheResultsGatheredUntilTaken) {
    std::atomic<int> readies = 0;
    TreeMeasurer measurer([&readies] { ++readies; },
                          [](const std::string& path) { return std::uint64_t(path.size()); });
    std::vector<std::uint64_t> tickets;
    for (int i = 0; i < 200; ++i) tickets.push_back(measurer.Start(std::string(i, 'x')));
    measurer.WaitAll();
    EXPECT_EQ(readies, 1);
    EXPECT_EQ(measurer.Pending(), 200u);

    const std::vector<TreeMeasurer::Result> results = measurer.TakeResults();
    ASSERT_EQ(results.size(), 200u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].ticket, tickets[i]);
        EXPECT_EQ(results[i].bytes, i);
    }
    EXPECT_EQ(measurer.Pending(), 0u);

    measurer.Start("abc");
    measurer.WaitAll();
    EXPECT_EQ(readies, 2);
    EXPECT_EQ(measurer.TakeResults().size(), 1u);
}

}  // namespace
}  // namespace varnix
