#pragma once
// The handler guard: how the module's UI code is entered from Qt's event
// loop (buttons, menus, grid and data-set events) and from the host.
#include <QObject>
#include <QString>
#include <functional>
#include <type_traits>

// Runs an entry point: EAbort ends it silently, any other error goes to the
// default error display. Returns the text shown, empty when nothing was.
// Nothing escapes into Qt's event loop or the host.
QString guarded(const std::function<void()> &fn) noexcept;

// The text the default error display shows for an exception in flight;
// call only inside a catch block.
QString currentExceptionMessage();

// Runs handler through the guard each time sender emits signal (its
// arguments are dropped); handler is a method of receiver or a callable.
// The connection ends with receiver.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        guarded([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                (receiver->*handler)();
            else
                handler();
        });
    });
}
