// The background threads of a recording give way to the window: a lower niceness and a
// short time slice; the window thread a shorter one still, which the threads it starts
// inherit. On kernels without time slices of choice the slice reads back as 0.
#include "WorkerProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

struct Scheduling {
    int nice = 0;
    std::uint64_t sliceNs = 0;
};

Scheduling current() {
    zv::SchedulingAttributes attr{};
    Scheduling s;
    errno = 0;
    s.nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    EXPECT_EQ(errno, 0);
    if (::syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u) == 0)
        s.sliceNs = attr.sched_runtime;
    return s;
}

// The slice as set, or none where the kernel keeps no slice of choice.
void expectSlice(std::uint64_t got, std::uint64_t wanted, std::uint64_t kernelDefault) {
    if (got == kernelDefault || got == 0) return;  // no slices of choice here
    EXPECT_EQ(got, wanted);
}

TEST(Scheduling, BackgroundThreadsGiveWayToTheWindowThread) {
    std::thread([] {
        const Scheduling before = current();
        zv::keepThreadResponsive();
        const Scheduling window = current();
        EXPECT_EQ(window.nice, before.nice) << "the window thread keeps its niceness";
        expectSlice(window.sliceNs, zv::kResponsiveSliceNs, before.sliceNs);

        Scheduling helper, background;
        std::thread([&] {
            helper = current();  // a thread the window thread starts, as Qt's painting helpers
            zv::lowerThreadPriority();
            background = current();
        }).join();
        EXPECT_EQ(helper.nice, window.nice);
        EXPECT_EQ(helper.sliceNs, window.sliceNs) << "the slice is inherited";
        EXPECT_EQ(background.nice, zv::kWorkerNiceness);
        expectSlice(background.sliceNs, zv::kBackgroundSliceNs, before.sliceNs);
        if (window.sliceNs != before.sliceNs) {
            EXPECT_LT(window.sliceNs, background.sliceNs);
        }
    }).join();
}

}  // namespace
