/*
 * Measures how long the user has been idle, preferring a desktop-wide figure over the
 * application's own. The constructor tries once to bind the X11 screen-saver functions; each query
 * then asks them first and falls back to a timer that the event filter restarts on input events.
 * The fallback is chosen per call, so one failed query does not switch the extension off.
 */
#include "idle_time.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

#include <limits>

namespace vexlo::platform {

namespace {

// The layout of XScreenSaverInfo (X11/extensions/scrnsaver.h); only `idle` is read.
struct XssInfo {
    // The fields must keep the order and sizes of the library's own structure, because the library
    // allocates and fills this block; the unread ones put `idle` at its right offset.
    unsigned long window;
    int state;
    int kind;
    unsigned long tilOrSince;
    unsigned long idle; // milliseconds since the last input anywhere on the display
    unsigned long eventMask;
};

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

quint32 clampToUnsigned32(qint64 ms) {
    // Caps instead of wrapping: 4294967296 ms, about 49.7 days, gives 4294967295, where a plain
    // cast would give 0 and make a long-idle user look active.
    if (ms < 0)
        return 0;
    if (ms > qint64(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return quint32(ms);
}

} // namespace

// The screen-saver extension reached through dlopen; stays unusable when any piece is missing.
struct IdleTime::ScreenSaver {
    using QueryExtension = int (*)(void *display, int *eventBase, int *errorBase);
    using AllocInfo = XssInfo *(*)();
    using QueryInfo = int (*)(void *display, unsigned long drawable, XssInfo *info);
    using DefaultRootWindow = unsigned long (*)(void *display);
    using Free = int (*)(void *data);

    void *x11 = nullptr;
    void *xss = nullptr;
    void *display = nullptr;
    QueryInfo queryInfo = nullptr;
    DefaultRootWindow rootWindow = nullptr;
    Free xFree = nullptr;
    XssInfo *info = nullptr;

    ScreenSaver() {
#if QT_CONFIG(xcb)
        // The cast gives null for a plain QCoreApplication, and the native interface is null on
        // platforms other than X11; both leave `info` unset, so usable() stays false.
        auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!gui)
            return;
        auto *x11App = gui->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11App || !x11App->display())
            return;
        display = x11App->display();
        // Kept mapped after dlclose: libXss hooks itself into the display, and the display is
        // closed by Qt after we are gone.
        x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
        xss = dlopen("libXss.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
        if (!x11 || !xss)
            return;
        auto queryExtension =
            reinterpret_cast<QueryExtension>(dlsym(xss, "XScreenSaverQueryExtension"));
        auto allocInfo = reinterpret_cast<AllocInfo>(dlsym(xss, "XScreenSaverAllocInfo"));
        queryInfo = reinterpret_cast<QueryInfo>(dlsym(xss, "XScreenSaverQueryInfo"));
        rootWindow = reinterpret_cast<DefaultRootWindow>(dlsym(x11, "XDefaultRootWindow"));
        xFree = reinterpret_cast<Free>(dlsym(x11, "XFree"));
        if (!queryExtension || !allocInfo || !queryInfo || !rootWindow || !xFree)
            return;
        int eventBase = 0, errorBase = 0;
        if (!queryExtension(display, &eventBase, &errorBase))
            return;
        // Assigned last, after every function pointer has been checked, so a non-null `info` alone
        // tells idle() that it may call through those pointers.
        info = allocInfo();
#endif
    }
    ~ScreenSaver() {
        // Freed before the libraries are closed, because xFree points into libX11. `display`
        // belongs to Qt and is left open.
        if (info && xFree)
            xFree(info);
        if (xss)
            dlclose(xss);
        if (x11)
            dlclose(x11);
    }
    bool usable() const {
        return info != nullptr;
    }
    bool idle(quint32 &ms) const {
        if (!usable() || !queryInfo(display, rootWindow(display), info))
            return false;
        ms = clampToUnsigned32(qint64(info->idle));
        return true;
    }
};

IdleTime::IdleTime(QObject *parent) : QObject(parent), m_screenSaver(new ScreenSaver) {
    // Started before the filter goes in, so applicationIdleMilliseconds() has a valid starting
    // point even when no input has come yet.
    m_sinceInput.start();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

IdleTime::~IdleTime() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

quint32 IdleTime::idleMilliseconds() const {
    quint32 ms = 0;
    if (m_screenSaver->idle(ms))
        return ms;
    return applicationIdleMilliseconds();
}

bool IdleTime::usesScreenSaverExtension() const {
    return m_screenSaver->usable();
}

quint32 IdleTime::applicationIdleMilliseconds() const {
    return clampToUnsigned32(m_sinceInput.elapsed());
}

bool IdleTime::eventFilter(QObject *watched, QEvent *event) {
    if (isInputEvent(event->type()))
        m_sinceInput.restart();
    // The base filter returns false, so the event is only observed and still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

} // namespace vexlo::platform
