/*
 * Sets the organization and application names that QStandardPaths builds the per-user data folder
 * from.
 */
#include "app_identity.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace vexlo {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(u"Morvane"_s);
    QCoreApplication::setApplicationName(u"Vexlo"_s);
}

} // namespace vexlo
