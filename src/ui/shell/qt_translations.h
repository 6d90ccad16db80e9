#pragma once
// Qt's own texts in Russian: the standard buttons ("Отмена", "Да"), the file dialog and the
// other dialogs Qt draws. The texts come from the translation files installed with Qt.

namespace vexlo {

// Loads "qtbase_ru" from Qt's translations folder into the running application. Returns
// false when the file is not installed; Qt's texts then stay English.
bool installQtRussianTranslation();

} // namespace vexlo
