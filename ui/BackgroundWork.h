#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include "platform/OperationQueue.h"

namespace fotolode::ui {

// The window's own work off the main thread: jobs that take long (deriving a backup's key), and
// the many small pieces of one request (the photos of a copy for another program). The two run
// on workers of their own, so that a large copy never holds up an unlock. Results come back as
// futures, which `whenDone` hands to the main thread. Destroying the service drops what has not
// begun, asks what runs to stop (stopToken) and waits for it; the futures of dropped work end
// cancelled, without a result.
class BackgroundWork {
 public:
  explicit BackgroundWork(unsigned width = OperationQueue::defaultWidth()) : jobs_(width), pieces_(width) {}
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  // Before the queues drain, so that a key derivation under way ends within moments rather than
  // holding up quitting for its rounds.
  ~BackgroundWork() { stop_.request_stop(); }

  // Stopped once the service goes; long jobs look at it.
  std::stop_token stopToken() const { return stop_.get_token(); }

  template <typename Result>
  QFuture<Result> run(std::function<Result()> work) {
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    jobs_.addOperation([promise, work = std::move(work)] {
      promise->addResult(work());
      promise->finish();
    });
    return future;
  }

  // The workers that the pieces of one request share, several at once.
  OperationQueue& pieces() { return pieces_; }

  // Calls `done` with the future's result on the main thread once it is there; not at all when
  // `context` has gone first or the work was dropped.
  template <typename Result, typename Done>
  static void whenDone(const QFuture<Result>& future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<Result>(context);  // owned by the context until it reports
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
      watcher->deleteLater();
      const QFuture<Result> finished = watcher->future();
      if (finished.isCanceled() || finished.resultCount() == 0) return;
      done(finished.result());
    });
    watcher->setFuture(future);
  }

 private:
  std::stop_source stop_;
  OperationQueue jobs_;
  OperationQueue pieces_;
};

}  // namespace fotolode::ui
