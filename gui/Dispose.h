#pragma once
// Freeing what a large table built (a dictionary's tables, the unknown words of a
// million entries) takes long enough to hold the window: it is done on another thread.
#include <QThreadPool>
#include <functional>
#include <memory>

namespace gui {

// The object is destroyed on a thread of the pool, unless the caller still shares it.
template <class T>
void DisposeLater(std::shared_ptr<T> object) {
    if (!object) return;
    // Moved all the way into the task, so that no copy is left here to be the last.
    QThreadPool::globalInstance()->start(
        std::function<void()>([object = std::move(object)]() mutable { object.reset(); }));
}

template <class T>
void DisposeLater(std::unique_ptr<T> object) {
    DisposeLater(std::shared_ptr<T>(std::move(object)));
}

}  // namespace gui
