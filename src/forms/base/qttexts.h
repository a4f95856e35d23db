#pragma once
// Qt's own texts (standard buttons, the calendar) in the workstation's
// language when Qt has it and it is not English, else in Brazilian
// Portuguese: every other text of the module is Portuguese. The module
// installs them once it has the application; a program that shows the
// module's screens without the host does the same.

// Installs the translation into the running application (once; later calls
// do nothing). False, with a line on standard error, when Qt's translations
// are not installed: the buttons then stay in English.
bool InstallQtTexts();
// Takes the translation out of the application again, when it installed one.
void RemoveQtTexts();
