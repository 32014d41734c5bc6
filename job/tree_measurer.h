#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnix {

// Measures items (GetTreeSize) one after another on a thread of its own, so
// that a window never waits for the walk of a large folder.
class TreeMeasurer {
  public:
    struct Result {
        std::uint64_t ticket = 0;
        std::uint64_t bytes = 0;
    };
    // Runs on the measuring thread when a result is ready to be taken and
    // none was waiting: once for all the results that gather until taken.
    using Ready = std::function<void()>;
    using Measure = std::function<std::uint64_t(const std::string& path)>;

    // measure: GetTreeSize unless given.
    explicit TreeMeasurer(Ready ready, Measure measure = {});
    // Waiting measures are dropped and Ready runs no more once this returns;
    // a walk under way ends on its own thread, which nothing waits for.
    ~TreeMeasurer();

    TreeMeasurer(const TreeMeasurer&) = delete;
    TreeMeasurer& operator=(const TreeMeasurer&) = delete;

    // Queues a measure; its result comes with the ticket.
    std::uint64_t Start(const std::string& path);
    // The results ready so far, in the order the measures were asked.
    std::vector<Result> TakeResults();
    // Measures asked whose results have not been taken.
    std::size_t Pending() const;
    // Blocks until every measure asked so far has its result ready.
    void WaitAll() const;

  private:
    struct Shared;
    static void Serve(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared_;
};

}  // namespace varnix
