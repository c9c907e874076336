/*
 * Scans every descendant of a root widget that carries a "layoutRect" property and reports each
 * one whose text would not fit its space. Each widget kind gets its own estimate of the size it
 * needs, taken from font metrics, size hints or the style. That estimate is compared with either
 * the widget's current size or the stored layout rectangle. Table views are checked per column,
 * for the header text and for the widest cell as its delegate sizes it. Findings come back as
 * sorted one-line messages.
 */
#include "tests/qt/layout_check.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace layoutcheck {
namespace {

// Without an object name, the layout position identifies the widget, e.g. "(unnamed at 10,20)".
QString Name(QWidget* w, const QRect& layout) {
  if (!w->objectName().isEmpty()) return w->objectName();
  return QStringLiteral("(unnamed at %1,%2)").arg(layout.x()).arg(layout.y());
}

// Newlines in the text become a literal backslash-n so each report stays on one line. The first
// arg call fills %1 to %3 together, and the later calls fill %4 to %7 in order.
QString Report(QWidget* w, const QRect& layout, const char* kind, QSize need, QSize has,
               const QString& text) {
  return QStringLiteral("%1 (%2) \"%3\": needs %4x%5, has %6x%7")
      .arg(Name(w, layout), QLatin1String(kind), QString(text).replace('\n', QLatin1String("\\n")))
      .arg(need.width())
      .arg(need.height())
      .arg(has.width())
      .arg(has.height());
}

}  // namespace

QStringList Problems(QWidget* root) {
  QStringList out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    QVariant property = w->property("layoutRect");
    // Only widgets that carry the property are checked; all others are skipped.
    if (!property.isValid()) continue;
    QRect layout = property.toRect();
    QFontMetrics fm(w->font());
    // Either dimension falling short is a problem: a need of 80x20 against 100x18 fails on height
    // alone.
    auto check = [&](const char* kind, QSize need, QSize has, const QString& text) {
      if (need.width() > has.width() || need.height() > has.height()) {
        out << Report(w, layout, kind, need, has, text);
      }
    };
    // QPushButton derives from QAbstractButton, so it must be tested first; otherwise push buttons
    // would take the check/radio branch. The text size plus 12x6 padding is compared with the
    // button's actual size.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      QSize text = fm.size(Qt::TextShowMnemonic, b->text());
      check("button", text + QSize(12, 6), b->size(), b->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // Other buttons compare their size hint with the layout rectangle, not with their current
      // size.
      check("check/radio", b->sizeHint(), layout.size(), b->text());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      // A wrapped label needs the height its text takes at the layout width; an unwrapped one
      // needs its size hint.
      QSize need = l->wordWrap() ? QSize(layout.width(), l->heightForWidth(layout.width()))
                                 : l->sizeHint();
      check("text", need, layout.size(), l->text());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // Only the widest item text goes to the style, which adds room for the frame and arrow.
      int widest = 0;
      QString longest;
      for (int i = 0; i < c->count(); ++i) {
        int width = fm.horizontalAdvance(c->itemText(i));
        if (width > widest) {
          widest = width;
          longest = c->itemText(i);
        }
      }
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      QSize need = c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                QSize(widest, fm.height()), c);
      check("ring", need, c->size(), longest);
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
      check("numeric", s->minimumSizeHint(), s->size(), s->text());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // Non-normal echo modes and empty entries are not checked.
      if (e->echoMode() == QLineEdit::Normal && !e->text().isEmpty()) {
        check("entry", QSize(fm.horizontalAdvance(e->text()) + 10, fm.height() + 4), e->size(),
              e->text());
      }
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      check("tab labels", t->tabBar()->sizeHint(), t->size(), QString());
    } else if (auto* v = qobject_cast<QTableView*>(w)) {
      QAbstractItemModel* m = v->model();
      // The m guard makes a view without a model run no columns. A header needs its text width
      // plus 12.
      for (int c = 0; m && c < m->columnCount(); ++c) {
        QString header = m->headerData(c, Qt::Horizontal).toString();
        int need = v->horizontalHeader()->fontMetrics().horizontalAdvance(header) + 12;
        if (need > v->columnWidth(c)) {
          out << QStringLiteral("%1 column %2 header \"%3\": needs %4, has %5")
                     .arg(Name(w, layout))
                     .arg(c + 1)
                     .arg(header)
                     .arg(need)
                     .arg(v->columnWidth(c));
        }
        // The cells as the view draws them: a ring cell's text shares its
        // room with the ring's arrow. The widest text of the column counts.
        QStyleOptionViewItem cell;
        cell.initFrom(v);
        cell.widget = v;
        cell.font = v->font();
        cell.fontMetrics = QFontMetrics(v->font());
        int widest = 0;
        QString widestText;
        // Empty cells are skipped. Each width comes from the index's delegate, measured with an
        // option built from the view's font.
        for (int r = 0; r < m->rowCount(); ++r) {
          QModelIndex index = m->index(r, c);
          QString text = index.data().toString();
          if (text.isEmpty()) continue;
          int width = v->itemDelegateForIndex(index)->sizeHint(cell, index).width();
          if (width > widest) {
            widest = width;
            widestText = text;
          }
        }
        if (widest > v->columnWidth(c)) {
          out << QStringLiteral("%1 column %2 cell \"%3\": needs %4, has %5")
                     .arg(Name(w, layout))
                     .arg(c + 1)
                     .arg(widestText)
                     .arg(widest)
                     .arg(v->columnWidth(c));
        }
      }
    }
  }
  // Sorting keeps the output order independent of the order in which findChildren returns widgets.
  out.sort();
  return out;
}

}  // namespace layoutcheck
