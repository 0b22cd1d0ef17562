#include "controls/UiHandOver.h"

#include <QCoreApplication>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Posts from a real worker thread, as the runs do, then lets the user-interface thread take the calls.
void PostFromWorker(CUiHandOver &handOver, int run, std::vector<std::string> &arrived, std::string what)
{
    std::thread([&handOver, run, &arrived, what] {
        handOver.PostForRun(run, [&arrived, what] { arrived.push_back(what); });
    }).join();
}

} // namespace

TEST(UiHandOver, ACallArrivesOnlyWhileItsRunIsTheCurrentOne)
{
    CUiHandOver handOver;
    std::vector<std::string> arrived;

    const int first = handOver.BeginRun();
    PostFromWorker(handOver, first, arrived, "first, while current");
    QCoreApplication::processEvents();
    // Posted while current but taken after the run ended: dropped.
    PostFromWorker(handOver, first, arrived, "first, taken after its end");
    handOver.EndRun();
    QCoreApplication::processEvents();

    // A new run: the earlier run's late calls are dropped, its own arrive.
    const int second = handOver.BeginRun();
    EXPECT_NE(second, first);
    PostFromWorker(handOver, first, arrived, "first, late");
    PostFromWorker(handOver, second, arrived, "second");
    QCoreApplication::processEvents();

    EXPECT_EQ(arrived, (std::vector<std::string>{"first, while current", "second"}));
}
