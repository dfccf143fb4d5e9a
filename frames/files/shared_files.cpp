/*
 * Builds what one run's writers share: the first constructor turns the descriptors the process can
 * still open into a budget and delegates to the second, which hands the calls to the sync thread
 * and the pool.
 */
#include "shared_files.h"

#include <cstddef>

namespace {

constexpr std::size_t kMaxHolds = 256;  // the budget bounds them first

}  // namespace

SharedFiles::SharedFiles(FileCalls fileCalls, int writers, std::string runToken,
                         std::function<bool(std::string_view)> live)
    : SharedFiles(std::move(fileCalls), BudgetOf(SpareDescriptors(), writers), std::move(runToken),
                  std::move(live)) {}

SharedFiles::SharedFiles(FileCalls fileCalls, std::size_t descriptors, std::string runToken,
                         std::function<bool(std::string_view)> live)
    : calls(std::move(fileCalls)),
      token(std::move(runToken)),
      isLive(std::move(live)),
      budget(descriptors),
      sync(calls.fdatasync, calls.threadStart) {
    pool.emplace(
        kMaxHolds,
        [this](int fd) {
            // Given back only after the close, so a descriptor still being closed stays counted.
            const int result = calls.release(fd);
            budget.Give();
            return result;
        },
        calls.threadStart);
}
