#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvel {

// What a worker job hands back to the GUI thread: its value or the error it threw, never both. Every
// failure takes this one explicit path; QtConcurrent would wrap a foreign exception otherwise.
template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool succeeded() const { return !error; }
};

template <class F>
using OutcomeOf = Outcome<
    std::conditional_t<std::is_void_v<std::invoke_result_t<F>>, std::monostate, std::invoke_result_t<F>>>;

// Runs `job` (one blocking call) on `pool` and catches whatever it throws.
template <class F> QFuture<OutcomeOf<F>> runJob(QThreadPool* pool, F job) {
    return QtConcurrent::run(pool, [job = std::move(job)]() mutable {
        OutcomeOf<F> outcome;
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                job();
                outcome.value.emplace();
            } else {
                outcome.value.emplace(job());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

// `future.then(context, f)` without Qt 6.4's assertion when `context` is gone before `future` finishes, as
// when a window or a model goes while its job still runs: `f` runs on the GUI thread while `context` lives;
// once it is gone the returned future is cancelled instead, so nothing chained after it runs either.
template <class T, class F> auto continueWhileAlive(QFuture<T> future, QObject* context, F f) {
    using R = std::invoke_result_t<F&, T>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> result = promise->future();
    promise->start();
    auto continuation = std::make_shared<F>(std::move(f));
    future.then([context = QPointer<QObject>(context), promise, continuation](T value) {
        auto argument = std::make_shared<T>(std::move(value));
        // Without an application to post to, the promise is dropped here, which cancels it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, promise, continuation, argument] {
                if (!context) {
                    promise->future().cancel();
                } else if constexpr (std::is_void_v<R>) {
                    (*continuation)(std::move(*argument));
                } else {
                    promise->addResult((*continuation)(std::move(*argument)));
                }
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return result;
}

} // namespace quorvel
