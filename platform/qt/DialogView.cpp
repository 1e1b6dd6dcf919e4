#include "platform/qt/DialogView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextCursor>
#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Mnemonics.h"

namespace {

QString FromModel(const std::string& text) { return QString::fromStdString(Win1252ToUtf8(text)); }
std::string ToModel(const QString& text) { return Utf8ToWin1252(text.toStdString()); }

// Multi-line edits keep CR line breaks in the model, LF in the widget (one for one).
QString FromModelLines(const std::string& text) {
  QString s = FromModel(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}
std::string ToModelLines(const QString& text) {
  QString s = text;
  s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return ToModel(s);
}

uint8_t Modifiers(Qt::KeyboardModifiers m) {
  uint8_t out = 0;
  if (m & Qt::ShiftModifier) out |= kShiftDown;
  if (m & Qt::ControlModifier) out |= kControlDown;
  if (m & Qt::AltModifier) out |= kAltDown;
  return out;
}

// The model's key code of a Qt key press; 0 for keys the model has no code for.
int16_t KeyCode(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kReturnKey;
    case Qt::Key_Escape:
      return kEscapeKey;
    case Qt::Key_Tab:
      return kTabKey;
    case Qt::Key_Backtab:
      return kShiftTabKey;
    case Qt::Key_Backspace:
      return kBackspaceKey;
    case Qt::Key_Delete:
      return kDeleteKey;
    case Qt::Key_Up:
      return kUpArrowKey;
    case Qt::Key_Down:
      return kDownArrowKey;
    case Qt::Key_Left:
      return kLeftArrowKey;
    case Qt::Key_Right:
      return kRightArrowKey;
    case Qt::Key_Clear:
      return kClearKey;
    default:
      break;
  }
  const QString text = e->text();
  if (text.size() == 1 && text[0].unicode() >= 32) {
    std::string bytes = ToModel(text);
    if (bytes.size() == 1) return int16_t(uint8_t(bytes[0]));
  }
  return 0;
}

QRect ItemRect(const Rect& r) {
  return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

}  // namespace

QIcon AlertIcon(std::string_view kind) {
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
  if (kind == "stop") which = QStyle::SP_MessageBoxCritical;
  if (kind == "caution") which = QStyle::SP_MessageBoxWarning;
  return QApplication::style()->standardIcon(which);
}

QFont StandardDialogFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(12);
  return font;
}

QString DialogLabelText(const std::string& text, bool mnemonics) {
  QString s = FromModel(text);
  if (mnemonics) return s;  // buttons: Qt reads "&&" as "&" and "&x" as a mnemonic
  s.replace(QLatin1String("&&"), QLatin1String("&"));
  return s;
}

DialogView::DialogView(DialogRef dialog, QWidget* parent, bool modal)
    : QDialog(parent), dialog_(dialog), modal_(modal) {
  setWindowFlags(kDialogWindowFlags);
  setFont(StandardDialogFont());
  setModal(modal);
  Build();
  Refresh();
}

DialogView::~DialogView() = default;

QWidget* DialogView::ItemWidget(int16_t item) const {
  auto it = widgets_.find(item);
  return it == widgets_.end() ? nullptr : it->second;
}

int16_t DialogView::ItemOf(QObject* object) const {
  auto it = items_.find(object);
  return it == items_.end() ? 0 : it->second;
}

