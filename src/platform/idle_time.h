#pragma once
// How long the user has not touched keyboard or mouse. On X11 the screen-saver extension
// knows it for the whole desktop; libXss and libX11 are loaded at run time, so the program
// neither needs them to build nor to start. Elsewhere (Wayland, offscreen, no extension) the
// time since this application's last input event is taken. Lives on the user-interface thread.

#include <QElapsedTimer>
#include <QObject>

#include <memory>

namespace vexlo::platform {

class IdleTime : public QObject {
    Q_OBJECT
public:
    // Installs an application-wide event filter; a QCoreApplication must exist.
    explicit IdleTime(QObject *parent = nullptr);
    ~IdleTime() override;

    quint32 idleMilliseconds() const;
    // Whether the desktop-wide figure of the X11 screen-saver extension is used.
    bool usesScreenSaverExtension() const;

    // Time since the last input event this application saw.
    quint32 applicationIdleMilliseconds() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ScreenSaver;
    std::unique_ptr<ScreenSaver> m_screenSaver;
    QElapsedTimer m_sinceInput;
};

} // namespace vexlo::platform
