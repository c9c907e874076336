#include "platform/qt/popups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "platform/frontend.h"
#include "platform/qt/qt_text.h"
#include "platform/userint.h"

namespace platform::qt {

PopupWords WordsFor(int language) {
  if (language == 1) {
    return {"OK",         "Yes",        "No",
            "Cancel",     "Save",       "Load",
            "Look in:",   "File name:", "Files of type:",
            "The file name holds characters that the program cannot keep (it stores texts in "
            "Windows-1252). Please choose another name."};
  }
  return {"OK",
          "Ja",
          "Nein",
          "Abbrechen",
          "Speichern",
          "Laden",
          "Suchen in:",
          "Dateiname:",
          "Dateityp:",
          QStringLiteral("Der Dateiname enth\u00E4lt Zeichen, die das Programm nicht speichern "
                         "kann (es speichert Texte in Windows-1252). Bitte einen anderen Namen "
                         "w\u00E4hlen.")};
}

int ShowMessage(QWidget* parent, const QString& title, const QString& text) {
  PopupWords words = WordsFor(ui::PopupLanguage());
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("MessagePopup"));
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  QPushButton* ok = box.addButton(words.ok, QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  return 0;
}

int ShowConfirm(QWidget* parent, const QString& title, const QString& text) {
  PopupWords words = WordsFor(ui::PopupLanguage());
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("ConfirmPopup"));
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  QPushButton* yes = box.addButton(words.yes, QMessageBox::YesRole);
  QPushButton* no = box.addButton(words.no, QMessageBox::NoRole);
  // The program asks before it overwrites or erases: a key pressed out of
  // habit (Enter, Escape) or the close box must never say yes.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes ? 1 : 0;
}

namespace {

// Qt's own texts of a dialog (column headers, context menu, tool tips) in the
// program's German, for as long as the dialog is open; English is Qt's own.
class QtTextsInGerman {
 public:
  explicit QtTextsInGerman(bool german) {
    if (german && translator_.load(QLocale(QLocale::German), QStringLiteral("qtbase"),
                                   QStringLiteral("_"),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      installed_ = QCoreApplication::installTranslator(&translator_);
      // Delivered now, before the dialog exists: arriving during its exec(),
      // the change would retranslate the dialog over the labels we give it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
  }
  ~QtTextsInGerman() {
    if (installed_) {
      QCoreApplication::removeTranslator(&translator_);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
  }
  QtTextsInGerman(const QtTextsInGerman&) = delete;
  QtTextsInGerman& operator=(const QtTextsInGerman&) = delete;

 private:
  QTranslator translator_;
  bool installed_ = false;
};

}  // namespace

int ShowFileSelect(QWidget* parent, const QString& directory, const QString& file,
                   const QString& pattern, const QString& title, int buttonType,
                   std::string* path) {
  PopupWords words = WordsFor(ui::PopupLanguage());
  QtTextsInGerman qtTexts(ui::PopupLanguage() == 0);
  QFileDialog dialog(parent, title, directory.isEmpty() ? QDir::currentPath() : directory);
  dialog.setObjectName(QStringLiteral("FileSelectPopup"));
  // Qt's own dialog, so that its buttons follow the program's language.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Whether the name is new or taken is the program's question (result 1 or 2).
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(buttonType == VAL_SAVE_BUTTON ? QFileDialog::AcceptSave
                                                     : QFileDialog::AcceptOpen);
  if (!pattern.isEmpty()) {
    QString filter = pattern;
    filter.replace(QLatin1Char(';'), QLatin1Char(' '));
    dialog.setNameFilter(filter);
  }
  if (!file.isEmpty()) dialog.selectFile(file);
  dialog.setLabelText(QFileDialog::Accept, buttonType == VAL_SAVE_BUTTON   ? words.save
                                           : buttonType == VAL_LOAD_BUTTON ? words.load
                                                                           : words.ok);
  dialog.setLabelText(QFileDialog::Reject, words.cancel);
  dialog.setLabelText(QFileDialog::LookIn, words.look_in);
  dialog.setLabelText(QFileDialog::FileName, words.file_name);
  dialog.setLabelText(QFileDialog::FileType, words.file_type);
  while (dialog.exec() == QDialog::Accepted) {
    QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) break;
    std::optional<std::string> cp = FromQt(QDir::toNativeSeparators(chosen));
    if (!cp) {
      ShowMessage(&dialog, title, words.bad_path);
      continue;
    }
    if (path) *path = *cp;
    return QFileInfo::exists(chosen) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
  }
  if (path) path->clear();
  return VAL_NO_FILE_SELECTED;
}

}  // namespace platform::qt