void DialogView::Build() {
  const DialogLayout& layout = GetDialogLayout(dialog_);
  setFixedSize(layout.width, layout.height);
  // Group frames first, so that the items inside them lie on top.
  std::vector<const DialogItem*> order;
  for (const auto& item : layout.items)
    if (item.kind == kGroupDialogItem) order.push_back(&item);
  for (const auto& item : layout.items)
    if (item.kind != kGroupDialogItem) order.push_back(&item);

  for (const DialogItem* item : order) {
    const int16_t number = item->number;
    QWidget* w = nullptr;
    switch (item->kind) {
      case kButtonDialogItem: {
        auto* b = new QPushButton(this);
        b->setAutoDefault(false);
        b->setDefault(number == 1);
        connect(b, &QPushButton::clicked, this, [this, number] {
          if (closing_) return;
          DialogUserClickItem(dialog_, number, Modifiers(QApplication::keyboardModifiers()));
          AfterAction();
        });
        w = b;
        break;
      }
      case kCheckBoxDialogItem:
      case kRadioDialogItem: {
        QAbstractButton* b;
        if (item->kind == kCheckBoxDialogItem) {
          b = new QCheckBox(this);
        } else {
          auto* r = new QRadioButton(this);
          r->setAutoExclusive(false);  // the model keeps the groups
          b = r;
        }
        connect(b, &QAbstractButton::clicked, this, [this, number] {
          if (closing_) return;
          DialogUserClickItem(dialog_, number, Modifiers(QApplication::keyboardModifiers()));
          AfterAction();
        });
        w = b;
        break;
      }
      case kEditDialogItem: {
        if (item->multiline) {
          auto* e = new QPlainTextEdit(this);
          e->setTabChangesFocus(true);
          connect(e, &QPlainTextEdit::textChanged, this, [this, number, e] {
            if (refreshing_ || closing_) return;
            QTextCursor c = e->textCursor();
            DialogUserEditText(dialog_, number, ToModelLines(e->toPlainText()), int16_t(c.selectionStart()),
                               int16_t(c.selectionEnd()));
            AfterAction();
          });
          connect(e, &QPlainTextEdit::cursorPositionChanged, this, [this, number, e] {
            if (refreshing_ || closing_) return;
            QTextCursor c = e->textCursor();
            DialogUserSelectText(dialog_, number, int16_t(c.selectionStart()), int16_t(c.selectionEnd()));
          });
          e->viewport()->installEventFilter(this);
          items_[e->viewport()] = number;
          w = e;
        } else {
          auto* e = new QLineEdit(this);
          e->setMaxLength(kMaxDialogItemText);
          connect(e, &QLineEdit::textChanged, this, [this, number, e] {
            if (refreshing_ || closing_) return;
            int first = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            int last = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
            DialogUserEditText(dialog_, number, ToModel(e->text()), int16_t(first), int16_t(last));
            AfterAction();
          });
          auto sync = [this, number, e] {
            if (refreshing_ || closing_) return;
            int first = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            int last = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
            DialogUserSelectText(dialog_, number, int16_t(first), int16_t(last));
          };
          connect(e, &QLineEdit::cursorPositionChanged, this, sync);
          connect(e, &QLineEdit::selectionChanged, this, sync);
          w = e;
        }
        break;
      }
      case kStaticDialogItem: {
        auto* l = new QLabel(this);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextFormat(Qt::PlainText);
        w = l;
        break;
      }
      case kGroupDialogItem:
        w = new QGroupBox(this);
        break;
      case kListDialogItem: {
        auto* l = new QListWidget(this);
        l->setUniformItemSizes(true);
        l->viewport()->installEventFilter(this);
        items_[l->viewport()] = number;
        w = l;
        break;
      }
      case kIconDialogItem: {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QRect r = ItemRect(item->rect);
        const int side = std::max(16, std::min(r.width(), r.height()));
        l->setPixmap(AlertIcon(item->text).pixmap(QSize(side, side)));
        w = l;
        break;
      }
      case kUserDialogItem:
      case kPictureDialogItem: {
        // Shows the picture its procedure drew, when there is one.
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
      }
      default: {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::NoFrame);
        w = f;
        break;
      }
    }
    w->setGeometry(ItemRect(item->rect));
    w->installEventFilter(this);
    widgets_[number] = w;
    items_[w] = number;
  }
}

