/*
 * Copies text to the system clipboard and does nothing when the application offers no clipboard.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vexlo::platform {

void SetTextToBuffer(const QString &text) {
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace vexlo::platform
