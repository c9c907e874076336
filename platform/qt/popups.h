// The platform's popups as Qt dialogs, shown on the GUI thread. Their own
// buttons speak the popups' language (platform::ui::PopupLanguage()).
#pragma once

#include <QString>
#include <QWidget>

namespace platform::qt {

struct PopupWords {
  QString ok, yes, no, cancel, save, load, look_in, file_name, file_type, bad_path;
};
PopupWords WordsFor(int language);

// 0 once the user has read it.
int ShowMessage(QWidget* parent, const QString& title, const QString& text);
// 1 for yes, 0 for no (and for closing the popup).
int ShowConfirm(QWidget* parent, const QString& title, const QString& text);
// VAL_EXISTING_FILE_SELECTED, VAL_NEW_FILE_SELECTED or VAL_NO_FILE_SELECTED.
int ShowFileSelect(QWidget* parent, const QString& directory, const QString& file,
                   const QString& pattern, const QString& title, int buttonType,
                   std::string* path);

}  // namespace platform::qt