void DialogView::Refresh() {
  if (closing_) return;
  refreshing_ = true;
  const DialogLayout& layout = GetDialogLayout(dialog_);
  setWindowTitle(DialogLabelText(layout.title, false));
  const int16_t keyboardItem = GetDialogKeyboardItem(dialog_);
  int16_t selFirst = 0, selLast = 0;
  GetDialogSelection(dialog_, &selFirst, &selLast);
  // Alt and a letter presses each shown button, check box or radio button.
  std::vector<int16_t> pressable;
  std::vector<std::string> titles;
  for (const auto& item : layout.items) {
    if (!item.visible ||
        (item.kind != kButtonDialogItem && item.kind != kCheckBoxDialogItem && item.kind != kRadioDialogItem))
      continue;
    pressable.push_back(item.number);
    titles.push_back(item.text);
  }
  titles = AssignMnemonics(titles);
  std::map<int16_t, std::string> shownTitles;
  for (size_t i = 0; i < pressable.size(); ++i) shownTitles[pressable[i]] = titles[i];

  for (const auto& item : layout.items) {
    QWidget* w = ItemWidget(item.number);
    if (!w) continue;
    if (w->isEnabled() != item.enabled) w->setEnabled(item.enabled);
    switch (item.kind) {
      case kButtonDialogItem:
      case kCheckBoxDialogItem:
      case kRadioDialogItem: {
        auto* b = static_cast<QAbstractButton*>(w);
        auto shown = shownTitles.find(item.number);
        QString text = DialogLabelText(shown == shownTitles.end() ? item.text : shown->second, true);
        if (b->text() != text) b->setText(text);
        if (item.kind != kButtonDialogItem) {
          b->setCheckable(true);
          if (b->isChecked() != (item.value != 0)) b->setChecked(item.value != 0);
        }
        break;
      }
      case kEditDialogItem: {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
          QString text = FromModel(item.text);
          if (e->text() != text) e->setText(text);
          if (item.number == keyboardItem) {
            int first = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
            int last = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
            if (first != selFirst || last != selLast) {
              if (selFirst == selLast)
                e->setCursorPosition(selFirst);
              else
                e->setSelection(selFirst, selLast - selFirst);
            }
          }
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
          QString text = FromModelLines(item.text);
          if (p->toPlainText() != text) p->setPlainText(text);
          if (item.number == keyboardItem) {
            QTextCursor c = p->textCursor();
            if (c.selectionStart() != selFirst || c.selectionEnd() != selLast) {
              int len = int(text.size());
              c.setPosition(std::min<int>(selFirst, len));
              c.setPosition(std::min<int>(selLast, len), QTextCursor::KeepAnchor);
              p->setTextCursor(c);
            }
          }
        }
        // The keyboard selection moves the focus between edit items, never
        // away from a button that a person tabbed to.
        if (item.number == keyboardItem && item.visible && item.enabled && !w->hasFocus()) {
          QWidget* focus = QApplication::focusWidget();
          int16_t focused = focus ? ItemOf(focus) : 0;
          if (!focused || GetDialogItemKind(dialog_, focused) == kEditDialogItem) w->setFocus(Qt::OtherFocusReason);
        }
        break;
      }
      case kStaticDialogItem: {
        auto* l = static_cast<QLabel*>(w);
        QString text = DialogLabelText(item.text, false);
        if (l->text() != text) l->setText(text);
        break;
      }
      case kUserDialogItem:
      case kPictureDialogItem: {
        auto* l = static_cast<QLabel*>(w);
        const QImage* shown = pictures_[item.number].get();
        if (shown != item.picture.get()) {
          pictures_[item.number] = item.picture;
          if (item.picture)
            l->setPixmap(QPixmap::fromImage(*item.picture));
          else
            l->clear();
        }
        break;
      }
      case kGroupDialogItem: {
        auto* g = static_cast<QGroupBox*>(w);
        // A group's title takes "&x" as a mnemonic, as a button does, but it
        // is plain text here: each "&" it shows is doubled for Qt.
        QString text = DialogLabelText(item.text, false);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        if (g->title() != text) g->setTitle(text);
        break;
      }
      case kListDialogItem: {
        auto* l = static_cast<QListWidget*>(w);
        if (!item.listDrawing) break;  // refilled later; shown when drawing is on again
        l->setSelectionMode((item.listOptions & kListMultipleRows) ? QAbstractItemView::MultiSelection
                                                                   : QAbstractItemView::SingleSelection);
        const bool checks = item.listOptions & kListCheckMarks;
        const int count = int(item.rows.size());
        while (l->count() > count) delete l->takeItem(l->count() - 1);
        while (l->count() < count) l->addItem(QString());
        for (int r = 0; r < count; ++r) {
          const DialogListRow& row = item.rows[size_t(r)];
          QListWidgetItem* li = l->item(r);
          QString text = FromModel(row.text);
          if (li->text() != text) li->setText(text);
          // The check mark is shown, never toggled by Qt: rows are not user-checkable.
          li->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
          if (checks || row.checked) {
            Qt::CheckState state = row.checked ? Qt::Checked : Qt::Unchecked;
            if (li->data(Qt::CheckStateRole) != QVariant(int(state))) li->setData(Qt::CheckStateRole, int(state));
          } else if (li->data(Qt::CheckStateRole).isValid()) {
            li->setData(Qt::CheckStateRole, QVariant());
          }
          if (li->isSelected() != row.selected) li->setSelected(row.selected);
        }
        break;
      }
      default:
        break;
    }
    if (w->isVisibleTo(this) != item.visible) w->setVisible(item.visible);
  }
  refreshing_ = false;
}

void DialogView::Detach() {
  closing_ = true;
  dialog_ = nullptr;
}

void DialogView::AfterAction() {
  if (closing_) return;
  if (DialogHasEnded(dialog_)) {
    closing_ = true;
    if (modal_)
      QDialog::done(GetDialogEndItem(dialog_));
    else
      hide();
    return;
  }
  Refresh();
}

void DialogView::ListKey(QListWidget* list, int16_t item, int key) {
  int32_t count = CountDialogListRows(dialog_, item);
  if (count == 0) return;
  int32_t current = NextSelectedDialogListRow(dialog_, item, 0);
  int32_t row = key == Qt::Key_Up ? std::max(0, current - 1) : std::min(count - 1, current < 0 ? 0 : current + 1);
  DialogUserPickListRow(dialog_, item, row, 1, 0);
  list->scrollToItem(list->item(row));
}

