#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <memory>
#include <type_traits>
#include <utility>

namespace quorvel {

// Runs `continuation` on the GUI thread with the result of `future` once it is ready, while `receiver`
// still exists; a result whose receiver is gone by then is dropped, and the returned future is cancelled, so
// that no continuation chained to it runs. Not QFuture::then(context, ...): Qt 6.4 asserts when that context
// is gone before the result comes, as at a quit during a prompt. Call it on the GUI thread.
template <class T, class F> auto onGuiThread(QObject* receiver, QFuture<T> future, F continuation) {
    using Result = std::conditional_t<std::is_void_v<T>, std::invoke_result<F&>, std::invoke_result<F&, T>>;
    using R = typename Result::type;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> answer = promise->future();
    auto deliver = [guard = QPointer<QObject>(receiver), promise,
                    shared = std::make_shared<F>(std::move(continuation))](auto... value) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, promise, shared, ... value = std::move(value)]() mutable {
                if (!guard)
                    promise->future().cancel();
                else if constexpr (std::is_void_v<R>)
                    (*shared)(std::move(value)...);
                else
                    promise->addResult((*shared)(std::move(value)...));
                promise->finish();
            },
            Qt::QueuedConnection);
    };
    if constexpr (std::is_void_v<T>)
        future.then([deliver] { deliver(); });
    else
        future.then([deliver](T value) { deliver(std::move(value)); });
    return answer;
}

} // namespace quorvel
