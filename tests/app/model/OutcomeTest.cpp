#include "app/model/Outcome.hpp"

#include "app/AppTestSupport.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::spinUntil;

// A job's result reaches its continuation on the GUI thread while the context lives, and the returned
// future carries what the continuation gives back.
TEST(ContinueWhileAlive, RunsOnTheGuiThreadAndCarriesTheResult) {
    QThreadPool pool;
    QObject context;
    const QThread* ranOn = nullptr;
    QFuture<int> result =
        continueWhileAlive(runJob(&pool, [] { return 41; }), &context, [&ranOn](Outcome<int> outcome) {
            ranOn = QThread::currentThread();
            return *outcome.value + 1;
        });
    EXPECT_EQ(await(result), 42);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

// A context that goes while its job runs, as a window closed during a prompt: nothing runs, neither the
// continuation nor what was chained after it, and the returned future ends cancelled.
TEST(ContinueWhileAlive, DropsTheContinuationOnceTheContextIsGone) {
    QThreadPool pool;
    std::promise<void> release;
    auto released = release.get_future().share();
    auto context = std::make_unique<QObject>();
    bool continued = false;
    bool chained = false;
    QFuture<int> result = continueWhileAlive(runJob(&pool,
                                                    [released] {
                                                        released.wait();
                                                        return 1;
                                                    }),
                                             context.get(), [&continued](Outcome<int>) {
                                                 continued = true;
                                                 return 2;
                                             });
    QFuture<void> after = result.then([&chained](int) { chained = true; });
    context.reset();
    release.set_value();
    ASSERT_TRUE(spinUntil([&] { return result.isFinished() && after.isFinished(); }));
    EXPECT_TRUE(result.isCanceled());
    EXPECT_FALSE(continued);
    EXPECT_FALSE(chained);
}

} // namespace
} // namespace quorvel
