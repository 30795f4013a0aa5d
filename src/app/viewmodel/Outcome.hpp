#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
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

} // namespace quorvel
