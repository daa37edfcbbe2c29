/*
 * Implements the element handle as a pointer to one shared state, so copies see the same time-out.
 */
#include "platform/LYAXElement.h"

#include <QHashFunctions>
#include <atomic>

struct LYAXElement::State {
    qint32 pid = 0;
    quint64 object = 0;
    // Atomic because copies on different threads may load and store it at once; pid and object are
    // written only during construction.
    std::atomic<double> timeout{0};
};

LYAXElement::LYAXElement(qint32 pid, quint64 object) : state_(std::make_shared<State>()) {
    state_->pid = pid;
    state_->object = object;
}

qint32 LYAXElement::pid() const {
    return state_ ? state_->pid : 0;
}

quint64 LYAXElement::object() const {
    return state_ ? state_->object : 0;
}

double LYAXElement::messagingTimeout() const {
    return state_ ? state_->timeout.load() : 0;
}

void LYAXElement::storeMessagingTimeout(double seconds) const {
    if (state_)
        state_->timeout.store(seconds);
}

// A null handle equals only another null one, not a handle made with pid 0 and object 0.
bool LYAXElement::operator==(const LYAXElement &other) const {
    if (!state_ || !other.state_)
        return !state_ && !other.state_;
    return state_->pid == other.state_->pid && state_->object == other.state_->object;
}

// Must read the same fields as operator==, or equal elements could hash differently.
size_t LYAXElement::hash() const {
    if (!state_)
        return 0;
    return qHashMulti(0, state_->pid, state_->object);
}

size_t qHash(const LYAXElement &element, size_t seed) {
    return element.hash() ^ seed;
}
