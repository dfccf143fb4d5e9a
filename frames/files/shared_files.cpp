#include "shared_files.h"

#include <cstddef>

namespace {

constexpr std::size_t kMaxHolds = 256;  // the budget bounds them first

}  // namespace

SharedFiles::SharedFiles(FileCalls fileCalls, int writers, std::string runToken,
                         std::function<bool(std::string_view)> live)
    : calls(std::move(fileCalls)),
      token(std::move(runToken)),
      isLive(std::move(live)),
      budget(BudgetOf(SpareDescriptors(), writers)),
      sync(calls.fdatasync) {
    pool.emplace(kMaxHolds, [this](int fd) {
        const int result = calls.release(fd);
        budget.Give();
        return result;
    });
}
