#include "worker_slot.h"

namespace vexlo {

WorkerSlot::WorkerSlot(QObject *parent) : QObject(parent) {}

WorkerSlot::~WorkerSlot() {
    detach();
}

void WorkerSlot::detach() {
    QObject::disconnect(m_ended);
    m_ended = {};
    if (TCustomThreadClass *old = m_current.data())
        old->requestStop();
    m_current.clear();
}

void WorkerSlot::startWorker(TCustomThreadClass *worker,
                             std::function<void(TCustomThreadClass *)> done) {
    detach();
    if (!worker)
        return;
    m_current = worker;
    // The notification comes on the user-interface thread, where this slot lives.
    m_ended = connect(worker, &TCustomThreadClass::terminated, this,
                      [this, done = std::move(done)](TCustomThreadClass *ended) {
                          if (!isCurrent(ended))
                              return;
                          QObject::disconnect(m_ended);
                          m_ended = {};
                          // Still current while its result is taken in, so the handler may
                          // ask between rows; it stops being current unless the handler
                          // started another.
                          done(ended);
                          if (m_current.data() == ended)
                              m_current.clear();
                      });
    worker->start();
}

} // namespace vexlo