bool DialogView::eventFilter(QObject* watched, QEvent* event) {
  const int16_t item = ItemOf(watched);
  if (!item || closing_) return QDialog::eventFilter(watched, event);
  auto* list = qobject_cast<QListWidget*>(ItemWidget(item));
  const bool onListRows = list && watched == list->viewport();
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      int16_t code = KeyCode(key);
      if (!code) return false;
      bool used = DialogUserKey(dialog_, code, Modifiers(key->modifiers()), false);
      if (!used && list && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        ListKey(list, item, key->key());
        used = true;
      }
      if (used) AfterAction();
      return used;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return onListRows;
      QWidget* w = static_cast<QWidget*>(watched);
      QPoint p = w->mapTo(this, mouse->position().toPoint());
      const Point where{int16_t(p.y()), int16_t(p.x())};
      // A user item may follow the drag that starts here: while the button
      // is held the mouse is reported in the dialog's own coordinates (the
      // item reads it against the press), see MouseMove below.
      const bool follows = GetDialogItemKind(dialog_, item) == kUserDialogItem;
      bool handled =
          DialogUserMouseDown(dialog_, item, where, Modifiers(mouse->modifiers()), follows ? &where : nullptr);
      // A button no longer held (a press Qt was handed without the window
      // system's) is up for the model too, and so is one whose dialog ended
      // under it: its release lands outside the dialog and reaches no filter.
      if (follows && (DialogHasEnded(dialog_) || !(QGuiApplication::mouseButtons() & Qt::LeftButton)))
        UserKeyState(kVKLeftButton, false);
      if (!handled && onListRows) {
        int row = list->indexAt(mouse->position().toPoint()).row();
        if (row >= 0)
          DialogUserPickListRow(dialog_, item, row, event->type() == QEvent::MouseButtonDblClick ? 2 : 1,
                                Modifiers(mouse->modifiers()));
        if (list) list->setFocus(Qt::MouseFocusReason);
        handled = true;  // the model chose the rows; Qt must not
      }
      DialogItemKind kind = GetDialogItemKind(dialog_, item);
      if (!handled && !DialogHasEnded(dialog_) && (kind == kUserDialogItem || kind == kPictureDialogItem)) {
        DialogUserClickItem(dialog_, item, Modifiers(mouse->modifiers()));
        handled = true;
      }
      if (handled) AfterAction();
      return handled;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      // The drag a user item follows: the moves and the release in the
      // frame its press was reported in.
      if (GetDialogItemKind(dialog_, item) != kUserDialogItem) return QDialog::eventFilter(watched, event);
      auto* mouse = static_cast<QMouseEvent*>(event);
      QPoint p = static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint());
      UserMouseMoved(Point{int16_t(std::clamp(p.y(), -32767, 32767)), int16_t(std::clamp(p.x(), -32767, 32767))});
      if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
        UserKeyState(kVKLeftButton, false);
      return false;
    }
    case QEvent::FocusIn: {
      auto* focus = static_cast<QFocusEvent*>(event);
      if (GetDialogItemKind(dialog_, item) == kEditDialogItem && !refreshing_) {
        bool tabbed = focus->reason() == Qt::TabFocusReason || focus->reason() == Qt::BacktabFocusReason;
        DialogUserFocusItem(dialog_, item, tabbed);
      }
      return false;
    }
    default:
      return QDialog::eventFilter(watched, event);
  }
}

void DialogView::keyPressEvent(QKeyEvent* event) {
  // Keys that no item widget used (focus on the dialog itself).
  int16_t code = KeyCode(event);
  if (code && !closing_ && DialogUserKey(dialog_, code, Modifiers(event->modifiers()), false)) {
    AfterAction();
    return;
  }
  if (code == kEscapeKey || code == kReturnKey) return;  // never QDialog's own accept/reject
  QDialog::keyPressEvent(event);
}

void DialogView::mousePressEvent(QMouseEvent* event) {
  if (!closing_ && event->button() == Qt::LeftButton) {
    QPoint p = event->position().toPoint();
    if (DialogUserMouseDown(dialog_, 0, Point{int16_t(p.y()), int16_t(p.x())}, Modifiers(event->modifiers()))) {
      AfterAction();
      return;
    }
  }
  QDialog::mousePressEvent(event);
}

void DialogView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_ || closing_) return;
  shown_ = true;
  DialogShown(dialog_);
  AfterAction();
}

void DialogView::reject() {
  if (closing_ || DialogHasEnded(dialog_)) {
    closing_ = true;
    if (modal_)
      QDialog::done(GetDialogEndItem(dialog_));
    else
      hide();
    return;
  }
  DialogUserCloseBox(dialog_);
  AfterAction();
}
